// Partial-order reduction in whole runs: a generated family of small
// multi-process models (2 to 4 processes with a program counter and a local
// each, shared variables, with and without atomic blocks that hold the
// token "krmtoken"; invariants over all three kinds of variable) checked plainly, with "-po" and with "-po2": the
// verdicts must agree on every model and invariant, and every
// counterexample file must replay as real transitions of the model, which
// the test interprets itself.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A condition var op value, an assignment var := value or var := src (+ 1).
struct cond {
    std::string var;
    char op;  // '=', '<', '>'
    int value;
};
struct assign {
    std::string var;
    std::string src;  // "" for the constant `value`
    int value;        // the constant, or what is added to src
};
struct transition {
    std::vector<cond> guard;
    std::vector<assign> body;
};

struct model {
    std::string text;
    std::vector<transition> trans;  // in the symbolic program's order
    std::vector<std::string> vars;  // in VAR order (as the .cex lists them)
    std::vector<std::string> properties;
    std::vector<std::vector<cond>> bad;  // per property: the bad states (one conjunction)
    std::map<std::string, int> init;
};

struct rng {
    uint64_t s;
    int operator()(int n)
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((s >> 33) % static_cast<uint64_t>(n));
    }
};

std::string text(const cond &c)
{
    return c.var + (c.op == '=' ? " = " : c.op == '<' ? " < " : " > ") + std::to_string(c.value);
}
std::string text(const assign &a)
{
    if (a.src.empty())
        return a.var + " := " + std::to_string(a.value);
    return a.var + " := " + a.src + (a.value ? " + " + std::to_string(a.value) : "");
}

// Every fourth model has no atomic step, odd seeds have fewer single ones. Process i: pc steps 0 .. L-1 in a cycle, a local l, shared g0 and g1;
// some stretches are atomic blocks: the first step needs krmtoken = 0 and
// takes it (krmtoken := i + 1), the last gives it back.  Every value stays
// within 0..TOP (increments are guarded), so the model needs no wrap-around.
constexpr int TOP = 2;  // the largest value of the locals and shared variables

model generate(uint64_t seed)
{
    rng r{seed};
    model m;
    const int procs = 2 + r(3);
    const bool atomics = seed % 4 != 0;
    std::vector<std::string> shared = {"g0", "g1"};
    std::ostringstream out;
    out << "KRM po" << seed << "\nVAR\n  krmtoken : 0..7;\n  g0 : 0.." << TOP << ";\n  g1 : 0.." << TOP << ";\nINIT\n  krmtoken = 0 & g0 = 0 & g1 = 0\nPROC\n";
    m.vars = {"krmtoken", "g0", "g1"};
    m.init = {{"krmtoken", 0}, {"g0", 0}, {"g1", 0}};
    for (int i = 0; i < procs; i++)
        out << "  p" << i << " : m" << i << "();\n";
    std::ostringstream modules;
    std::vector<int> steps;  // L of each process
    for (int i = 0; i < procs; i++) {
        std::string p = "p" + std::to_string(i), pc = p + ".pc", l = p + ".l";
        m.vars.push_back(pc);
        m.vars.push_back(l);
        m.init[pc] = 0;
        m.init[l] = 0;
        const int L = 2 + r(2);
        steps.push_back(L);
        // Atomic stretches: [start, end] with end > start; and single
        // steps that test the token without taking it.
        std::vector<int> kind(static_cast<size_t>(L), 0);  // 1 block start, 2 inside, 3 block end, 4 single
        const int single = seed % 2 ? 4 : 2;  // 1 in 4 steps, or 1 in 2
        for (int s = 0; s < L; s++)
            if (atomics && r(single) == 0)
                kind[static_cast<size_t>(s)] = 4;
            else if (atomics && s + 1 < L && r(3) == 0) {
                int len = 1 + r(std::min(3, L - 1 - s));
                kind[static_cast<size_t>(s)] = 1;
                for (int k = s + 1; k < s + len; k++)
                    kind[static_cast<size_t>(k)] = 2;
                kind[static_cast<size_t>(s + len)] = 3;
                s += len;
            }
        modules << "MODULE m" << i << "()\nVAR\n  pc : 0..7;\n  l : 0.." << TOP << ";\nINIT\n  pc = 0 & l = 0\nTRANS\n";
        for (int s = 0; s < L; s++) {
            // One or two transitions per step (a data choice).
            int alts = 1 + (r(4) == 0);
            for (int a = 0; a < alts; a++) {
                transition t;
                t.guard.push_back({pc, '=', s});
                if (kind[static_cast<size_t>(s)] == 1 || kind[static_cast<size_t>(s)] == 4)
                    t.guard.push_back({"krmtoken", '=', 0});
                std::string target = r(2) ? shared[static_cast<size_t>(r(2))] : l;
                std::string other = r(2) ? shared[static_cast<size_t>(r(2))] : l;
                switch (r(5)) {
                case 0:
                    t.guard.push_back({target, '<', TOP});
                    t.body.push_back({target, target, 1});
                    break;
                case 1:
                    if (other != target)
                        t.body.push_back({target, other, 0});
                    break;
                case 2:
                    t.body.push_back({target, "", r(TOP + 1)});
                    break;
                case 3:
                    t.guard.push_back(r(2) ? cond{other, '=', r(TOP + 1)} : cond{other, '<', 1 + r(TOP)});
                    t.body.push_back({target, "", r(TOP + 1)});
                    break;
                default:
                    break;
                }
                if (kind[static_cast<size_t>(s)] == 1)
                    t.body.push_back({"krmtoken", "", i + 1});
                if (kind[static_cast<size_t>(s)] == 3)
                    t.body.push_back({"krmtoken", "", 0});
                t.body.push_back({pc, "", s + 1 < L ? s + 1 : 0});
                std::string g, b;
                for (const cond &c : t.guard)
                    g += (g.empty() ? "" : " & ") + text({c.var == pc ? "pc" : c.var == l ? "l" : c.var, c.op, c.value});
                for (const assign &x : t.body) {
                    assign y = x;
                    for (std::string *n : {&y.var, &y.src})
                        *n = *n == pc ? "pc" : *n == l ? "l" : *n;
                    b += (b.empty() ? "" : " & ") + text(y);
                }
                modules << "  " << g << " : " << b << ";\n";
                m.trans.push_back(t);
            }
        }
    }
    // Invariants over shared variables, locals and program counters.
    auto atom = [&]() -> cond {
        int p = r(procs);
        switch (r(3)) {
        case 0:
            return {shared[static_cast<size_t>(r(2))], '=', r(TOP + 1)};
        case 1:
            return {"p" + std::to_string(p) + ".l", '=', r(TOP + 1)};
        default:
            return {"p" + std::to_string(p) + ".pc", '=', r(steps[static_cast<size_t>(p)])};
        }
    };
    for (int k = 0; k < 3; k++) {
        std::vector<cond> bad = {atom()};
        if (r(2)) {
            cond c = atom();
            if (c.var != bad[0].var)
                bad.push_back(c);
        }
        std::string f;
        for (const cond &c : bad)
            f += (f.empty() ? "" : " & ") + text(c);
        m.properties.push_back("AG(!(" + f + "))");
        m.bad.push_back(bad);
    }
    out << "SPEC\n";
    for (size_t k = 0; k < m.properties.size(); k++)
        out << "  " << m.properties[k] << (k + 1 < m.properties.size() ? ";\n" : "\n");
    m.text = out.str() + modules.str();
    return m;
}

using state = std::map<std::string, int>;

bool holds(const std::vector<cond> &cs, const state &s)
{
    for (const cond &c : cs) {
        int v = s.at(c.var);
        if (!(c.op == '=' ? v == c.value : c.op == '<' ? v < c.value : v > c.value))
            return false;
    }
    return true;
}

state step(const transition &t, const state &s)
{
    state n = s;
    for (const assign &a : t.body)
        n[a.var] = a.src.empty() ? a.value : s.at(a.src) + a.value;
    return n;
}

// The states and transition numbers of a counterexample file.
void readcex(const std::string &text, std::vector<state> &states, std::vector<int> &trans)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int k = 0;
        char name[64];
        if (std::sscanf(line.c_str(), "--- TRANS %d ---", &k) == 1)
            trans.push_back(k);
        else if (line.rfind("--- STATE", 0) == 0)
            states.emplace_back();
        else if (!states.empty() && std::sscanf(line.c_str(), "%63[^\t]\t=%d", name, &k) == 2)
            states.back()[name] = k;
    }
}

// Every step of the file is a step of the transition it names; the first
// state is initial; a path ends in a bad state.
void replays(const model &m, size_t k, const RunResult &r, const std::string &what)
{
    std::vector<state> states;
    std::vector<int> trans;
    readcex(r.file("m.cex"), states, trans);
    ASSERT_EQ(states.size(), trans.size() + 1) << what;
    for (const auto &[v, value] : m.init)
        ASSERT_EQ(states[0].at(v), value) << what << " initial " << v;
    for (size_t i = 0; i < trans.size(); i++) {
        ASSERT_GE(trans[i], 1) << what;
        ASSERT_LE(trans[i], static_cast<int>(m.trans.size())) << what;
        const transition &t = m.trans[static_cast<size_t>(trans[i] - 1)];
        EXPECT_TRUE(holds(t.guard, states[i])) << what << " step " << i;
        EXPECT_EQ(step(t, states[i]), states[i + 1]) << what << " step " << i;
    }
    if (!trans.empty()) {
        EXPECT_TRUE(holds(m.bad[k], states.back())) << what;
    }
}

class Reduction : public ::testing::TestWithParam<int> {};

// One model per test, three invariants each: 72 * 3 = 216 cases.
constexpr int MODELS = 72;

TEST_P(Reduction, SameVerdictsAsTheFullSearch)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers look for memory faults, which a quarter of the family
    // shows as well; the verdicts are compared on all of it without them.
    if (GetParam() % 4 != 0)
        GTEST_SKIP() << "a quarter of the family under the sanitizers";
#endif
    {
        const uint64_t seed = static_cast<uint64_t>(GetParam()) + 1;
        model m = generate(seed);
        for (size_t k = 0; k < m.properties.size(); k++) {
            const std::string ck = std::to_string(k + 1);
            const std::string what = "seed " + std::to_string(seed) + " property " + ck + "\n" + m.text;
            RunResult plain = runTamel(RunSpec{{"-ck", ck, "m.krm"}, {{"m.krm", m.text}}, {}, ""});
            ASSERT_TRUE(plain.status == 1 || plain.status == 255) << what << plain.out << plain.err;
            for (const char *po : {"-po", "-po2"}) {
                RunResult r = runTamel(RunSpec{{po, "-ck", ck, "m.krm"}, {{"m.krm", m.text}}, {}, ""});
                EXPECT_EQ(r.status, plain.status) << po << " " << what << r.out << r.err;
                if (r.status == 255)
                    replays(m, k, r, std::string(po) + " " + what);
            }
            if (plain.status == 255)
                replays(m, k, plain, "plain " + what);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, Reduction, ::testing::Range(0, MODELS));

// Models where firing the first atomic step alone would lose states that a
// property sees: each reduced search must still find the bad state.
//   counters   p0 and p1 step through their counters; the property looks
//              at both counters (a move of a counter is visible)
//   choice     p0 has two steps from one counter value, one of them sets g
//   reads      p0's first step reads g, which p1 writes; p0 then copies it
//              into h, which the property sees
TEST(Reduction, StatesThatAPropertySeesAreKept)
{
    const std::string head = "VAR\n  krmtoken : 0..3;\n  g : 0..1;\n  h : 0..1;\nINIT\n  krmtoken = 0 & g = 0 & h = 0\n"
                             "PROC\n  p0 : m0();\n  p1 : m1();\nSPEC\n  ";
    const std::string local = "VAR\n  pc : 0..3;\n  l : 0..1;\nINIT\n  pc = 0 & l = 0\nTRANS\n";
    struct fixture {
        const char *name, *property, *m0, *m1;
    };
    const fixture fixtures[] = {
        {"counters", "AG(!(p0.pc = 1 & p1.pc = 1))",
         "  pc = 0 & krmtoken = 0 : pc := 1;\n  pc = 1 & krmtoken = 0 : pc := 2;\n  pc = 2 : pc := 2;\n",
         "  pc = 0 & krmtoken = 0 : pc := 1;\n  pc = 1 & krmtoken = 0 : pc := 2;\n  pc = 2 : pc := 2;\n"},
        {"choice", "AG(g = 0)",
         "  pc = 0 & krmtoken = 0 : pc := 1;\n  pc = 0 & krmtoken = 0 : g := 1 & pc := 1;\n  pc = 1 : pc := 1;\n",
         "  pc = 0 & krmtoken = 0 : pc := 1;\n  pc = 1 : pc := 1;\n"},
        {"reads", "AG(h = 0)",
         "  pc = 0 & krmtoken = 0 : l := g & pc := 1;\n  pc = 1 : h := l & pc := 2;\n  pc = 2 : pc := 2;\n",
         "  pc = 0 & krmtoken = 0 : g := 1 & pc := 1;\n  pc = 1 : pc := 1;\n"},
    };
    for (const fixture &f : fixtures) {
        std::string text = std::string("KRM ") + f.name + "\n" + head + f.property + "\nMODULE m0()\n" + local + f.m0 +
                           "MODULE m1()\n" + local + f.m1;
        for (const char *mode : {"-ck", "-po", "-po2"}) {
            std::vector<std::string> args = {"m.krm"};
            if (std::string(mode) != "-ck")
                args.insert(args.begin(), mode);
            RunResult r = runTamel(RunSpec{args, {{"m.krm", text}}, {}, ""});
            EXPECT_EQ(r.status, 255) << f.name << " " << mode << "\n" << text << r.out << r.err;
        }
    }
}

} // namespace

// Partial-order reduction in whole runs. A generated family of small
// multi-process models is checked plainly, with "-po" and with "-po2": the
// verdicts must agree on every model and invariant, and every
// counterexample file must replay as real transitions of the model, which
// the test interprets itself. Fixture models show, one by one, the ways in
// which firing steps of one process alone has lost states.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A condition var op value; an assignment var := value, var := src + value
// or (op '-') var := value - src.
struct cond {
    std::string var;
    char op;  // '=', '<', '>'
    int value;
};
struct assign {
    std::string var;
    std::string src;  // "" for the constant `value`
    int value;
    char op = '+';
};
struct transition {
    std::vector<cond> guard;
    std::vector<assign> body;
};

// What the replay needs of a model: its transitions in the symbolic
// program's order, under their flat names, and the initial values.
struct steps {
    std::vector<transition> trans;
    std::map<std::string, int> init;  // the variables INIT fixes
};

struct model : steps {
    std::string text;
    std::vector<std::string> properties;
    std::vector<std::vector<cond>> bad;  // per property: the bad states (one conjunction)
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
    if (a.op == '-')
        return a.var + " := " + std::to_string(a.value) + " - " + a.src;
    return a.var + " := " + a.src + (a.value ? " + " + std::to_string(a.value) : "");
}

// The generated family. Process i has a counter pc stepping through 0 ..
// L-1 in a cycle, a local l and a one-bit local f (left free by INIT in
// some processes, so that the first layer holds states that a step of f
// links); all share g0 and g1. Stretches of steps are atomic blocks: the
// first step needs krmtoken = 0 and takes it (krmtoken := i + 1); the
// block gives it back at its last step, at a last step that also waits for
// a local condition, or never. Single steps test the token without taking
// it. A step may stay at its own counter value, and some are pure
// self-loops. Values of l, g0 and g1 stay within 0..TOP (increments are
// guarded), so the model needs no wrap-around.
constexpr int TOP = 2;
constexpr int INVARIANTS = 5;  // per model

model generate(uint64_t seed)
{
    rng r{seed};
    model m;
    const int procs = 2 + r(3);
    const bool atomics = seed % 5 != 0;
    const std::vector<std::string> shared = {"g0", "g1"};
    std::ostringstream out, modules;
    out << "KRM po" << seed << "\nVAR\n  krmtoken : 0..7;\n  g0 : 0.." << TOP << ";\n  g1 : 0.." << TOP
        << ";\nINIT\n  krmtoken = 0 & g0 = 0 & g1 = 0\nPROC\n";
    m.init = {{"krmtoken", 0}, {"g0", 0}, {"g1", 0}};
    for (int i = 0; i < procs; i++)
        out << "  p" << i << " : m" << i << "();\n";
    // The properties watch the locals and counters of the last `watched`
    // processes only, so that the steps of the first ones can be reduced.
    const int watched = 1 + r(procs - 1);
    std::vector<int> length;
    for (int i = 0; i < procs; i++) {
        const std::string p = "p" + std::to_string(i), pc = p + ".pc", l = p + ".l", f = p + ".f";
        const bool freef = r(3) == 0;
        // How often a step of the process reads or writes a shared
        // variable: never, in one in four steps, one in two, or (a watched
        // process) three in four.
        const int sharing = r(i < procs - watched ? 3 : 4);
        m.init[pc] = 0;
        m.init[l] = 0;
        if (!freef)
            m.init[f] = 0;
        const int L = 2 + r(3);
        length.push_back(L);
        // 0 plain, 1 block start, 2 inside, 3 block end, 4 single token
        // test, 5 block end that waits for l or f, 6 last step of a block
        // that keeps the token.
        std::vector<int> kind(static_cast<size_t>(L), 0);
        const int single = seed % 2 ? 5 : 3;
        for (int s = 0; s < L; s++)
            if (atomics && r(single) == 0) {
                kind[static_cast<size_t>(s)] = 4;
            } else if (atomics && s + 1 < L && r(3) == 0) {
                const int len = 1 + r(std::min(3, L - 1 - s));
                kind[static_cast<size_t>(s)] = 1;
                for (int k = s + 1; k < s + len; k++)
                    kind[static_cast<size_t>(k)] = 2;
                const int end = r(4);
                kind[static_cast<size_t>(s + len)] = end == 0 ? 6 : end == 1 ? 5 : 3;
                s += len;
            }
        modules << "MODULE m" << i << "()\nVAR\n  pc : 0..7;\n  l : 0.." << TOP << ";\n  f : 0..1;\nINIT\n  pc = 0 & l = 0"
                << (freef ? "" : " & f = 0") << "\nTRANS\n";
        auto local = [&](const std::string &v) { return v == pc ? "pc" : v == l ? "l" : v == f ? "f" : v; };
        auto emit = [&](const transition &t) {
            std::string g, b;
            for (const cond &c : t.guard)
                g += (g.empty() ? "" : " & ") + text(cond{local(c.var), c.op, c.value});
            for (const assign &x : t.body)
                b += (b.empty() ? "" : " & ") + text(assign{local(x.var), x.src.empty() ? "" : local(x.src), x.value, x.op});
            modules << "  " << g << " : " << b << ";\n";
            m.trans.push_back(t);
        };
        for (int s = 0; s < L; s++) {
            const int k = kind[static_cast<size_t>(s)];
            // One or two transitions per step (a data choice).
            const int alts = 1 + (r(4) == 0);
            for (int a = 0; a < alts; a++) {
                transition t;
                t.guard.push_back({pc, '=', s});
                if (k == 1 || k == 4)
                    t.guard.push_back({"krmtoken", '=', 0});
                if (k == 5)
                    t.guard.push_back(r(2) ? cond{l, '=', r(TOP + 1)} : cond{f, '=', r(2)});
                const std::string target = r(4) < sharing ? shared[static_cast<size_t>(r(2))] : l;
                const std::string other = r(3) == 0 ? f : r(4) < sharing ? shared[static_cast<size_t>(r(2))] : l;
                const int action = r(8);
                switch (action) {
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
                    t.guard.push_back(r(2) ? cond{other, '=', r(2)} : cond{other, '<', 1 + r(TOP)});
                    t.body.push_back({target, "", r(TOP + 1)});
                    break;
                case 4:
                    t.body.push_back({f, f, 1, '-'});
                    break;
                case 5:
                    t.guard.push_back({f, '=', r(2)});
                    t.body.push_back({target, "", r(TOP + 1)});
                    break;
                default:
                    break;
                }
                if (k == 1)
                    t.body.push_back({"krmtoken", "", i + 1});
                if (k == 3 || k == 5)
                    t.body.push_back({"krmtoken", "", 0});
                // Most steps move on; some stay at their counter value
                // (written, or left to the frame); a flip of f stays in
                // one of two cases, a loop that spins in one place.
                const int move = action == 4 && r(2) ? r(2) : r(8);
                if (move == 0)
                    t.body.push_back({pc, "", s});
                else if (move != 1 || t.body.empty())
                    t.body.push_back({pc, "", s + 1 < L ? s + 1 : 0});
                emit(t);
            }
            // A self-loop: a step that changes nothing, atomic or not.
            if (r(6) == 0) {
                transition t{{{pc, '=', s}}, {{pc, "", s}}};
                if (atomics && r(2))
                    t.guard.push_back({"krmtoken", '=', 0});
                emit(t);
            }
        }
    }
    // Invariants over shared variables, the token, and the locals and
    // program counters of the watched processes.
    auto atom = [&]() -> cond {
        const int p = procs - 1 - r(watched);
        const std::string q = "p" + std::to_string(p);
        switch (r(12)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return {shared[static_cast<size_t>(r(2))], r(4) ? '=' : '>', r(TOP + 1)};
        case 4:
        case 5:
            return {q + ".l", '=', r(TOP + 1)};
        case 6:
            return {q + ".f", '=', r(2)};
        case 7:
            return {"krmtoken", '=', r(procs + 1)};
        default:
            return {q + ".pc", r(5) ? '=' : '>', r(length[static_cast<size_t>(p)])};
        }
    };
    for (int k = 0; k < INVARIANTS; k++) {
        std::vector<cond> bad = {atom()};
        for (int more = r(3); more > 0; more--) {
            cond c = atom();
            bool fresh = true;
            for (const cond &b : bad)
                fresh = fresh && b.var != c.var;
            if (fresh)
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
        auto at = s.find(c.var);
        if (at == s.end())
            return false;
        const int v = at->second;
        if (!(c.op == '=' ? v == c.value : c.op == '<' ? v < c.value : v > c.value))
            return false;
    }
    return true;
}

state step(const transition &t, const state &s)
{
    state n = s;
    for (const assign &a : t.body)
        n[a.var] = a.src.empty() ? a.value : a.op == '-' ? a.value - s.at(a.src) : s.at(a.src) + a.value;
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
// state is initial; a path ends in a bad state. ("-po" keeps no layers, so
// its file holds an initial state only.)
void replays(const steps &m, const std::vector<cond> &bad, const RunResult &r, const std::string &cex,
             const std::string &what)
{
    std::vector<state> states;
    std::vector<int> trans;
    readcex(r.file(cex), states, trans);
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
    if (!trans.empty() || holds(bad, states[0])) {
        EXPECT_TRUE(holds(bad, states.back())) << what;
    }
}

// 320 models, five invariants each: 1,600 cases, in tests of four models.
// The test run checks every fourth model (every thirty-second under the
// sanitizers, which look for memory faults rather than verdicts);
// TAMEL_PO_FAMILY=all (tests/e2e/tools/pofamily.sh) checks them all.
constexpr int MODELS = 320;
constexpr int BATCH = 4;

bool checked(int index)
{
    const char *family = std::getenv("TAMEL_PO_FAMILY");
    if (family && std::string(family) == "all")
        return true;
#if defined(__SANITIZE_ADDRESS__)
    return index % 32 == 0;
#else
    return index % 4 == 0;
#endif
}

class Reduction : public ::testing::TestWithParam<int> {};

TEST_P(Reduction, SameVerdictsAsTheFullSearch)
{
    for (int b = 0; b < BATCH; b++) {
        const int index = GetParam() * BATCH + b;
        if (!checked(index))
            continue;
        const uint64_t seed = static_cast<uint64_t>(index) + 1;
        const model m = generate(seed);
        for (size_t k = 0; k < m.properties.size(); k++) {
            const std::string ck = std::to_string(k + 1);
            const std::string what = "seed " + std::to_string(seed) + " property " + ck + "\n" + m.text;
            RunResult plain = runTamel(RunSpec{{"-ck", ck, "m.krm"}, {{"m.krm", m.text}}, {}, ""});
            ASSERT_TRUE(plain.status == 1 || plain.status == 255) << what << plain.out << plain.err;
            if (plain.status == 255)
                replays(m, m.bad[k], plain, "m.cex", "plain " + what);
            // One line per case for the tool's counts.
            if (std::getenv("TAMEL_PO_FAMILY"))
                std::printf("case seed %d property %s %s\n", static_cast<int>(seed), ck.c_str(),
                            plain.status == 1 ? "holds" : "fails");
            for (const char *po : {"-po", "-po2"}) {
                RunResult r = runTamel(RunSpec{{po, "-ck", ck, "m.krm"}, {{"m.krm", m.text}}, {}, ""});
                EXPECT_EQ(r.status, plain.status) << po << " " << what << r.out << r.err;
                if (r.status == 255)
                    replays(m, m.bad[k], r, "m.cex", std::string(po) + " " + what);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, Reduction, ::testing::Range(0, MODELS / BATCH));

// Fixture models whose invariant fails, each from a way in which a reduced
// search lost the bad state:
//   stuck       p takes the token and never gives it back: q's steps,
//               which need the token too, come first or never
//   flip        p flips its local for ever at one value of its counter
//               (l left free by INIT, so both values are initial states):
//               the loop closes within the first layer
//   selfloop    the same step written as a loop back to its own counter
//   overflow    p's only step has a guard that holds but a value past its
//               local's range: it makes no step, q must move
//   arrayindex  p writes a[i] with i = 1; the property reads a[1]
//   constraint  p sets g by constraints on its next value (g > 2, g < 1)
// Each must be FALSE plainly, with "-po" and "-po2" (also after the cone
// of influence), and each counterexample file must replay (the cone's files
// leave out the variables it removed and are not replayed).
TEST(Reduction, FixturesWhereTheReducedSearchLostTheBadState)
{
    const std::vector<cond> tokenfree = {{"p.pc", '=', 0}, {"krmtoken", '=', 0}};
    const std::vector<transition> setbad = {
        {{{"q.pc", '=', 0}, {"krmtoken", '=', 0}}, {{"krmtoken", "", 1}, {"q.pc", "", 1}}},
        {{{"q.pc", '=', 1}}, {{"bad", "", 1}, {"krmtoken", "", 0}, {"q.pc", "", 2}}},
    };
    const std::vector<transition> flip = {{tokenfree, {{"p.l", "p.l", 1, '-'}}}};
    const std::vector<transition> other = {{{{"q.pc", '=', 0}}, {{"q.pc", "", 1}}}};
    struct fixture {
        const char *name;
        std::vector<transition> trans;
        std::map<std::string, int> init;
        std::vector<cond> bad;
    };
    auto join = [](std::vector<transition> a, const std::vector<transition> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::map<std::string, int> init = {{"krmtoken", 0}, {"bad", 0}, {"p.pc", 0}, {"q.pc", 0}};
    const std::vector<fixture> fixtures = {
        {"stuck",
         join({{tokenfree, {{"krmtoken", "", 1}, {"p.pc", "", 1}}},
               {{{"p.pc", '=', 1}, {"p.lp", '=', 5}}, {{"krmtoken", "", 0}, {"p.pc", "", 2}}}},
              setbad),
         init, {{"bad", '=', 1}}},
        {"flip", join(flip, setbad), init, {{"bad", '=', 1}}},
        {"selfloop", join({{tokenfree, {{"p.l", "p.l", 1, '-'}, {"p.pc", "", 0}}}}, setbad), init, {{"bad", '=', 1}}},
        {"overflow",
         join({{tokenfree, {{"p.l", "p.l", 1}, {"p.pc", "", 1}}}}, {{{{"q.pc", '=', 0}}, {{"bad", "", 1}, {"q.pc", "", 1}}}}),
         {{"krmtoken", 0}, {"bad", 0}, {"p.pc", 0}, {"p.l", 3}, {"q.pc", 0}}, {{"bad", '=', 1}}},
        {"arrayindex",
         join({{tokenfree, {{"a[1]", "", 1}, {"p.pc", "", 1}}},
               {{{"p.pc", '=', 1}, {"krmtoken", '=', 0}}, {{"a[1]", "", 0}, {"p.pc", "", 2}}}},
              other),
         {{"krmtoken", 0}, {"a[1]", 0}, {"p.pc", 0}, {"p.i", 1}, {"q.pc", 0}}, {{"a[1]", '=', 1}, {"q.pc", '=', 1}}},
        {"constraint",
         join({{tokenfree, {{"g", "", 3}, {"p.pc", "", 1}}},
               {{{"p.pc", '=', 1}, {"krmtoken", '=', 0}}, {{"g", "", 0}, {"p.pc", "", 2}}}},
              other),
         {{"krmtoken", 0}, {"g", 0}, {"p.pc", 0}, {"q.pc", 0}}, {{"g", '>', 1}, {"q.pc", '=', 1}}},
    };
    for (const fixture &f : fixtures) {
        for (const std::vector<std::string> &mode :
             std::vector<std::vector<std::string>>{{}, {"-po"}, {"-po2"}, {"-Om", "-ck", "1", "-po"}, {"-Om", "-ck", "1", "-po2"}}) {
            std::vector<std::string> args = mode;
            std::string what = f.name;
            for (const std::string &a : mode)
                what += " " + a;
            args.push_back(std::string(f.name) + ".krm");
            RunResult r = runModel(args, std::string("po/") + f.name + ".krm");
            ASSERT_EQ(r.status, 255) << what << "\n" << r.out << r.err;
            if (mode.size() > 1)
                continue;
            replays(steps{f.trans, f.init}, f.bad, r, std::string(f.name) + ".cex", what);
        }
    }
}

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

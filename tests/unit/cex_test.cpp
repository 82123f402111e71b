// Counterexamples: the store and its limit, name renaming, the exact file
// format, traces replayed against the transitions of random programs, the
// cases without a path, and the "-optcex" narrowing.
#include "symbolic/cex.h"

#include "filetest.h"
#include "symtest.h"
#include "cli/main.h"
#include "symbolic/dmc.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace symtest;

namespace {

const tbd T = TBDtau;
const tbd F = TBDomg;

// The counterexample files go to a scratch directory of the test.
struct CexTest : programtest, filetest::scratchdir {};

// A variable of the Boolean VAR section: its name and its bits.
struct var {
    std::string name;
    int first, last;
};

// The VAR section as the numbering leaves it: ":"(name(first, last), type)
// elements in a ";" list.
tree *varsection(const std::vector<var> &vars)
{
    tree *list = nullptr;
    for (size_t i = vars.size(); i-- > 0;) {
        const var &v = vars[i];
        tree *name = treecompose(v.name.c_str(), treenum(v.first), treenum(v.last));
        tree *decl = treecompose(":", name, treecompose("0..1", nullptr, nullptr));
        list = list ? treecompose(";", decl, list) : decl;
    }
    return list;
}

int check(const std::string &property, int alg = 11)
{
    captured quiet;
    return dmc(boolprg::parse(property), alg);
}

// ---------------------------------------------------------------------------
// The store

TEST_F(CexTest, StoreHoldsAtMost16383Sets)
{
    load(program(1, "", "", {"^:" + keep(1)}));
    cexvec *store = CEXinit(TBDap(1), TBDap(-1));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->count, 1);
    EXPECT_EQ(store->count2, 1);
    EXPECT_EQ(store->items[0], TBDap(1));
    EXPECT_EQ(store->items[CEXlist2], TBDap(-1));
    EXPECT_GE(TBDmmkept(TBDap(1)), 1);
    CEXreg(nullptr, T, 1); // no store: nothing
    CEXreg(store, TBDap(1), 0);
    EXPECT_EQ(store->count2, 2);
    EXPECT_EQ(store->items[CEXlist2 + 1], TBDap(1));
    for (int i = 0; i < 16380; i++)
        CEXreg(store, T, 1);
    EXPECT_EQ(store->count + store->count2, 16383);
    EXPECT_EXIT(CEXreg(store, T, 1), ::testing::ExitedWithCode(0), "CEXreg error");
    EXPECT_EXIT(CEXreg(store, T, 0), ::testing::ExitedWithCode(0), "CEXreg error");
}

TEST_F(CexTest, RenamedArrayElements)
{
    const std::pair<const char *, const char *> cases[] = {
        {"x", "x"},
        {"a_x_7", "a[7]"},
        {"m_x_12", "m[12]"},
        {"a_x_", "a[0]"},
        {"a_x_b", "a[0]b"},
        {"a_x_1_x_2", "a[1][2]"},
        {"a_x_007", "a[7]"},
        {"p1.v_x_3", "p1.v[3]"},
        {"a_x", "a_x"},
        {"_x_5", "[5]"},
        {"a_x_99999999999", "a[2147483647]"},
        {"", ""},
    };
    for (auto [name, want] : cases) {
        std::string buf(std::string(name).size() + 1, '#');
        EXPECT_STREQ(CEXrename(name, buf.data()), want) << name;
    }
}

// ---------------------------------------------------------------------------
// The file

// x in bits 1..2, m_x_12 in bit 3, z without bits. A process with a
// transition that is never enabled, then two that take x from 0 to 2 (the
// second one sets m), and a process that takes x to 3 when m is set.
boolprg::spec steps()
{
    const int n = 3;
    boolprg::spec s;
    s.n = n;
    s.init = "!1&!2&!3";
    s.procs = {{"_:" + keep(n), "(!1&!2):" + assign(n, {{2, "^"}}),
                "(!1&2):" + assign(n, {{1, "^"}, {2, "_"}, {3, "^"}})},
               {"(1&!2&3):" + assign(n, {{2, "^"}})}};
    return s;
}

const std::vector<var> stepvars = {{"x", 1, 2}, {"m_x_12", 3, 3}, {"z", 4, 3}};

TEST_F(CexTest, FileFormat)
{
    load(steps());
    ASSERT_EQ(check("AG!(1&2)"), 0);
    tree *vars = varsection(stepvars);
    CEXwrite(ggt->cex, vars, (dir + "/steps.krm").c_str());
    EXPECT_EQ(read("steps.cex"), "--- STATE 0 ---\nx\t=0\nm[12]\t=0\nz\t=0\n"
                                 "--- TRANS 2 ---\n"
                                 "--- STATE 1 ---\nx\t=1\nm[12]\t=0\nz\t=0\n"
                                 "--- TRANS 3 ---\n"
                                 "--- STATE 2 ---\nx\t=2\nm[12]\t=1\nz\t=0\n"
                                 "--- TRANS 4 ---\n"
                                 "--- STATE 3 ---\nx\t=3\nm[12]\t=1\nz\t=0\n");
    // The store now holds the path itself.
    EXPECT_EQ(ggt->cex->count, 4);
    EXPECT_EQ(ggt->cex->count2, 0);
    treefree(vars);
}

TEST_F(CexTest, FileOfABadInitialStateAndOfADeadlock)
{
    tree *vars = varsection(stepvars);
    load(steps());
    ASSERT_EQ(check("AG(1|2|3)"), 0);
    CEXwrite(ggt->cex, vars, (dir + "/init.krm").c_str());
    EXPECT_EQ(read("init.cex"), "--- STATE 0 ---\nx\t=0\nm[12]\t=0\nz\t=0\n");

    // x = 3 has no successor: the trace is that one state.
    load(steps());
    opDFTT = 1;
    ASSERT_EQ(dmcDFTT(1), 0);
    opDFTT = 0;
    CEXwrite(ggt->cex, vars, (dir + "/dead.krm").c_str());
    EXPECT_EQ(read("dead.cex"), "--- STATE 0 ---\nx\t=3\nm[12]\t=1\nz\t=0\n");
    treefree(vars);
}

TEST_F(CexTest, FileNames)
{
    tree *vars = varsection(stepvars);
    struct namecase {
        std::string path, file;
    };
    const namecase cases[] = {
        {dir + "/ring", "ring.cex"},
        {dir + "/a.b.krm", "a.b.cex"},
        {dir + "/sub.d/m", "sub.d/m.cex"},
    };
    std::system(("mkdir '" + dir + "/sub.d'").c_str());
    for (const namecase &c : cases) {
        load(steps());
        ASSERT_EQ(check("AG!(1&2)"), 0);
        CEXwrite(ggt->cex, vars, c.path.c_str());
        EXPECT_TRUE(exists(c.file)) << c.path;
    }
    // A directory that does not exist: nothing is written, the run goes on.
    load(steps());
    ASSERT_EQ(check("AG!(1&2)"), 0);
    CEXwrite(ggt->cex, vars, (dir + "/none/m.krm").c_str());
    EXPECT_FALSE(exists("none/m.cex"));
    // No store: nothing.
    CEXwrite(nullptr, vars, (dir + "/nostore.krm").c_str());
    EXPECT_FALSE(exists("nostore.cex"));
    treefree(vars);
}

// The reduced search leaves no layers: no path reaches a bad state, and the
// file shows one initial state, also when there are several.
TEST_F(CexTest, FileWithoutAPath)
{
    tree *vars = varsection({{"x", 1, 2}, {"m", 3, 3}});
    boolprg::spec s = steps();
    s.init = "!1&(!2|3)";
    loaded l = load(s);
    ASSERT_EQ(check("AG!(1&2)", 1011), 0);
    CEXwrite(ggt->cex, vars, (dir + "/po.krm").c_str());
    std::string text = read("po.cex");
    unsigned x = 9, m = 9;
    ASSERT_EQ(std::sscanf(text.c_str(), "--- STATE 0 ---\nx\t=%u\nm\t=%u\n", &x, &m), 2) << text;
    EXPECT_EQ(text.find("TRANS"), std::string::npos) << text;
    size_t st = state(3, x << 1 | m);
    EXPECT_TRUE(l.model.init[st]) << text;

    // An empty first set (debug level 1 on a model without initial states)
    // gives the block header alone.
    s.init = "_";
    load(s);
    ASSERT_EQ(check("AG!(1&2)"), 1);
    ggt->cex->items[CEXlist2] = T;
    CEXwrite(ggt->cex, vars, (dir + "/empty.krm").c_str());
    EXPECT_EQ(read("empty.cex"), "--- STATE 0 ---\n");
    treefree(vars);
}

// With the set of all states as the bad set the trace leads into the
// deepest layer that holds a state.
TEST_F(CexTest, TraceIntoTheDeepestLayer)
{
    tree *vars = varsection({{"x", 1, 2}, {"m", 3, 3}});
    load(steps());
    ASSERT_EQ(check("AG!(1&2&!3)"), 1);
    cexvec *store = ggt->cex;
    EXPECT_EQ(store->count, 5) << "I and four images, the last one empty";
    TBDdr(store->items[CEXlist2]);
    store->items[CEXlist2] = T;
    CEXwrite(store, vars, (dir + "/deep.krm").c_str());
    std::string text = read("deep.cex");
    EXPECT_NE(text.find("--- STATE 3 ---\nx\t=3\nm\t=1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("STATE 4"), std::string::npos) << text;
    treefree(vars);
}

// ---------------------------------------------------------------------------
// Replay

struct trace {
    std::vector<size_t> states;
    std::vector<int> trans;
};

// Reads a file back into explicit states through the variables' bits.
trace parse(const std::string &text, const std::vector<var> &vars, int n)
{
    std::map<std::string, var> byname;
    for (const var &v : vars) {
        std::string buf(v.name.size() + 1, '\0');
        byname[CEXrename(v.name.c_str(), buf.data())] = v;
    }
    trace t;
    std::istringstream in(text);
    std::string line;
    int expect = 0;
    while (std::getline(in, line)) {
        int k = 0;
        if (std::sscanf(line.c_str(), "--- STATE %d ---", &k) == 1) {
            EXPECT_EQ(k, expect++) << text;
            t.states.push_back(0);
        } else if (std::sscanf(line.c_str(), "--- TRANS %d ---", &k) == 1) {
            t.trans.push_back(k);
        } else {
            size_t tab = line.find("\t=");
            EXPECT_NE(tab, std::string::npos) << line;
            if (tab == std::string::npos || t.states.empty())
                continue;
            auto it = byname.find(line.substr(0, tab));
            EXPECT_NE(it, byname.end()) << line;
            if (it == byname.end())
                continue;
            unsigned value = (unsigned)std::atoi(line.c_str() + tab + 2);
            const var &v = it->second;
            for (int b = v.last, shift = 0; b >= v.first; b--, shift++)
                if ((value >> shift & 1) && b <= n)
                    t.states.back() |= (size_t)1 << (b - 1);
        }
    }
    return t;
}

// Failing invariants of random programs: the file starts in an initial
// state, every step is a real step of the transition it names, and the last
// state violates the invariant.
TEST_F(CexTest, TracesReplayAgainstTheTransitions)
{
    std::mt19937 rng(3123);
    auto pick = [&](int k) { return (int)(rng() % (unsigned)k); };
    int failing = 0;
    for (int round = 0; round < 150; round++) {
        const int n = 2 + pick(4);
        auto atom = [&] { return std::string(pick(2) ? "!" : "") + std::to_string(1 + pick(n)); };
        auto formula = [&] { return "(" + atom() + (pick(2) ? "&" : "|") + atom() + ")"; };
        boolprg::spec s;
        s.n = n;
        s.init = pick(3) ? value(n, (unsigned)pick(1 << n)) : formula();
        s.puretrans = pick(3) ? 1 : 0;
        for (int p = 0, procs = 1 + pick(2); p < procs; p++) {
            std::vector<std::string> trans;
            for (int i = 0, m = 1 + pick(4); i < m; i++) {
                std::map<int, std::string> a;
                for (int k = 1; k <= n; k++)
                    if (pick(2))
                        a[k] = pick(3) ? formula() : atom();
                std::string body = assign(n, a);
                if (pick(4) == 0) // a choice
                    body = "(" + body + ")|(" + assign(n, {{1 + pick(n), atom()}}) + ")";
                trans.push_back((pick(4) ? formula() : pick(2) ? "^" : "_") + ":" + body);
            }
            s.procs.push_back(trans);
        }
        // Variables of one or two bits; one of them an array element.
        std::vector<var> vars;
        for (int b = 1; b <= n;) {
            int w = b < n && pick(2) ? 2 : 1;
            std::string name = "v" + std::to_string(vars.size());
            if (vars.size() == 1)
                name += "_x_" + std::to_string(pick(20));
            vars.push_back({name, b, b + w - 1});
            b += w;
        }
        loaded l = load(s);
        std::string invariant = formula() + "|" + formula();
        std::string where = "round " + std::to_string(round) + " AG(" + invariant + ")";
        int code = pick(3) == 0 ? 21 : 11;
        if (check("AG(" + invariant + ")", code) != 0)
            continue;
        failing++;
        tree *vt = varsection(vars);
        std::string path = dir + "/r" + std::to_string(round) + ".krm";
        CEXwrite(ggt->cex, vt, path.c_str());
        treefree(vt);
        trace t = parse(read("r" + std::to_string(round) + ".cex"), vars, n);
        ASSERT_FALSE(t.states.empty()) << where;
        ASSERT_EQ(t.trans.size() + 1, t.states.size()) << where;
        EXPECT_TRUE(l.model.init[t.states[0]]) << where;
        std::vector<const tree *> trs = transitions(l.program);
        for (size_t i = 0; i < t.trans.size(); i++) {
            int k = t.trans[i];
            ASSERT_TRUE(k >= 1 && (size_t)k <= trs.size()) << where << " TRANS " << k;
            EXPECT_TRUE(step(trs[(size_t)k - 1], n, t.states[i], t.states[i + 1]))
                << where << " step " << i << " by transition " << k;
        }
        tree *inv = boolprg::parse(invariant);
        size_t last = t.states.back();
        EXPECT_FALSE(boolprg::eval(inv, [&](int a) { return (last >> (a - 1) & 1) != 0; })) << where;
        treefree(inv);
        if (HasFailure())
            return;
    }
    EXPECT_GE(failing, 40) << "too few failing invariants to replay";
}

// ---------------------------------------------------------------------------
// "-optcex"

// v in bits 1..3 goes from 0 to one of 3, 5 and 6, and stays there.
boolprg::spec choice()
{
    const int n = 3;
    auto to = [&](unsigned v) {
        std::map<int, std::string> a;
        for (int k = 1; k <= n; k++)
            a[k] = (v >> (n - k) & 1) ? "^" : "_";
        return "(" + assign(n, a) + ")";
    };
    boolprg::spec s;
    s.n = n;
    s.init = value(n, 0);
    s.procs = {{"(" + value(n, 0) + "):" + to(3) + "|" + to(5) + "|" + to(6)}};
    return s;
}

TEST_F(CexTest, OptimisationLooksTheVariableUp)
{
    tree *vars = varsection({{"u", 1, 1}, {"v_x_2", 2, 4}, {"w", 5, 5}});
    struct lookup {
        const char *name;
        int lo, hi;
    };
    const lookup cases[] = {{"v_x_2", 2, 4}, {"w", 5, 5}, {"v", 0, 0}, {"v[2]", 0, 0}, {"", 0, 0}};
    for (const lookup &c : cases) {
        setdefaults();
        std::snprintf(op0.optcex, sizeof op0.optcex, "%s", c.name);
        CEXoptcexprepare(vars, &op0);
        EXPECT_EQ(op0.optlo, c.lo) << c.name;
        EXPECT_EQ(op0.opthi, c.hi) << c.name;
    }
    treefree(vars);
}

TEST_F(CexTest, OptimisationNarrowsTheLastStateToTheSmallestValue)
{
    tree *vars = varsection({{"v", 1, 3}});
    for (int code : {11, 1}) {
        load(choice());
        ASSERT_EQ(check("AG(" + value(3, 0) + ")", code), 0) << code;
        ASSERT_NE(ggt->cex, nullptr);
        std::snprintf(op0.optcex, sizeof op0.optcex, "v");
        CEXoptcexprepare(vars, &op0);
        {
            captured out;
            CEXoptcex(ggt->cex, &op0);
            EXPECT_EQ(out.text(), "(MIN,MAX)(v) = (3,6)\n") << code;
        }
        std::string name = "n" + std::to_string(code);
        CEXwrite(ggt->cex, vars, (dir + "/" + name + ".krm").c_str());
        EXPECT_EQ(read(name + ".cex"), "--- STATE 0 ---\nv\t=0\n--- TRANS 1 ---\n--- STATE 1 ---\nv\t=3\n") << code;
    }

    // Nothing without a variable, or with a store that does not hold
    // exactly one bad set.
    load(choice());
    ASSERT_EQ(check("AG(" + value(3, 0) + ")"), 0);
    captured out;
    setdefaults();
    CEXoptcex(ggt->cex, &op0);
    std::snprintf(op0.optcex, sizeof op0.optcex, "v");
    CEXoptcexprepare(vars, &op0);
    CEXoptcex(nullptr, &op0);
    CEXreg(ggt->cex, F, 0);
    CEXoptcex(ggt->cex, &op0);
    EXPECT_EQ(out.text(), "");
    treefree(vars);
}

} // namespace

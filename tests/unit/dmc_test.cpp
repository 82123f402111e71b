// Property checking: the fair-CTL evaluation and the verdicts of dmc against
// an explicit-state checker (ctl_oracle.h) on hand-made and random Boolean
// programs, with and without fairness, through the general evaluation and the
// shape dispatch; the shape tests, the log line, the "REP:" lines, the
// avoid-goal search's progress, the fair-states cache, the formulas that are
// not CTL, and checks that do not depend on the store's cache or collections.
#include "symbolic/dmc.h"

#include "filetest.h"
#include "symtest.h"
#include "cli/main.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace symtest;

namespace {

const tbd T = TBDtau;

struct DmcTest : programtest {};

// ---------------------------------------------------------------------------
// Programs

// The property decided by dmc (both algorithm codes) and its set by m2prop,
// each compared with the oracle; returns dmc's verdict for code 11.
int compare(const loaded &l, const std::string &property, const std::string &where)
{
    ggt = l.symbolic;
    int verdict11 = -1;
    for (int alg : {11, -1}) {
        tree *f = boolprg::parse(property);
        int want = ctloracle::verdict(l.model, f, alg);
        treefree(f);
        f = boolprg::parse(property);
        int got;
        {
            captured quiet;
            got = dmc(f, alg);
        }
        EXPECT_EQ(got, want) << where << " " << property << " alg " << alg;
        if (alg == 11)
            verdict11 = got;
    }
    tree *f = boolprg::parse(property);
    ctloracle::stateset want = ctloracle::sat(l.model, f);
    tbd set;
    {
        captured quiet;
        set = m2prop(f);
    }
    EXPECT_EQ(states(set, l.model.n), want) << where << " " << property << " (states)";
    return verdict11;
}

struct handcase {
    const char *name;
    boolprg::spec spec;
    // property, expected verdict with the default algorithm code
    std::vector<std::pair<std::string, int>> properties;
};

std::vector<handcase> handcases()
{
    // Two-bit counter, 1 the high bit and 2 the low bit.
    const std::string inc = assign(2, {{1, "((1&!2)|(!1&2))"}, {2, "!2"}});
    const std::string rotate = assign(3, {{1, "3"}, {2, "1"}, {3, "2"}});
    return {
        {"counter",
         program(2, "!1&!2", "", {"^:" + inc}),
         {{"AG^", 1},
          {"AF(1&2)", 1},
          {"EF(1&2)", 1},
          {"AG(!1|!2)", 0},
          {"AX(!1&2)", 1},
          {"EX(1&2)", 0},
          {"AGAF(1&2)", 1},
          {"AG(!1|AF(!1&!2))", 1},
          {"A(!1U1)", 1},
          {"EG!1", 0},
          {"A(2R!1)", 1},
          {"E(1R^)", 1},
          {"AGEF(!1&!2)", 1},
          {"AX(AX1&EXEX(1&2))", 1}}},
        {"counter that stops at 3",
         program(2, "!1&!2", "", {"!(1&2):" + inc}),
         {{"AF(1&2)", 1},
          {"EG^", 0},
          {"AGEX^", 0},
          {"AX_", 0},
          {"AG(!(1&2)|AX_)", 1},
          {"EF(1&2)", 1},
          {"AGAF(1&2)", 1},
          {"A(!(1&2)U(1&2))", 1},
          {"E(_R!1)", 0}}},
        {"bit that may stay clear",
         program(1, "!1", "", {"^:" + keep(1), "!1:" + assign(1, {{1, "^"}})}),
         {{"AF1", 0},
          {"EF1", 1},
          {"EG!1", 1},
          {"AG(1|EF1)", 1},
          {"AG(!1|AG1)", 1},
          {"A(!1U1)", 0},
          {"E(!1U1)", 1},
          {"AGAF1", 0},
          {"AG(!1|AF1)", 1}}},
        {"bit that is set on fair paths",
         program(1, "!1", "1", {"^:" + keep(1), "!1:" + assign(1, {{1, "^"}})}),
         {{"AF1", 1},
          {"EG!1", 0},
          {"EF1", 1},
          {"AGAF1", 1},
          {"AG(!1|AF1)", 1},
          {"EX!1", 1},
          {"A(!1U1)", 1},
          {"E(1R!1)", 0},
          {"AX(!1|1)", 1}}},
        {"initial states without fair paths",
         program(2, "", "2",
                 {"1:" + assign(2, {{2, "!2"}}), "(!1&2):" + assign(2, {{1, "^"}}), "(!1&!2):" + keep(2)}),
         {{"EF1", 1}, {"EG^", 0}, {"AG^", 1}, {"EX2", 0}, {"E(^U1)", 0}, {"AG(!1|AF2)", 1}}},
        {"two fairness sets",
         program(2, "!1&!2", "1;2",
                 {"(!1&!2):" + assign(2, {{2, "^"}}), "(!1&2):" + assign(2, {{2, "_"}}),
                  "(!1&!2):" + assign(2, {{1, "^"}}), "(1&!2):" + assign(2, {{2, "^"}}),
                  "(1&2):" + assign(2, {{2, "_"}})}),
         {{"EG!1", 0},
          {"EG1", 0},
          {"EF(1&2)", 1},
          {"AF1", 1},
          {"AGAF2", 1},
          {"E(!1U1)", 1},
          {"A(!1U(1&2))", 0},
          {"EX1", 1},
          {"AG(EG^)", 1},
          {"A(_R(!1|2))", 0}}},
        {"deadlock after one step",
         program(1, "!1", "", {"!1:" + assign(1, {{1, "^"}})}),
         {{"AX1", 1},
          {"EX1", 1},
          {"AXAX_", 1},
          {"EG^", 0},
          {"AF1", 1},
          {"EF1", 1},
          {"AG1", 0},
          {"A(!1U1)", 1},
          {"E(!1R!1)", 1},
          {"AG(!1|AX_)", 1}}},
        {"request and grant",
         program(2, "!1&!2", "",
                 {"(!1&!2):" + assign(2, {{1, "^"}}), "(!1&!2):" + keep(2), "(1&!2):" + assign(2, {{2, "^"}}),
                  "2:" + assign(2, {{1, "_"}, {2, "_"}})}),
         {{"AG(!1|AF2)", 1},
          {"AG(AF2|!1)", 1},
          {"AGAF2", 0},
          {"AG!(1&2)", 0},
          {"EF(1&2)", 1},
          {"A(!2U1)", 0},
          {"E(!2U(1&2))", 1},
          {"AG(1|!2)", 1}}},
        {"request that may be ignored",
         program(2, "!1&!2", "",
                 {"(!1&!2):" + assign(2, {{1, "^"}}), "(!1&!2):" + keep(2), "(1&!2):" + assign(2, {{2, "^"}}),
                  "(1&!2):" + keep(2), "2:" + assign(2, {{1, "_"}, {2, "_"}})}),
         {{"AG(!1|AF2)", 0}, {"AG(!1|EF2)", 1}, {"AG(AF2|!1)", 0}, {"EFEG(1&!2)", 1}, {"AGEF!1", 1}}},
        {"no initial state",
         program(1, "_", "", {"^:" + keep(1)}),
         {{"AG_", 1}, {"EF_", 1}, {"AF_", 1}, {"EG_", 1}, {"EX_", 1}}},
        {"goal false everywhere",
         program(2, "!1", "", {"^:" + keep(2)}),
         {{"EF_", 0}, {"EF(1&!1)", 0}, {"EG^", 1}, {"AX!1", 1}, {"AF1", 0}, {"AGAF!1", 1}}},
        {"every state initial",
         program(2, "", "", {"1:" + assign(2, {{1, "_"}}), "!1:" + assign(2, {{2, "!2"}})}),
         {{"AF!1", 1}, {"AG!1", 0}, {"EG!1", 0}, {"AGAF!1", 1}, {"AX!1", 1}, {"EX1", 0}, {"E(1U!1)", 1}}},
        {"transition with a false guard",
         program(1, "!1", "", {"_:" + assign(1, {{1, "^"}}), "^:" + keep(1)}),
         {{"EF1", 0}, {"AG!1", 1}, {"EG!1", 1}, {"AF1", 0}}},
        {"token ring",
         program(3, "1&!2&!3", "", {"^:" + rotate}),
         {{"AG(1|2|3)", 1},
          {"AGAF3", 1},
          {"AG(!1|AX2)", 1},
          {"EG!3", 0},
          {"AG!(1&2)", 1},
          {"E(!3U3)", 1},
          {"AG(!2|A(2U3))", 1},
          {"AG(!1|A(1R!3))", 1},
          {"AG(!1|A(3R!2))", 0}}},
        {"two independent bits, fair in both",
         [] {
             boolprg::spec s = program(2, "!1&!2", "1&2", {});
             s.procs = {{"^:" + assign(2, {{1, "!1"}})}, {"^:" + assign(2, {{2, "!2"}})}};
             return s;
         }(),
         {{"AF(1&2)", 1},
          {"A(!2U2)", 1},
          {"A(1R2)", 0},
          {"AX(1|2)", 1},
          {"EX(1&2)", 0},
          {"EG(!1|!2)", 0},
          {"E(!2R!1)", 1},
          {"AGEF(1&2)", 1}}},
    };
}

TEST_F(DmcTest, HandMadeProgramsAgreeWithTheOracleAndTheExpectedVerdicts)
{
    for (const handcase &c : handcases()) {
        loaded l = load(c.spec);
        for (const auto &[property, expected] : c.properties) {
            int got = compare(l, property, c.name);
            EXPECT_EQ(got, expected) << c.name << " " << property;
        }
    }
}

// ---------------------------------------------------------------------------
// Random programs and properties

struct generator : randomgen {
    explicit generator(unsigned seed) : randomgen(seed, 5) {}
    boolprg::spec program()
    {
        boolprg::spec s;
        n = 1 + pick(4);
        s.n = n;
        s.puretrans = pick(4) ? 1 : 0;
        s.init = pick(5) ? formula(1) : "";
        int fair = pick(3);
        for (int i = 0; i < fair; i++)
            s.fairness += (i ? ";" : "") + formula(1);
        int procs = 1 + pick(2);
        for (int k = 0; k < procs; k++) {
            std::vector<std::string> trans;
            int m = 1 + pick(3);
            for (int i = 0; i < m; i++) {
                int g = pick(5);
                trans.push_back((g == 0 ? std::string("^") : formula(1)) + ":" + body());
            }
            s.procs.push_back(trans);
        }
        return s;
    }
    // A CTL state formula in negation normal form.
    std::string state(int depth)
    {
        int c = depth <= 0 ? pick(3) : pick(8);
        switch (c) {
        case 0:
            return atom();
        case 1:
            return "!" + atom();
        case 2:
            return pick(4) ? atom() : pick(2) ? "^" : "_";
        case 3:
            return "(" + state(depth - 1) + "&" + state(depth - 1) + ")";
        case 4:
            return "(" + state(depth - 1) + "|" + state(depth - 1) + ")";
        default:
            return std::string(pick(2) ? "A" : "E") + path(depth - 1);
        }
    }
    std::string path(int depth)
    {
        switch (pick(5)) {
        case 0:
            return "X" + state(depth);
        case 1:
            return "F" + state(depth);
        case 2:
            return "G" + state(depth);
        case 3:
            return "(" + state(depth) + "U" + state(depth) + ")";
        default:
            return "(" + state(depth) + "R" + state(depth) + ")";
        }
    }
    // The shapes that the dispatch sends to the special searches.
    std::string shape()
    {
        switch (pick(5)) {
        case 0:
            return "AG(" + formula(1) + "|AF" + formula(1) + ")";
        case 1:
            return "AGAF" + formula(1);
        case 2:
            return "AF" + formula(1);
        case 3:
            return "AG" + state(1);
        default:
            return "EF" + state(1);
        }
    }
};

TEST_F(DmcTest, RandomProgramsAgreeWithTheOracle)
{
    generator g(12001);
    for (int round = 0; round < 80; round++) {
        boolprg::spec s = g.program();
        loaded l = load(s);
        std::string where = "round " + std::to_string(round);
        for (int i = 0; i < 6; i++)
            compare(l, g.state(3), where);
        for (int i = 0; i < 6; i++)
            compare(l, g.shape(), where);
        if (HasFailure())
            return;
    }
}

// The store's cache and collections are invisible: with a cache of two
// slots, and with a collection at every collection point of the loops, every
// check gives the verdict and the progress lines of the default store (the
// lines count the steps of the loops, which stop when a set repeats as the
// very same node, so a lost result rebuilt as another node would show).
TEST_F(DmcTest, VerdictsAndStepsDoNotDependOnTheCacheOrCollections)
{
    struct setting {
        uint32_t cap;
        int eager;
    };
    const setting settings[] = {{0, 0}, {2, 0}, {0, 1}, {2, 1}};
    // One check on a fresh symbolic program (the fair states are computed
    // again): the verdict and the number of output lines.
    auto run = [](const boolprg::spec &s, const std::string &property, int alg, setting how) {
        loaded l = load(s);
        (void)l;
        TBDmmcachecap(how.cap);
        TBDmmgceager(how.eager);
        int got;
        captured out;
        if (property.empty())
            got = dmcDFTT(1);
        else
            got = dmc(boolprg::parse(property), alg);
        TBDmmcachecap(0);
        TBDmmgceager(0);
        std::string text = out.text();
        return std::pair{got, std::count(text.begin(), text.end(), '\n')};
    };
    auto agree = [&](const boolprg::spec &s, const std::string &property, int alg, const std::string &where) {
        auto want = run(s, property, alg, settings[0]);
        for (const setting &how : settings)
            EXPECT_EQ(run(s, property, alg, how), want) << where << " " << (property.empty() ? "deadlock" : property)
                                                        << " alg " << alg << " cap " << how.cap << " eager " << how.eager;
    };
    generator g(30011);
    for (int round = 0; round < 30 && !HasFailure(); round++) {
        boolprg::spec s = g.program();
        std::string where = "round " + std::to_string(round);
        agree(s, "", 11, where);
        // Invariants that hold search the whole reachable set, with the
        // emptiness test, the repeat test and a collection check per step.
        for (int alg : {0, 11, 111})
            agree(s, "AG^", alg, where);
        for (int i = 0; i < 2; i++) {
            agree(s, g.state(3), -1, where);
            agree(s, g.shape(), 11, where);
        }
    }
    // Long searches: a counter that runs through all 2^n values.
    for (int n : {4, 5}) {
        boolprg::spec s = program(n, value(n, 0), "", counting(n, (1u << n) - 1));
        for (const char *property : {"AG^", "AF(1&2&3&4)", "EF(1&2&3&4)", "AG(!1|AF!1)", "EG^"})
            agree(s, property, 11, "counter " + std::to_string(n));
        agree(s, "", 11, "counter");
    }
}

// ---------------------------------------------------------------------------
// Parts of the check

TEST_F(DmcTest, ShapeTests)
{
    struct shapecase {
        const char *property;
        bool fair;
        const char *ef, *ag, *af, *agaf; // the label of the subtree returned, "" for none
    };
    const shapecase cases[] = {
        {"EF1", false, "1", "", "", ""},
        {"EF1", true, "1", "", "", ""},
        {"AG1", false, "", "1", "", ""},
        {"AG1", true, "", "", "", ""},
        {"AF(1&2)", false, "", "", "&", ""},
        {"AF1", true, "", "", "", ""},
        {"AG(1|AF2)", false, "", "|", "", "|"},
        {"AG(AF2|1)", false, "", "|", "", ""},
        {"AGAF2", false, "", "A", "", "A"},
        {"AGAF2", true, "", "", "", ""},
        {"AG(1|EF2)", false, "", "|", "", ""},
        {"EG1", false, "", "", "", ""},
        {"!EF1", false, "", "", "", ""},
    };
    for (const shapecase &c : cases) {
        loaded l = load(program(2, "", c.fair ? "1" : "", {"^:" + keep(2)}));
        tree *f = boolprg::parse(c.property);
        auto label = [](const tree *t) { return std::string(t ? t->label : ""); };
        EXPECT_EQ(label(DMCisef(f)), c.ef) << c.property;
        EXPECT_EQ(label(DMCismixag(l.symbolic, f)), c.ag) << c.property;
        EXPECT_EQ(label(DMCismixaf(l.symbolic, f)), c.af) << c.property;
        EXPECT_EQ(label(DMCismixagaf(l.symbolic, f)), c.agaf) << c.property;
        treefree(f);
    }
}

TEST_F(DmcTest, LogLineAtTheStartOfACheck)
{
    std::string text = filetest::logged(logtbd, [] {
        load(program(1, "1", "", {"^:" + keep(1)}));
        t0 = std::time(nullptr) - 3;
        captured quiet;
        EXPECT_EQ(dmc(boolprg::parse("1"), 11), 1);
    });
    EXPECT_TRUE(text == "DMCstart 0\n3\n" || text == "DMCstart 0\n4\n") << text;
}

// The avoid-goal search numbers its progress pairs from 0; A F r announces
// itself with "REP: af" and E F q with "REP: ef" when times are shown.
TEST_F(DmcTest, ReportLinesOfTheSearches)
{
    loaded l = load(program(2, "1", "", {"^:" + assign(2, {{2, "1"}})}));
    (void)l;
    {
        captured out;
        EXPECT_EQ(dmc(boolprg::parse("AF1"), 11), 1);
        EXPECT_EQ(out.text(), "check:   0  \n----------  \n");
    }
    {
        captured out;
        EXPECT_EQ(dmc(boolprg::parse("AF!1"), 11), 0);
        EXPECT_EQ(out.text().rfind("check:   0  \n----------  \ncheck:   1  \n", 0), 0u);
    }
    opNOREP = 0;
    t0 = std::time(nullptr);
    {
        captured out;
        EXPECT_EQ(dmc(boolprg::parse("AF1"), 11), 1);
        std::string text = out.text();
        EXPECT_EQ(text.rfind("REP: af\ncheck:   0  time = ", 0), 0u) << text;
    }
    {
        captured out;
        EXPECT_EQ(dmc(boolprg::parse("EF2"), 11), 1);
        std::string text = out.text();
        EXPECT_EQ(text.rfind("REP: ef\n", 0), 0u) << text;
    }
    {
        // The general evaluation announces nothing.
        captured out;
        EXPECT_EQ(dmc(boolprg::parse("EF2"), -1), 1);
        EXPECT_EQ(out.text().find("REP:"), std::string::npos);
    }
}

// With fairness sets the A G ... A F shapes take the general evaluation, which
// has no step 0.
TEST_F(DmcTest, FairnessSendsTheAvoidGoalShapesToTheGeneralEvaluation)
{
    const std::string body = "^:" + assign(1, {{1, "!1"}});
    for (const char *property : {"AGAF1", "AG(!1|AF1)", "AF1"}) {
        for (bool fair : {false, true}) {
            load(program(1, "!1", fair ? "1" : "", {body}));
            captured out;
            EXPECT_EQ(dmc(boolprg::parse(property), 11), 1);
            bool step0 = out.text().find("check:   0  \n") != std::string::npos;
            EXPECT_EQ(step0, !fair) << property << (fair ? " with" : " without") << " fairness";
        }
    }
}

// E F q with fairness only asks the fair initial states; the general
// evaluation also counts initial states without a fair path, and fails.
TEST_F(DmcTest, EventuallyWithFairnessIgnoresInitialStatesWithoutFairPaths)
{
    loaded l = load(program(2, "", "2",
                            {"1:" + assign(2, {{2, "!2"}}), "(!1&2):" + assign(2, {{1, "^"}}),
                             "(!1&!2):" + keep(2)}));
    (void)l;
    captured quiet;
    EXPECT_EQ(dmc(boolprg::parse("EF1"), 11), 1);
    EXPECT_EQ(dmc(boolprg::parse("EF1"), -1), 0);
}

TEST_F(DmcTest, FairStatesAreComputedOncePerProgram)
{
    loaded l = load(program(2, "", "1;2",
                            {"(!1&!2):" + assign(2, {{2, "^"}}), "(!1&2):" + assign(2, {{2, "_"}}),
                             "(!1&!2):" + assign(2, {{1, "^"}}), "(1&!2):" + assign(2, {{2, "^"}}),
                             "(1&2):" + assign(2, {{2, "_"}})}));
    tbd first;
    {
        captured out;
        first = DMCfairstates();
        EXPECT_NE(out.text(), "");
    }
    EXPECT_EQ(states(first, 2), ctloracle::fairstates(l.model));
    {
        captured out;
        EXPECT_EQ(DMCeg(T), first);
        EXPECT_EQ(DMCfairstates(), first);
        EXPECT_EQ(out.text(), "");
    }
    // Emerson-Lei over a part of the fairness sets.
    for (auto [lo, hi] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 2}}) {
        ctloracle::model part = l.model;
        part.fair.assign(l.model.fair.begin() + lo, l.model.fair.begin() + hi);
        ctloracle::stateset notone = ctloracle::complement(ctloracle::propset(2, boolprg::parse("1")));
        captured quiet;
        EXPECT_EQ(states(DMCegik(TBDap(-1), lo, hi), 2), ctloracle::eg(part, notone)) << lo << ".." << hi;
    }
    // Another program has fair states of its own.
    loaded other = load(program(1, "", "1", {"^:" + keep(1)}));
    captured quiet;
    EXPECT_EQ(states(DMCfairstates(), 1), ctloracle::fairstates(other.model));
}

// The backward search stops as soon as every start state is met, and leaves
// no repeat tags behind.
TEST_F(DmcTest, BackwardSearchStopsEarlyWithoutTags)
{
    // A chain 0 -> 1 -> 2 -> 3 of the two-bit counter that stops at 3.
    const std::string inc = assign(2, {{1, "((1&!2)|(!1&2))"}, {2, "!2"}});
    loaded l = load(program(2, "!1&!2", "", {"!(1&2):" + inc}));
    (void)l;
    tbd goal = TBDcn(TBDap(1), TBDap(3));
    tbd start = TBDcn(TBDap(1), TBDap(-3)); // 2, one step before the goal
    captured quiet;
    EXPECT_EQ(optDMCef(start, goal), 1);
    // The union after the first layer was tagged on the way: no tag is left.
    tbd A1 = TBDds(goal, TBDbw(goal));
    EXPECT_NE(TBDnd(A1).mark, -1);
    EXPECT_EQ(optDMCef(TBDap(-1), goal), 1);
    EXPECT_EQ(optDMCef(TBDap(-1), TBDcn(goal, TBDap(-1))), 0);
}

TEST_F(DmcTest, FormulasThatAreNotCtl)
{
    load(program(2, "", "", {"^:" + keep(2)}));
    EXPECT_EXIT(dmc(boolprg::parse("E(1&2)"), 11), ::testing::ExitedWithCode(0), "property not in CTL error");
    EXPECT_EXIT(dmc(boolprg::parse("A(F1|G2)"), -1), ::testing::ExitedWithCode(0), "property not in CTL error");
    EXPECT_EXIT(dmc(boolprg::parse("EF(1&G2)"), 11), ::testing::ExitedWithCode(0),
                "variable not in the given list error");
    EXPECT_EXIT(dmc(boolprg::parse("AX7"), 11), ::testing::ExitedWithCode(0),
                "variable not in the given list error");
}

// Negations above path formulas are taken on the sets: E !F q is E G !q.
TEST_F(DmcTest, NegationsAbovePathFormulas)
{
    const std::string inc = assign(2, {{1, "((1&!2)|(!1&2))"}, {2, "!2"}});
    loaded l = load(program(2, "!1&!2", "1|2", {"!(1&2):" + inc, "(1&2):" + keep(2)}));
    for (const char *property : {"E!F1", "A!(1U2)", "!AG!2", "E!!X2", "A!(!1R!2)"})
        compare(l, property, "negation");
}

} // namespace

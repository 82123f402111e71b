// Reachability, invariance and deadlock checks: the digits of the algorithm
// code on a counter whose layers are known, the layers and verdicts of the
// invariance check on random programs against explicit reachability,
// reachability with deferred procedure calls, and the deadlock-freeness and
// totality checks against the explicit model.
#include "symbolic/dmc.h"

#include "filetest.h"
#include "symtest.h"
#include "cli/main.h"
#include "formula/tlf.h"
#include "symbolic/cex.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace symtest;

namespace {

const tbd T = TBDtau;
const tbd F = TBDomg;

struct DmcReachTest : programtest {};

std::string pairs(int from, int to)
{
    std::string s;
    char line[64];
    for (int k = from; k <= to; k++) {
        std::snprintf(line, sizeof line, "check: %3i  \n----------  \n", k);
        s += line;
    }
    return s;
}

tbd setof(const std::string &formula)
{
    tree *f = boolprg::parse(formula);
    tbd x = TPfml(ggt, f);
    treefree(f);
    return x;
}

// ---------------------------------------------------------------------------
// The digits of the algorithm code

// A three-bit counter 0, 1, ..., 7 that stops at 7: layer k of a search from
// the value v is the value v + k while it is at most 7, and empty after.
TEST_F(DmcReachTest, DigitsOfTheAlgorithmCode)
{
    struct digitcase {
        int code;
        unsigned init;
        int bad;     // the bad value, -1 for none
        int verdict;
        int steps;   // the last step number printed; list 1 holds steps + 1 sets
    };
    const digitcase cases[] = {
        {11, 0, 3, 0, 3},      // fails at the first image that meets the bad set
        {11, 0, -1, 1, 8},     // stops at the first empty image
        {11, 3, 3, 0, 0},      // a bad initial state: no step at all
        {10, 0, -1, 1, 9},     // runs until an image repeats: the empty one twice
        {10, 0, 3, 0, 3},
        {12, 0, -1, 1, 8},     // empty image at step 8, a multiple of 2
        {12, 7, -1, 1, 2},     // empty at step 1, not a multiple of 2: goes on
        {13, 7, -1, 1, 3},     // empty images at steps 1 and 2 are imaged again
        {21, 0, 3, 0, 4},      // bad state reached at the odd step 3: found at 4
        {21, 0, 2, 0, 4},      // reached at step 2, in the reached set from step 3
        {1, 0, 3, 0, 8},       // no error test: the whole reachable set, then the test
        {1, 0, -1, 1, 8},
        {111, 0, 5, 0, 5},     // collection after every step
        {211, 0, 5, 0, 5},     // after every even step
        {2011, 0, 3, 0, 3},    // reduced search with error tests
        {3011, 0, 3, 0, 3},    // thousands digit 3: the plain search
        {9000011, 0, 3, 0, 3}, // digits above the thousands are ignored
    };
    const int n = 3;
    loaded l = load(program(n, "", "", counting(n, 7)));
    for (const digitcase &c : cases) {
        std::string where = "code " + std::to_string(c.code) + " from " + std::to_string(c.init) + " bad " +
                            std::to_string(c.bad);
        tbd I = setof(value(n, c.init));
        tbd B = c.bad < 0 ? F : setof(value(n, (unsigned)c.bad));
        int verdict;
        std::string out;
        {
            captured cap;
            verdict = DMCmixag(I, B, c.code);
            out = cap.text();
        }
        EXPECT_EQ(verdict, c.verdict) << where;
        EXPECT_EQ(out, pairs(0, c.steps)) << where;
        cexvec *store = ggt->cex;
        ASSERT_NE(store, nullptr) << where;
        ASSERT_EQ(store->count, c.steps + 1) << where;
        ASSERT_EQ(store->count2, 1) << where;
        EXPECT_EQ(store->items[0], I) << where;
        EXPECT_EQ(store->items[CEXlist2], B) << where;
        for (int k = 1; k <= c.steps; k++) {
            unsigned v = c.init + (unsigned)k;
            ctloracle::stateset want((size_t)1 << n);
            if (v <= 7)
                want[state(n, v)] = true;
            EXPECT_EQ(states(store->items[k], n), want) << where << " layer " << k;
        }
        // Every registered set is a root of the store.
        for (int k = 0; k < store->count; k++) {
            if (!TBDisterm(store->items[k])) {
                EXPECT_GE(TBDmmkept(store->items[k]), 1) << where << " layer " << k;
            }
        }
        // No repeat tag is left behind.
        for (int k = 0; k < store->count; k++)
            EXPECT_NE(TBDnd(store->items[k]).mark, -1) << where << " layer " << k;
    }
    (void)l;
}

// The reduced search without error tests registers no layers.
TEST_F(DmcReachTest, ReducedSearchRegistersNoLayers)
{
    const int n = 3;
    load(program(n, "", "", counting(n, 7)));
    tbd I = setof(value(n, 0));
    captured quiet;
    EXPECT_EQ(DMCmixag(I, setof(value(n, 3)), 1011), 0);
    EXPECT_EQ(ggt->cex->count, 1);
    EXPECT_EQ(ggt->cex->count2, 1);
    EXPECT_EQ(DMCmixag(I, F, 1011), 1);
}

// A collection inside the search keeps the layers, the reached set and the
// bad set.
TEST_F(DmcReachTest, CollectionDuringTheSearchKeepsTheLayers)
{
    const int n = 3;
    load(program(n, "", "", counting(n, 7)));
    for (int code : {111, 211}) {
        tbd I = setof(value(n, 0));
        tbd B = setof(value(n, 6));
        TBDmmsetcltotal(1048576); // the next offered set starts a collection
        int verdict;
        {
            captured quiet;
            verdict = DMCmixag(I, B, code);
        }
        EXPECT_EQ(verdict, 0) << code;
        EXPECT_LT(TBDmminfo().cltotal, 1048576) << code << ": no collection ran";
        cexvec *store = ggt->cex;
        ASSERT_EQ(store->count, 7) << code;
        for (int k = 0; k < store->count; k++)
            EXPECT_EQ(states(store->items[k], n), single(n, state(n, (unsigned)k))) << code << " layer " << k;
        EXPECT_EQ(states(store->items[CEXlist2], n), single(n, state(n, 6))) << code;
    }
}

// ---------------------------------------------------------------------------
// Random programs

struct generator : randomgen {
    explicit generator(unsigned seed) : randomgen(seed, 4) {}
    boolprg::spec program(bool fair)
    {
        boolprg::spec s;
        n = 1 + pick(5);
        s.n = n;
        s.puretrans = pick(4) ? 1 : 0;
        s.init = pick(6) ? formula(1) : "";
        if (fair)
            for (int i = 0, m = pick(3); i < m; i++)
                s.fairness += (i ? ";" : "") + formula(1);
        for (int k = 0, procs = 1 + pick(2); k < procs; k++) {
            std::vector<std::string> trans;
            for (int i = 0, m = 1 + pick(3); i < m; i++)
                trans.push_back((pick(5) == 0 ? std::string("^") : formula(1)) + ":" + body());
            s.procs.push_back(trans);
        }
        return s;
    }
};

using ctloracle::meets;

// The invariance check agrees with explicit reachability under every code,
// and its layers form a chain: layer 0 is the initial set and every state of
// a later layer has a predecessor in the layer before.
TEST_F(DmcReachTest, InvarianceOnRandomProgramsAgreesWithReachability)
{
    generator g(3121);
    const int codes[] = {0, 1, 10, 11, 12, 13, 20, 21, 111, 211, 1011, 2011, 3011};
    for (int round = 0; round < 60; round++) {
        loaded l = load(g.program(false));
        const int n = l.model.n;
        ctloracle::stateset reach = reachable(l.model);
        tbd I = ggt->init != TBDnone ? ggt->init : T;
        for (int b = 0; b < 3; b++) {
            std::string bad = g.formula(2);
            ctloracle::stateset badset = ctloracle::propset(n, boolprg::parse(bad));
            for (int code : codes) {
                std::string where = "round " + std::to_string(round) + " bad " + bad + " code " + std::to_string(code);
                tbd B = setof(bad);
                int verdict;
                {
                    captured quiet;
                    verdict = DMCmixag(I, B, code);
                }
                EXPECT_EQ(verdict, meets(reach, badset) ? 0 : 1) << where;
                const cexvec *store = ggt->cex;
                ASSERT_NE(store, nullptr);
                EXPECT_EQ(states(store->items[0], n), l.model.init) << where;
                for (int k = 1; k < store->count; k++) {
                    ctloracle::stateset prev = states(store->items[k - 1], n);
                    ctloracle::stateset cur = states(store->items[k], n);
                    for (size_t s = 0; s < cur.size(); s++) {
                        if (!cur[s])
                            continue;
                        bool pred = false;
                        for (size_t p = 0; p < prev.size() && !pred; p++)
                            if (prev[p])
                                for (int u : l.model.succ[p])
                                    pred = pred || (size_t)u == s;
                        EXPECT_TRUE(pred) << where << " layer " << k << " state " << s;
                    }
                }
                // With the error test on every image the last layer holds the
                // first bad states met.
                if (verdict == 0 && code % 100 / 10 == 1 && code < 1000 && !meets(l.model.init, badset)) {
                    EXPECT_TRUE(meets(states(store->items[store->count - 1], n), badset)) << where;
                }
            }
            if (HasFailure())
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// Reachability with deferred procedure calls

TEST_F(DmcReachTest, ReachableSetsOfRandomPrograms)
{
    generator g(777);
    for (int round = 0; round < 80; round++) {
        loaded l = load(g.program(false));
        tbd I = ggt->init != TBDnone ? ggt->init : T;
        captured quiet;
        tbd R = TBDrset(I);
        EXPECT_EQ(quiet.text(), "") << "no progress lines";
        EXPECT_EQ(DMCprocedurewait, 0);
        EXPECT_EQ(states(R, l.model.n), reachable(l.model)) << "round " << round;
        if (HasFailure())
            return;
    }
}

// The images that wait for procedure calls stop at the first transition with
// a call; the transitions after it still take part, in the image with every
// transition that follows.
TEST_F(DmcReachTest, ReachabilityGoesOnPastTransitionsWithCalls)
{
    boolprg::spec s;
    s.n = 3;
    s.init = "!1&!2&!3";
    s.procs = {{"!1:" + assign(3, {{1, "^"}}), "3:" + keep(3), "(1&!2):" + assign(3, {{2, "^"}})}};
    s.calls = {{"", "p", ""}};
    s.puretrans = 0;
    loaded l = load(s);
    ASSERT_NE(ggt->trs[1].proc, nullptr);
    tbd R = TBDrset(ggt->init);
    EXPECT_EQ(DMCprocedurewait, 0);
    EXPECT_EQ(states(R, 3), reachable(l.model));
    EXPECT_TRUE(states(R, 3)[state(3, 6)]) << "the state after the transition behind the call";
}

// ---------------------------------------------------------------------------
// Deadlock-freeness and totality

TEST_F(DmcReachTest, DeadlockAndTotalityOfHandMadePrograms)
{
    struct dfttcase {
        const char *name;
        boolprg::spec spec;
        int df, tt;
    };
    const std::string wrap = assign(2, {{1, "((1&!2)|(!1&2))"}, {2, "!2"}});
    const dfttcase cases[] = {
        // Counts 0, 1, 2, 3 and stops: 3 is reachable and has no successor.
        {"counter that stops", program(2, "!1&!2", "", counting(2, 3)), 0, 0},
        {"counter that wraps", program(2, "!1&!2", "", {"^:" + wrap}), 1, 1},
        // 0 and 1 alternate; 2 and 3, never reached, have no successor.
        {"unreachable dead end", program(2, "!1&!2", "", {"!1:" + assign(2, {{2, "!2"}})}), 1, 0},
        // Bit 1 is set once and stays; the fair paths visit !1 for ever, so
        // no state has a fair successor.
        {"no fair successor", program(1, "!1", "!1", {"!1:" + assign(1, {{1, "^"}}), "1:" + keep(1)}), 0, 0},
        // 0 stays fair for ever; 1 has only itself, which is not fair.
        {"fair for ever", program(1, "!1", "!1", {"^:" + keep(1)}), 1, 0},
    };
    for (const dfttcase &c : cases) {
        loaded l = load(c.spec);
        for (int type : {1, 2}) {
            opDFTT = type;
            int got;
            {
                captured out;
                got = dmcDFTT(type);
                EXPECT_EQ(out.text(), "") << c.name << ": no progress lines";
            }
            EXPECT_EQ(got, type == 1 ? c.df : c.tt) << c.name << " type " << type;
        }
        opDFTT = 0;
        (void)l;
    }
}

// A failing deadlock check leaves the reachable deadlocked states as the
// only layer and as the bad set; a check that holds leaves no store.
TEST_F(DmcReachTest, DeadlockStore)
{
    opDFTT = 1;
    load(program(2, "!1&!2", "", counting(2, 3)));
    EXPECT_EQ(dmcDFTT(1), 0);
    const cexvec *store = ggt->cex;
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->count, 1);
    EXPECT_EQ(store->count2, 1);
    EXPECT_EQ(store->items[0], store->items[CEXlist2]);
    EXPECT_EQ(states(store->items[0], 2), single(2, state(2, 3)));

    load(program(2, "!1&!2", "", {"^:" + keep(2)}));
    EXPECT_EQ(dmcDFTT(1), 1);
    EXPECT_EQ(ggt->cex, nullptr);
    EXPECT_EQ(dmcDFTT(2), 1);
    EXPECT_EQ(ggt->cex, nullptr);
    opDFTT = 0;
}

// Whether the deadlock check of a program without fairness finds the answer
// by the full computation or by its shortcut, it counts one backward image (the
// pair printed when progress lines are not silenced), and a failing check
// stores the set the full computation makes: the reachable states without a
// successor in the reachable states.
TEST_F(DmcReachTest, DeadlockCheckCountsOneImageAndStoresTheFullComputation)
{
    struct dfcase {
        const char *name;
        boolprg::spec spec;
        int df;
    };
    const dfcase cases[] = {
        {"counter that stops", program(2, "!1&!2", "", counting(2, 3)), 0},
        {"counter that wraps", program(2, "!1&!2", "", {"^:" + assign(2, {{1, "((1&!2)|(!1&2))"}, {2, "!2"}})}), 1},
        // Bodies that choose (no equation table): from 00 to 01, 10 or 11;
        // 10 and 11 have no successor in the first program.
        {"choice that stops", program(2, "!1&!2", "", {"!1:3|4"}), 0},
        {"choice that goes on", program(2, "!1&!2", "", {"^:3|4"}), 1},
    };
    for (const dfcase &c : cases) {
        load(c.spec);
        opDFTT = 0;
        std::string out;
        int got;
        {
            captured o;
            got = dmcDFTT(1);
            out = o.text();
        }
        EXPECT_EQ(got, c.df) << c.name;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << c.name << ": " << out;
        if (got == 0) {
            ASSERT_NE(ggt->cex, nullptr);
            tbd R = TBDrset(ggt->init);
            EXPECT_EQ(ggt->cex->items[0], TBDcn(R, TBDng(TBDbwimage(TBDcn(R, T))))) << c.name;
        }
    }
}

TEST_F(DmcReachTest, DeadlockAndTotalityOfRandomProgramsAgreeWithTheModel)
{
    generator g(4242);
    opDFTT = 1;
    for (int round = 0; round < 80; round++) {
        loaded l = load(g.program(true));
        const ctloracle::model &m = l.model;
        ctloracle::stateset fair = ctloracle::fairstates(m);
        ctloracle::stateset reach = reachable(m);
        int df = 1, tt = 1;
        for (size_t s = 0; s < fair.size(); s++) {
            bool succ = false;
            bool reachsucc = false;
            for (int u : m.succ[s]) {
                succ = succ || fair[(size_t)u];
                reachsucc = reachsucc || (fair[(size_t)u] && reach[(size_t)u]);
            }
            if (!succ)
                tt = 0;
            if (reach[s] && !reachsucc)
                df = 0;
        }
        EXPECT_EQ(dmcDFTT(1), df) << "round " << round;
        EXPECT_EQ(dmcDFTT(2), tt) << "round " << round;
        if (HasFailure())
            break;
    }
    opDFTT = 0;
}

TEST_F(DmcReachTest, DeadlockCheckOfAnotherType)
{
    load(program(1, "", "", {"^:" + keep(1)}));
    EXPECT_EXIT(dmcDFTT(3), ::testing::ExitedWithCode(0), "dmcDFTT error");
}

TEST_F(DmcReachTest, DeadlockCheckLogLine)
{
    std::string text = filetest::logged(logtbd, [] {
        load(program(1, "", "", {"^:" + keep(1)}));
        t0 = std::time(nullptr);
        EXPECT_EQ(dmcDFTT(2), 1);
    });
    EXPECT_TRUE(text == "DMCstart 0\n0\n" || text == "DMCstart 0\n1\n") << text;
}

// ---------------------------------------------------------------------------
// The invariance shape of dmc

// A G b hands the states violating b (the negation of b, in negation normal
// form, stored back into the property) to the invariance check, which leaves
// its store; "-b" (a negative code) leaves none.
TEST_F(DmcReachTest, InvariancePropertyLeavesAStore)
{
    load(program(2, "!1&!2", "", counting(2, 3)));
    tree *property = boolprg::parse("AG(!1|!2)");
    {
        captured quiet;
        EXPECT_EQ(dmc(property, 11), 0);
    }
    EXPECT_STREQ(property->right->right->label, "&");
    ASSERT_NE(ggt->cex, nullptr);
    EXPECT_EQ(ggt->cex->count, 4);
    EXPECT_EQ(states(ggt->cex->items[CEXlist2], 2), single(2, state(2, 3)));

    load(program(2, "!1&!2", "", counting(2, 3)));
    {
        captured quiet;
        EXPECT_EQ(dmc(boolprg::parse("AG(!1|!2)"), -1), 0);
    }
    EXPECT_EQ(ggt->cex, nullptr);
}

} // namespace

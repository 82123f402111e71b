// The internal SAT solver: answers against exhaustive evaluation, the model
// and trace files against the step-by-step search of satref.h, the files of
// the small cases one by one, deep searches, and the learned-clause store
// (level rule, merge, purge order, the fatal tags of an inconsistent state).
#include "solvers/satis.h"
#include "base/context.h"
#include "solvers/satis_impl.h"
#include "fataltest.h"
#include "filetest.h"
#include "satref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using clauses = std::vector<std::vector<int>>;

cnfmodel *make(int nvars, const clauses &cs)
{
    std::vector<int> ints;
    for (auto &c : cs) {
        ints.insert(ints.end(), c.begin(), c.end());
        ints.push_back(0);
    }
    return cnfmodelnew(nvars, ints);
}

// What a run leaves: the answer, the two files and the clause set.
struct outcome {
    int answer;
    std::string tmp, cex;
    std::vector<int> lits;
    int nclauses;
};

template <class F> outcome solve(const filetest::scratchdir &dir, cnfmodel *m, F run)
{
    std::remove("logsat.cex");
    outcome o;
    o.answer = run(m);
    o.tmp = dir.read("logsat.tmp");
    o.cex = dir.read("logsat.cex");
    o.lits.assign(m->lits, m->lits + m->nints);
    o.nclauses = m->nclauses;
    return o;
}

// The values of the model line of "logsat.cex"; empty when there is none.
std::vector<bool> modelof(const std::string &cex, int nvars)
{
    std::istringstream in(cex);
    std::string head;
    std::vector<bool> v(static_cast<size_t>(nvars) + 1, false);
    if (!(in >> head) || head != "SAT")
        return {};
    for (int k = 1; k <= nvars; k++) {
        int x = 0;
        in >> x;
        EXPECT_EQ(std::abs(x), k);
        v[static_cast<size_t>(k)] = x > 0;
    }
    int end = -1;
    in >> end;
    EXPECT_EQ(end, 0);
    return v;
}

bool satisfies(const clauses &cs, const std::vector<bool> &v)
{
    for (auto &c : cs) {
        bool sat = false;
        for (int x : c)
            sat = sat || (x > 0 ? v[static_cast<size_t>(x)] : !v[static_cast<size_t>(-x)]);
        if (!sat)
            return false;
    }
    return true;
}

bool bruteforce(int nvars, const clauses &cs)
{
    // Clause j holds under assignment a (bit k-1 = variable k) when a meets
    // its positive mask or misses a bit of its negative one.
    std::vector<unsigned> pos, neg;
    for (auto &c : cs) {
        unsigned p = 0, q = 0;
        for (int x : c)
            (x > 0 ? p : q) |= 1u << (std::abs(x) - 1);
        pos.push_back(p);
        neg.push_back(q);
    }
    for (unsigned a = 0; a < (1u << nvars); a++) {
        size_t j = 0;
        while (j < cs.size() && ((a & pos[j]) != 0 || (~a & neg[j]) != 0))
            j++;
        if (j == cs.size())
            return true;
    }
    return false;
}

// Random clauses of 1..maxlen literals over 1..nvars; now and then a
// duplicate literal, a tautology or (with `empty`) an empty clause.
clauses randomcnf(std::mt19937 &rng, int nvars, int nclauses, int maxlen, bool empty)
{
    clauses cs;
    for (int j = 0; j < nclauses; j++) {
        int len = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxlen));
        if (len == 1 && rng() % 3 != 0)
            len = 3; // fewer unit clauses
        std::vector<int> c;
        for (int i = 0; i < len; i++) {
            int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(nvars));
            c.push_back(rng() % 2 ? v : -v);
        }
        if (rng() % 20 == 0)
            c.push_back(c[0]);
        if (rng() % 40 == 0)
            c.push_back(-c[0]);
        if (empty && rng() % 200 == 0)
            c.clear();
        cs.push_back(c);
    }
    return cs;
}

// Random 3-SAT: three distinct variables per clause.
clauses random3sat(std::mt19937 &rng, int nvars, int nclauses)
{
    clauses cs;
    for (int j = 0; j < nclauses; j++) {
        std::vector<int> c;
        while (c.size() < 3) {
            int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(nvars));
            bool fresh = true;
            for (int x : c)
                fresh = fresh && std::abs(x) != v;
            if (fresh)
                c.push_back(rng() % 2 ? v : -v);
        }
        cs.push_back(c);
    }
    return cs;
}

} // namespace

TEST(SatSearch, AgreesWithExhaustiveEvaluation)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    std::mt19937 rng(11);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 400; round++) {
        int nvars = 1 + static_cast<int>(rng() % 12);
        int nclauses = static_cast<int>(rng() % static_cast<unsigned>(5 * nvars + 2));
        clauses cs = randomcnf(rng, nvars, nclauses, 4, true);
        cnfmodel *m = make(nvars, cs);
        outcome o = solve(dir, m, SATapply);
        bool want = bruteforce(nvars, cs);
        ASSERT_EQ(o.answer, want ? 1 : 0) << "round " << round;
        if (want) {
            std::vector<bool> v = modelof(o.cex, nvars);
            ASSERT_FALSE(v.empty()) << "round " << round;
            EXPECT_TRUE(satisfies(cs, v)) << "round " << round;
        } else {
            EXPECT_EQ(o.cex, "") << "round " << round;
        }
        (want ? sat : unsat)++;
        cnfmodelfree(m);
    }
    EXPECT_GT(sat, 100);
    EXPECT_GT(unsat, 100);
}

// The solver and the step-by-step search give the same answer, the same
// decisions, second branches and conflicts, the same trace, the same model
// and the same rebuilt clause set.
namespace {

struct sidebyside {
    outcome fast, slow;
    satis::searchstats stats;  // of the solver
    satref::search ref;        // the step-by-step search, with its counts
};

// The solver and the step-by-step search on two copies of one clause set.
void runsidebyside(const filetest::scratchdir &dir, int nvars, const clauses &cs, sidebyside &r)
{
    cnfmodel *a = make(nvars, cs);
    cnfmodel *b = make(nvars, cs);
    CNFmodelclean(b);
    r.fast = solve(dir, a, SATapply);
    r.stats = satis::laststats;
    r.slow = solve(dir, b, [&](cnfmodel *m) { return r.ref.run(m); });
    cnfmodelfree(a);
    cnfmodelfree(b);
}

} // namespace

TEST(SatSearch, SameRunAsStepByStep)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    std::mt19937 rng(5);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 300; round++) {
        // The last rounds are larger: enough learned clauses come and go to
        // make the store compact its arena.
        int nvars = round < 295 ? 8 + static_cast<int>(rng() % 32) : 80 + static_cast<int>(rng() % 20);
        clauses cs = round % 3 == 0 ? randomcnf(rng, nvars, 4 * nvars, 5, false)
                                    : random3sat(rng, nvars, (nvars * (400 + static_cast<int>(rng() % 100))) / 100);
        sidebyside run;
        runsidebyside(dir, nvars, cs, run);
        const outcome &fast = run.fast, &slow = run.slow;
        const satis::searchstats &stats = run.stats;
        const satref::search &ref = run.ref;
        ASSERT_EQ(fast.answer, slow.answer) << "round " << round;
        // The same search tree, on unsatisfiable sets too (whose trace holds
        // the root step only).
        ASSERT_EQ(stats.decisions, ref.decisions) << "round " << round;
        ASSERT_EQ(stats.flips, ref.flips) << "round " << round;
        ASSERT_EQ(stats.conflicts, ref.conflicts) << "round " << round;
        ASSERT_EQ(fast.tmp, slow.tmp) << "round " << round;
        ASSERT_EQ(fast.cex, slow.cex) << "round " << round;
        ASSERT_EQ(fast.nclauses, slow.nclauses) << "round " << round;
        ASSERT_EQ(fast.lits, slow.lits) << "round " << round;
        // Conflict analysis by the walk instead of the memoised sets.
        if (round % 4 == 0) {
            cnfmodel *c = make(nvars, cs);
            satis::memolimit = 0;
            outcome walk = solve(dir, c, SATapply);
            satis::memolimit = 32;
            ASSERT_EQ(walk.tmp, slow.tmp) << "round " << round;
            ASSERT_EQ(walk.cex, slow.cex) << "round " << round;
            cnfmodelfree(c);
        }
        (fast.answer ? sat : unsat)++;
    }
    EXPECT_GT(sat, 80);
    EXPECT_GT(unsat, 80);
}

// A clause set of bounded checking (the counter model's A G A F property at
// bound 3, counterexample polarity) on which nearly every conflict learns a
// clause that the store holds already, so records pile up on shared
// bodies and the purge moves them between slots: the same run as the
// step-by-step search.
TEST(SatSearch, SharedLearnedClausesSameRunAsStepByStep)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    std::ifstream in(std::string(TAMEL_TEST_DIR) + "/unit/golden/counter_agaf_k3.cnf");
    std::string p, cnf;
    int nvars = 0, nclauses = 0;
    ASSERT_TRUE(in >> p >> cnf >> nvars >> nclauses);
    clauses cs(1);
    for (int x; in >> x;) {
        if (x == 0)
            cs.emplace_back();
        else
            cs.back().push_back(x);
    }
    cs.pop_back();
    ASSERT_EQ(static_cast<int>(cs.size()), nclauses);
    sidebyside run;
    runsidebyside(dir, nvars, cs, run);
    const outcome &fast = run.fast, &slow = run.slow;
    const satis::searchstats &stats = run.stats;
    const satref::search &ref = run.ref;
    EXPECT_EQ(fast.answer, 0);
    EXPECT_EQ(slow.answer, 0);
    EXPECT_EQ(stats.decisions, ref.decisions);
    EXPECT_EQ(stats.flips, ref.flips);
    EXPECT_EQ(stats.conflicts, ref.conflicts);
    EXPECT_GT(stats.conflicts, 1000);
    EXPECT_EQ(fast.tmp, slow.tmp);
    EXPECT_EQ(fast.lits, slow.lits);
}

TEST(SatSearch, SmallCases)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    struct {
        const char *name;
        int nvars;
        clauses cs;
        int answer;
        const char *tmp;
        const char *cex; // "" when not written
    } cases[] = {
        {"x and -x", 1, {{1}, {-1}}, 0, "NN\n1 0\n", ""},
        {"all four of two variables", 2, {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}}, 0, "NN\n2 0\n", ""},
        {"three of four", 2, {{1, 2}, {-1, 2}, {1, -2}}, 1, "NN\n2 0\nIL\n1 2 0\n", "SAT\n1 2 0\n"},
        {"empty after cleaning", 3, {{1, -1}, {2, 2, -2}}, 1, "NN\n3 0\nIL\n0\n", "SAT\n1 2 3 0\n"},
        {"pure literal", 3, {{1, 2}, {1, 3}}, 1, "NN\n3 0\nIL\n1 -2 -3 0\n", "SAT\n1 -2 -3 0\n"},
        {"root units", 4, {{1}, {-1, 2}, {3, 4}, {-3, -4}}, 1, "NN\n4 0\nIL\n1 2 0\nIL\n3 -4 0\n",
         "SAT\n1 2 3 -4 0\n"},
        {"negative root unit", 4, {{-1}, {3, 4}, {-3, -4}, {-3, 1, 4}}, 1, "NN\n4 0\nIL\n-1 0\nIL\n-3 4 0\n",
         "SAT\n-1 2 -3 4 0\n"},
        {"duplicate units", 2, {{2}, {2}, {-2, 1}}, 1, "NN\n2 0\nIL\n2 1 0\nIL\n0\n", "SAT\n1 2 0\n"},
        {"root conflict", 2, {{1}, {-1, 2}, {-1, -2}}, 0, "NN\n2 0\nIL\n1 2 0\n", ""},
        {"empty clause", 2, {{1, 2}, {}}, 0, "NN\n2 0\n", ""},
        {"no clauses", 0, {}, 1, "NN\n0 0\nIL\n0\n", "SAT\n0\n"},
    };
    for (auto &c : cases) {
        std::remove("logsat.cex");
        dir.write("logsat.cex", "earlier\n");
        cnfmodel *m = make(c.nvars, c.cs);
        int r = SATapply(m);
        EXPECT_EQ(r, c.answer) << c.name;
        EXPECT_EQ(dir.read("logsat.tmp"), c.tmp) << c.name;
        EXPECT_EQ(dir.read("logsat.cex"), *c.cex ? c.cex : "earlier\n") << c.name;
        cnfmodelfree(m);
    }
}

// Pairs x_i, y_i with (x | y) and (-x | -y): one decision per pair, all on
// one path.  With `unsat`, two last variables z, w whose four clauses fail
// at the deepest decision, so the failure runs back through every level.
static cnfmodel *deep(int pairs, bool unsat)
{
    std::vector<int> ints;
    for (int i = 0; i < pairs; i++) {
        int x = 2 * i + 1, y = 2 * i + 2;
        ints.insert(ints.end(), {x, y, 0, -x, -y, 0});
    }
    int z = 2 * pairs + 1, w = z + 1;
    if (unsat)
        ints.insert(ints.end(), {z, w, 0, -z, w, 0, z, -w, 0, -z, -w, 0});
    return cnfmodelnew(unsat ? w : 2 * pairs, ints);
}

TEST(SatSearch, HundredThousandDecisions)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    cnfmodel *m = deep(100000, false);
    EXPECT_EQ(SATapply(m), 1);
    std::vector<bool> v = modelof(dir.read("logsat.cex"), 200000);
    ASSERT_EQ(v.size(), 200001u);
    for (int i = 0; i < 100000; i++)
        ASSERT_TRUE(v[static_cast<size_t>(2 * i + 1)] && !v[static_cast<size_t>(2 * i + 2)]) << i;
    cnfmodelfree(m);

    cnfmodel *u = deep(100000, true);
    EXPECT_EQ(SATapply(u), 0);
    cnfmodelfree(u);
}

// With the run's time limit passed, the search gives up after its first
// CLOCKSTEPS nodes: no answer, no model file; without a limit the same
// clause set is decided.
TEST(SatSearch, TimeLimitGivesUp)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    dir.write("logsat.cex", "earlier\n");
    PAR_tm = 1;
    t0 = std::time(nullptr) - 100;
    cnfmodel *m = deep(5000, false);
    EXPECT_EQ(SATapply(m), -1);
    EXPECT_LT(satis::laststats.decisions, 5000);
    EXPECT_EQ(dir.read("logsat.cex"), "earlier\n");
    cnfmodelfree(m);
    PAR_tm = 0;
    m = deep(5000, false);
    EXPECT_EQ(SATapply(m), 1);
    cnfmodelfree(m);
}

/* ---------------------------------------------------------------------
   Learned-clause store, driven directly
   --------------------------------------------------------------------- */

namespace {

// A solver over `nvars` variables without clauses, its store ready, and the
// given literals made true on the trail in order (none with a reason).
struct store {
    cnfmodel *m;
    satis::solver s;
    store(int nvars, const std::vector<int> &truelits, clauses cs = {})
    {
        m = make(nvars, cs);
        s.build(m);
        s.learninit();
        s.learnalloc();
        for (int x : truelits) {
            s.val[x] = 1;
            s.val[-x] = 3;
            s.posof[std::abs(x)] = s.top;
            s.trail[static_cast<size_t>(s.top++)] = x;
        }
    }
    ~store() { cnfmodelfree(m); }
    void learn(int level, const std::vector<int> &lits)
    {
        s.newstamp();
        s.W.clear();
        for (int x : lits)
            s.addW(x);
        s.store(level);
    }
    // The slots 1.. as (level, literals in ascending order).
    clauses slots()
    {
        clauses out;
        for (int j = 1; j < s.nlemma; j++) {
            const satis::lemma &r = s.recs[static_cast<size_t>(s.slotid[static_cast<size_t>(j)])];
            const int *b = &s.arena[static_cast<size_t>(s.bodies[static_cast<size_t>(r.body)].off)];
            std::vector<int> c(b + 3, b + 3 + b[1]);
            std::sort(c.begin(), c.end());
            c.insert(c.begin(), r.level);
            out.push_back(c);
        }
        return out;
    }
};

} // namespace

TEST(SatLearned, MergePurgeAndScan)
{
    // 1..4 true; clauses over their negations are false.
    store t(6, {1, 2, 3, 4});
    t.learn(1, {-1, -2});
    t.learn(1, {-1, 2}); // resolves with its predecessor: {-1} in slot 1
    EXPECT_EQ(t.slots(), (clauses{{1, -1}}));
    t.learn(2, {-3, -4});
    t.learn(2, {-3, -4}); // the same clause twice: both stay
    t.learn(0, {-2});
    t.learn(3, {-4, -1});
    t.learn(2, {-4});
    EXPECT_EQ(t.slots(), (clauses{{1, -1}, {2, -4, -3}, {2, -4, -3}, {0, -2}, {3, -4, -1}, {2, -4}}));

    int x = 0;
    EXPECT_EQ(t.s.scan(x), -1); // every literal of the newest is false

    // Levels above 1 go; each gap takes the last slot's clause.
    t.s.purge(1);
    EXPECT_EQ(t.slots(), (clauses{{1, -1}, {0, -2}}));

    // Undo 2..4: {-2} becomes unit (the newest), then after undoing 1 as
    // well {-1} too, and the newest is still taken first.
    t.s.undo(1);
    EXPECT_EQ(t.s.scan(x), 1);
    EXPECT_EQ(x, -2);
    t.s.undo(0);
    EXPECT_EQ(t.s.scan(x), 1);
    EXPECT_EQ(x, -2);
    t.s.purge(0);
    EXPECT_EQ(t.s.scan(x), 1);
    EXPECT_EQ(x, -2);
}

// Records of one clause share its body: when the purge takes the newest of
// them, or moves one to a lower slot, the scan still meets the clause at
// the slot of the newest record left.
TEST(SatLearned, SharedBodyAcrossPurges)
{
    store t(6, {1, 2, 3, 4});
    t.learn(0, {-1, -2});
    t.learn(3, {-3});
    t.learn(0, {-2, -1}); // the first clause again
    t.learn(3, {-1, -2}); // and again
    EXPECT_EQ(t.slots(), (clauses{{0, -2, -1}, {3, -3}, {0, -2, -1}, {3, -2, -1}}));
    int x = 0;
    EXPECT_EQ(t.s.scan(x), -1);
    // Slot 2 takes the newest record of the first clause, then, that one
    // gone too, the one of slot 3.
    t.s.purge(1);
    EXPECT_EQ(t.slots(), (clauses{{0, -2, -1}, {0, -2, -1}}));
    EXPECT_EQ(t.s.scan(x), -1);
    // The newest record goes from the last slot: the one below it is met.
    t.learn(3, {-1, -2});
    t.s.purge(2);
    EXPECT_EQ(t.slots(), (clauses{{0, -2, -1}, {0, -2, -1}}));
    EXPECT_EQ(t.s.scan(x), -1);
    // Undo 2..4: the clause is unit in -2.
    t.s.undo(1);
    EXPECT_EQ(t.s.scan(x), 1);
    EXPECT_EQ(x, -2);
}

TEST(SatLearned, LevelRule)
{
    // Decisions d0 = 1, d1 = 2, d2 = 3 at depths 0..2; the conflicting
    // clause (-1 -3) has no implied literal.
    store t(3, {1, 2, 3}, {{-1, -3}, {-1}});
    t.s.depth = 2;
    t.s.dec = {1, 2, 3, 0, 0};
    t.s.analyse(0);
    EXPECT_EQ(t.slots(), (clauses{{1, -3}}));

    // Only the depth-0 decision: nothing is stored.
    store u(1, {1}, {{-1}});
    u.s.depth = 0;
    u.s.dec = {1, 0, 0};
    u.s.analyse(0);
    EXPECT_EQ(u.s.nlemma, 1);
}

TEST(SatLearned, FullStoreLearnsNothing)
{
    store t(3, {1, 2, 3}, {{-1, -3}});
    t.s.depth = 2;
    t.s.dec = {1, 2, 3, 0, 0};
    while (t.s.nlemma < satis::LEMMASLOTS)
        t.learn(0, {-2}); // the same clause again and again: no merge
    t.s.analyse(0);
    EXPECT_EQ(t.s.nlemma, satis::LEMMASLOTS);
    int x = 0;
    EXPECT_EQ(t.s.scan(x), -1);
}

TEST(SatLearnedDeathTest, InconsistentStateStops)
{
    // Every literal of the conflict resolved away by one-literal reasons.
    EXPECT_FATAL(
        {
            store t(2, {}, {{1, 2}, {-1}, {-2}});
            for (int x : {-1, -2}) {
                t.s.val[x] = 1;
                t.s.val[-x] = 3;
                t.s.implied[x] = 1;
                t.s.reason[x] = -x; // clause 1 for -1, clause 2 for -2
                t.s.posof[static_cast<size_t>(-x)] = t.s.top;
                t.s.trail[static_cast<size_t>(t.s.top++)] = x;
            }
            t.s.analyse(0);
        },
        fatalre("aa1"));
    // A conflict clause with more literals than there are variables.
    EXPECT_FATAL(
        {
            store t(1, {}, {{1, -1}});
            t.s.analyse(0);
        },
        fatalre("imp"));
}

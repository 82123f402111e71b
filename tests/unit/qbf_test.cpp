// The internal QBF solver: the flattened form against a recursive flattening,
// the occurrence runs and the existential mask; the decision levels; the
// propagation cases as a table; the search's choices on crafted formulas; the
// answers against a brute-force evaluator; and the choices against a
// step-by-step version of the solver (qbfref.h) on random formulas.
#include "solvers/qbf.h"

#include "base/context.h"

#include "fataltest.h"
#include "qbfref.h"
#include "qmdtest.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

using namespace qmdtest;

namespace {

// A formula in the solver's form, at level 0 (flattened as given, without
// qmdsimp unless asked).
struct flat {
    qinfo *qi;

    flat(const std::string &text, int nvars, bool simp = false)
    {
        qmdata *f = Q(text);
        qi = new qinfo();
        qi->nvars = nvars;
        qi->nnodes = qmdclauses(f);
        qi->nints = qmdlen(f);
        if (simp)
            qmdsimp(f, qi);
        md2qi(f, qi);
        freeqmdata(f);
        qi->occ = qi2sd(qi);
        qi->work = sd2wd(qi);
    }
    ~flat() { freeqinfo(qi); }
    flat(const flat &) = delete;
    flat &operator=(const flat &) = delete;

    qwdata *w() const { return qi->work; }
    std::vector<int> list(int j) const
    {
        std::vector<int> v;
        for (const int *p = qi->nodes[j].list; *p != 0; p++)
            v.push_back(*p);
        return v;
    }
    std::vector<int> run(int id) const
    {
        const sdata *sd = qi->occ;
        return std::vector<int>(sd->occ + sd->start[id], sd->occ + sd->start[id] + sd->cnt[id]);
    }
    std::vector<int> trail() const { return std::vector<int>(w()->trail.begin(), w()->trail.begin() + w()->cur); }
    // Opens a level deciding lit and propagates with node stop as stop node.
    int decide(int lit, int stop = 0)
    {
        wdbranch0(w(), lit);
        return qunitp(stop, qi, w()->lvstart[w()->top]);
    }
};

int solve(qmdata *f, int nvars, std::vector<int> *trace = nullptr)
{
    qinfo *qi = new qinfo();
    qi->nvars = nvars;
    QBFtrace = trace;
    const int r = QBFapply(qi, f);
    QBFtrace = nullptr;
    return r;
}

// ---- Flattened form -------------------------------------------------------------

TEST(QbfFlat, NodesListsAndRuns)
{
    {
        // one AND node with literals only: no references, its literals' runs
        // hold node 0
        flat f("(c 1 -2 3)", 3);
        ASSERT_EQ(f.qi->nnodes, 1);
        EXPECT_EQ(f.qi->nodes[0].parent, -1);
        EXPECT_EQ(f.qi->nodes[0].count, 3);
        EXPECT_EQ(f.list(0), (std::vector<int>{1, -2, 3}));
        EXPECT_EQ(f.run(1), std::vector<int>{0});
        EXPECT_EQ(f.run(-2), std::vector<int>{0});
        EXPECT_TRUE(f.run(2).empty());
    }
    {
        // a block whose body is a block; exist marks the 'e' variable only
        flat f("(a 1 2 (e 3 (d 1 3)))", 3);
        ASSERT_EQ(f.qi->nnodes, 3);
        EXPECT_EQ(f.qi->nodes[0].kind, 'a');
        EXPECT_EQ(f.list(0), (std::vector<int>{1, 2, 3 + 1}));
        EXPECT_EQ(f.qi->nodes[0].count, 3);
        EXPECT_EQ(f.qi->nodes[1].kind, 'e');
        EXPECT_EQ(f.qi->nodes[1].parent, 0);
        EXPECT_EQ(f.list(1), (std::vector<int>{3, 3 + 2}));
        EXPECT_EQ(f.qi->nodes[2].parent, 1);
        EXPECT_EQ(f.qi->exist[3] + f.qi->exist[-3], 2);
        EXPECT_EQ(f.qi->exist[1] + f.qi->exist[-1] + f.qi->exist[2] + f.qi->exist[-2], 0);
        // block entries size the runs but are not listed; the body's node id
        // has a block parent, so its run is empty
        EXPECT_EQ(f.run(1), std::vector<int>{2});
        EXPECT_EQ(f.run(3), std::vector<int>{2});
        EXPECT_TRUE(f.run(3 + 2).empty());
    }
    {
        // a literal twice in one OR node is listed twice; a node id's run
        // holds its AND/OR parent
        flat f("(e 1 (c (d 1 1 -1) (d 1)))", 1);
        EXPECT_EQ(f.run(1), (std::vector<int>{2, 2, 3}));
        EXPECT_EQ(f.run(-1), std::vector<int>{2});
        EXPECT_EQ(f.run(1 + 2), std::vector<int>{1});
        EXPECT_EQ(f.run(1 + 3), std::vector<int>{1});
        EXPECT_EQ(f.list(1), (std::vector<int>{1 + 2, 1 + 3}));
    }
}

// The flattened lists and nodes are those of a recursive flattening, in
// pre-order, on random formulas.
TEST(QbfFlat, PreOrderAsRecursiveFlattening)
{
    for (unsigned seed = 1; seed <= 100; seed++) {
        gen g(seed, 12, 6);
        qmdata *f = g.formula();
        qbfref::solver ref;
        ref.load(f, g.nvars);
        qinfo *qi = new qinfo();
        qi->nvars = g.nvars;
        qi->nnodes = qmdclauses(f);
        qi->nints = qmdlen(f);
        md2qi(f, qi);
        ASSERT_EQ(qi->nnodes, ref.nnodes);
        EXPECT_EQ(std::vector<int>(qi->lists, qi->lists + qi->nints), ref.lists) << seed;
        for (int j = 0; j < qi->nnodes; j++) {
            EXPECT_EQ(qi->nodes[j].parent, ref.nodes[j].parent);
            EXPECT_EQ(qi->nodes[j].count, ref.nodes[j].count);
            EXPECT_EQ(qi->nodes[j].list - qi->lists, ref.nodes[j].list);
        }
        freeqmdata(f);
        freeqinfo(qi);
    }
}

TEST(QbfFlatDeathTest, EntryOutsideTheVariables)
{
    EXPECT_FATAL(solve(Q("(e 1 (d 1 4))"), 3), fatalre("md2qi"));
    EXPECT_FATAL(solve(Q("(e -1 (d 1))"), 3), fatalre("md2qi"));
}

// ---- Levels ---------------------------------------------------------------------

TEST(QbfLevels, OpenReplaceClose)
{
    flat f("(e 1 2 3 4 (c (d 1 2 3) (d -1 3 4) (d 2 -3 4) (d -2 -4 1)))", 4);
    qwdata *w = f.w();
    const std::vector<int> counts0 = w->counts;
    const std::vector<char> marks0 = w->markv;

    EXPECT_EQ(f.decide(-1), -4);
    EXPECT_EQ(w->top, 1);
    EXPECT_EQ(w->dec[0], -1);
    const std::vector<int> level1 = f.trail();
    const std::vector<int> counts1 = w->counts;
    EXPECT_NE(counts1, counts0);

    // a second level, then its decision replaced: same start, one entry
    EXPECT_EQ(f.decide(-2), -1);
    const int start = w->lvstart[2];
    wdbranch1(w, 2);
    EXPECT_EQ(w->lvstart[2], start);
    EXPECT_EQ(w->cur, start + 1);
    EXPECT_EQ(w->trail[start], 2);
    EXPECT_EQ(w->trail[start + 1], 0);
    EXPECT_EQ(w->dec[1], 2);
    EXPECT_EQ(w->counts, counts1);
    EXPECT_EQ(w->mark[-2], 0);
    EXPECT_EQ(qunitp(0, f.qi, start), -1);

    // closing restores trail, counters and marks of the level below
    wdbranch0restore(w);
    EXPECT_EQ(w->top, 1);
    EXPECT_EQ(f.trail(), level1);
    EXPECT_EQ(w->counts, counts1);
    EXPECT_EQ(w->mark[2], 0);
    wdbranch0restore(w);
    EXPECT_EQ(w->top, 0);
    EXPECT_EQ(w->cur, 0);
    EXPECT_EQ(w->counts, counts0);
    EXPECT_EQ(w->markv, marks0);
}

// ---- Propagation ------------------------------------------------------------------

TEST(QbfPropagation, Cases)
{
    struct expectation {
        const char *name;
        const char *formula;
        int nvars;
        std::vector<int> decisions; // one level each, stop node 0
        int result;                 // of the last propagation
        std::vector<std::pair<int, int>> marks;  // id, mark
        std::vector<std::pair<int, int>> counts; // node, counter
    };
    const expectation cases[] = {
        // nodes: 0 e, 1 c, 2 d(1 2 3), 3 d(4 -4)
        {"OR x y z: x, y false queue z", "(e 1 2 3 4 (c (d 1 2 3) (d 4 -4)))", 4, {-1}, -4, {{3, 0}}, {{2, 2}, {1, 2}}},
        {"... and z then decides it true", "(e 1 2 3 4 (c (d 1 2 3) (d 4 -4)))", 4, {-1, -2}, -4,
         {{3, 1}, {-3, 3}, {4 + 2, 1}, {-(4 + 2), 3}}, {{2, 0}, {1, 1}}},
        // an AND of two open entries, one made true: unit, the climb starts
        // without mode and reaches the binding block directly
        // (nodes: 0 e, 1 c, 2 d(3 4), 3 c(1 2))
        {"AND unit literal", "(e 1 2 3 4 (c (d 3 4) (c 1 2)))", 4, {1}, -4, {{2, 1}}, {{3, 0}, {1, 1}}},
        // a block between the unit node and the first node with two open
        // entries: assignable whatever lies above
        {"block below the mode", "(e 1 3 (c (d 3 -3) (d 3 (e 2 (c 1 2)))))", 3, {1}, -4, {{2, 1}}, {}},
        // the first node with two open entries is an OR, then an AND with
        // two open entries above it: not assignable
        {"OR mode stopped by AND", "(e 1 2 3 4 (c (d 3 (c 1 2)) (d 4 -3)))", 4, {1}, -4, {{2, 0}}, {{3, 1}}},
        // a universal unit literal is queued negated: it falsifies its node
        {"universal unit", "(a 1 2 (c (d 1 2) (d -1 2 3) (e 3 (d 3 -3))))", 3, {-1}, -2,
         {{-2, 1}, {2, 3}}, {}},
        // deciding the body of the stop block leaves the block's counter
        {"stop block true", "(e 1 (d 1))", 1, {1}, -1, {}, {{0, 2}}},
        {"stop block false", "(e 1 (c 1))", 1, {-1}, -2, {}, {{0, 2}}},
        // a node decided false also carries the pair 1/3 on its id
        {"node false", "(e 1 2 (d (c 1 2) (d 2 -2)))", 2, {-1}, -4, {{2 + 2, 1}, {-(2 + 2), 3}}, {{2, 0}, {1, 1}}},
        // x | -x becomes true through its last entry, x & -x false
        {"x or not x", "(e 1 2 (c 2 (d 1 -1)))", 2, {1}, -4, {{2 + 2, 1}}, {{2, 0}, {1, 1}}},
        {"x and not x", "(e 1 2 (d 2 (c 1 -1)))", 2, {-1}, -4, {{2 + 2, 1}}, {{2, 0}, {1, 1}}},
        // a repeated entry: the unit node has no open entry left and takes
        // the value of its entries
        {"repeated entry", "(e 1 2 3 (c 3 (d 1 1 2)))", 3, {-2, -1}, -2, {}, {}},
    };
    for (const expectation &e : cases) {
        flat f(e.formula, e.nvars);
        int r = 0;
        for (int lit : e.decisions)
            r = f.decide(lit);
        EXPECT_EQ(r, e.result) << e.name;
        for (auto [id, m] : e.marks)
            EXPECT_EQ(f.w()->mark[id], m) << e.name << " mark of " << id;
        for (auto [j, c] : e.counts)
            EXPECT_EQ(f.w()->counts[j], c) << e.name << " counter of " << j;
    }
}

// The look-ahead counts the counter decrements of its propagation.
TEST(QbfPropagation, LookAheadCount)
{
    flat f("(e 1 2 3 (c (d -1 2 3) (d -1 3) (d 1 2)))", 3);
    wdbranch0(f.w(), 1);
    LUcount = 0;
    // d(-1 2 3) 3 -> 2, d(-1 3) 2 -> 1 (unit: 3 queued), then 3 decides both
    // OR nodes containing it, d(1 2) decides itself: c 3 -> 2 -> 1 -> 0
    EXPECT_EQ(LUqunitp(0, f.qi, f.w()->lvstart[1]), -1);
    EXPECT_EQ(LUcount, 4);
    wdbranch0restore(f.w());
}

// ---- Search ---------------------------------------------------------------------

TEST(QBFapply, Cases)
{
    struct expectation {
        const char *name;
        const char *formula;
        int nvars;
        int result;
        std::vector<int> trace;
    };
    const expectation cases[] = {
        {"exists x. x", "(e 1 (d 1))", 1, 1, {1}},
        {"forall x. x", "(a 1 (d 1))", 1, 0, {-1}},
        {"forall exists", "(a 1 (e 2 (c (d 1 -2) (d -1 2))))", 2, 1, {1, -1}},
        // no live negative occurrence: one branch, positive for 'e'...
        {"pure existential", "(e 1 2 (c (d 1 2) (d 2)))", 2, 1, {1, 2}},
        // ... negative for 'a' (which then queues -2 and falsifies d(1 2))
        {"pure universal", "(a 1 2 (c (d 1 2) (d 2 1)))", 2, 0, {-1}},
        // variable 2 is set by propagation each time block 1 is reached
        {"block passed to its body", "(a 1 (e 2 (c (d -1 2) (d 1 2) (a 3 (d 3 -3)))))", 3, 1, {1, 3, -3, -1, 3, -3}},
        // an AND of a true literal and a block: the block alone is searched
        {"true literal and a block", "(e 1 (c 1 (a 2 (d 2 -2))))", 2, 1, {1, 2, -2}},
        {"empty AND", "(c)", 0, 1, {}},
        {"empty OR", "(d)", 0, 0, {}},
        {"false under a block", "(e 1 (c 1 -1))", 1, 0, {1, -1}},
    };
    for (const expectation &e : cases) {
        std::vector<int> trace;
        EXPECT_EQ(solve(Q(e.formula), e.nvars, &trace), e.result) << e.name;
        EXPECT_EQ(trace, e.trace) << e.name;
    }
}

TEST(QBFapplyDeathTest, FreeVariable)
{
    EXPECT_FATAL(solve(Q("(c 1)"), 1), fatalre("seldc"));
    EXPECT_FATAL(solve(Q("(e 1 (c 1 2))"), 2), fatalre("seldc"));
}

// Six candidates 1..6 of score 1/16 and look-ahead product 4, and 7 of a
// tiny score (long nodes) but product 9: 7 is cut before the look-ahead.
TEST(QbfChoice, SixBestGetTheLookAhead)
{
    std::string m = "(e";
    for (int v = 1; v <= 50; v++)
        m += " " + std::to_string(v);
    m += " (c";
    for (int i = 1; i <= 6; i++)
        m += " (d " + std::to_string(i) + " " + std::to_string(20 + i) + ") (d -" + std::to_string(i) + " " +
             std::to_string(30 + i) + ")";
    std::string fill;
    for (int v = 41; v <= 50; v++)
        fill += " " + std::to_string(v);
    for (int k = 0; k < 3; k++)
        m += " (d 7" + fill + ") (d -7" + fill + ")";
    m += "))";
    flat f(m, 50);
    const int b = sel_ev1(0, f.qi);
    EXPECT_EQ(gSELflag, 0);
    EXPECT_GE(b, 1);
    EXPECT_LE(b, 6);
    const int all[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(lookuplist(0, f.qi, all, 7), 7);
    EXPECT_EQ(f.w()->top, 0);
}

// Equal look-ahead products keep the earlier candidate.
TEST(QbfChoice, TiesKeepTheEarlier)
{
    flat f("(e 1 2 3 4 (c (d 1 2 3) (d -1 -2 4) (d 3 4) (d -3 -4)))", 4);
    const int ab[] = {1, 2}, ba[] = {2, 1};
    EXPECT_EQ(lookuplist(0, f.qi, ab, 2), 1);
    EXPECT_EQ(lookuplist(0, f.qi, ba, 2), 2);
}

// ---- Answers and choices on random formulas -------------------------------------

TEST(QBFapply, AgreesWithBruteForce)
{
    int answers[2] = {0, 0};
    auto check = [&](qmdata *f, int nvars, const std::string &what) {
        const bool expected = evaluate(f, nvars);
        answers[expected]++;
        const std::string text = S(f);
        EXPECT_EQ(solve(f, nvars), expected ? 1 : 0) << what << " " << text;
    };
    for (unsigned seed = 1; seed <= 300; seed++) {
        gen g(seed, 10, 6);
        qmdata *f = g.formula();
        check(f, g.nvars, "nested " + std::to_string(seed));
    }
    for (unsigned seed = 1; seed <= 100; seed++)
        check(prenex(seed, 10, 10, 1 + seed % 4, 3), 10, "prenex " + std::to_string(seed));
    EXPECT_GT(answers[0], 100);
    EXPECT_GT(answers[1], 100);
}

// The solver makes the same decisions, in the same order, as the step-by-step
// version, on nested formulas with blocks of up to 10 variables (look-ahead
// cuts included) and on prenex ones.
TEST(QBFapply, ChoicesAsStepByStep)
{
    auto check = [](qmdata *f, qmdata *copy, int nvars, const std::string &what) {
        qbfref::solver ref;
        const int expected = ref.solve(copy, nvars);
        freeqmdata(copy);
        std::vector<int> trace;
        EXPECT_EQ(solve(f, nvars, &trace), expected) << what;
        EXPECT_EQ(trace, ref.trace) << what;
    };
    for (unsigned seed = 1; seed <= 200; seed++) {
        gen g(seed, 18, 5, 10, 6), h(seed, 18, 5, 10, 6);
        qmdata *f = g.formula();
        check(f, h.formula(), g.nvars, "nested " + std::to_string(seed));
    }
    for (unsigned seed = 1; seed <= 100; seed++)
        check(prenex(seed, 16, 24, 1 + seed % 3, 4), prenex(seed, 16, 24, 1 + seed % 3, 4), 16,
              "prenex " + std::to_string(seed));
}

// Deep formulas: 40000 AND/OR nodes searched one inside the other, each
// beside a block, and 30000 nested blocks; the search keeps its own stack.
TEST(QBFapply, DeepFormulas)
{
    const int n = 20000;
    // c(e x. x | -x, d(a y. y & -y, c(...))) ... ending in an empty AND
    qmdata *f = nullptr, **hole = &f;
    int v = 0;
    for (int i = 0; i < n; i++) {
        v++;
        qmdata *c = node('c', {}, {node('e', {v}, {node('d', {v, -v})})});
        *hole = c;
        v++;
        qmdata *d = node('d', {}, {node('a', {v}, {node('c', {v, -v})})});
        c->next = qmdcell(d);
        d->next = qmdcell(nullptr);
        hole = &d->next->child;
    }
    *hole = node('c', {});
    EXPECT_EQ(solve(f, v), 1);

    const int m = 30000;
    qmdata *g = node('d', {m, -m}), *top = g;
    for (int k = m; k >= 1; k--)
        top = node(k % 2 ? 'e' : 'a', {k}, {top});
    std::vector<int> trace;
    EXPECT_EQ(solve(top, m, &trace), 1);
    EXPECT_EQ(static_cast<int>(trace.size()), m + 1);
}

// With the run's time limit passed, the search gives up (-1, no answer)
// after its first CLOCKSTEPS steps; without a limit the same formula is
// decided.
TEST(QBFapply, TimeLimitGivesUp)
{
    // for all x1..x12 there exist y1..y12: each y the opposite of its x; the
    // universal block is searched in all its 4096 assignments.
    auto formula = [] {
        std::vector<qmdata *> pairs;
        std::vector<int> xs, ys;
        for (int i = 1; i <= 12; i++) {
            xs.push_back(i);
            ys.push_back(12 + i);
            pairs.push_back(node('d', {i, 12 + i}));
            pairs.push_back(node('d', {-i, -12 - i}));
        }
        return node('a', xs, {node('e', ys, {node('c', {}, pairs)})});
    };
    PAR_tm = 1;
    t0 = std::time(nullptr) - 100;
    std::vector<int> trace;
    EXPECT_EQ(solve(formula(), 24, &trace), -1);
    EXPECT_LT(trace.size(), 4096u);
    PAR_tm = 0;
    EXPECT_EQ(solve(formula(), 24), 1);
}

} // namespace

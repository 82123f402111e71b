// Clause sets: construction and its limits, the DIMACS text, duplicate and
// complement removal (against the pair scan written out step by step), clause
// cleaning, and the trace and model files of the internal solver.
#include "solvers/q0cnf.h"
#include "fataltest.h"
#include "filetest.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies the whole flat literal array, every clause's closing 0 included, so a model's contents
// can be compared in one expectation.
std::vector<int> litsof(const cnfmodel *m) { return std::vector<int>(m->lits, m->lits + m->nints); }

// The pair scan of the cleaning rule, one restart per duplicate.
int pairscan(std::vector<int> &a, int n)
{
    // An empty clause has nothing to remove and counts 0.
    if (n < 1)
        return 0;
    // Each duplicate moves the last literal into its slot, zeroes the last slot and rescans one
    // shorter, adding 1. A complement returns the current length, so a tautology yields the
    // original n whatever was removed first. For example, {1,1,-1} becomes {-1,1,0} and then meets
    // 1 against -1 at length 2, giving 1+2=3.
    for (int i = 0; i < n - 1; i++)
        for (int j = i + 1; j < n; j++) {
            if (a[j] == a[i]) {
                a[i] = a[n - 1];
                a[n - 1] = 0;
                return 1 + pairscan(a, n - 1);
            }
            if (a[j] == -a[i])
                return n;
        }
    return 0;
}

} // namespace

// The clause count is the number of 0 terminators, so {-5,0,0} holds two clauses, the second
// empty. Appending keeps the larger variable count (5) and adds clauses and literals onto the
// first model.
TEST(Cnfmodel, NewCountsClausesAndAppends)
{
    cnfmodel *m = cnfmodelnew(3, {1, -2, 0, 3, 0});
    EXPECT_EQ(m->nvars, 3);
    EXPECT_EQ(m->nclauses, 2);
    EXPECT_EQ(m->nints, 5);
    cnfmodel *p = cnfmodelnew(5, {-5, 0, 0});
    cnfmodelappend(m, p);
    EXPECT_EQ(m->nvars, 5);
    EXPECT_EQ(m->nclauses, 4);
    EXPECT_EQ(litsof(m), (std::vector<int>{1, -2, 0, 3, 0, -5, 0, 0}));
    cnfmodelfree(p);
    cnfmodelfree(m);

    cnfmodel *e = cnfmodelnew(0, {});
    EXPECT_EQ(e->nclauses, 0);
    EXPECT_EQ(e->lits, nullptr);
    cnfmodelfree(e);
}

TEST(CnfmodelDeathTest, NumbersOutsideTheRecordStop)
{
    // A variable count must fit 0..INT_MAX, every literal's magnitude must be at most that count
    // (INT_MIN has none), and the list must end in 0.
    EXPECT_FATAL(cnfmodelnew(static_cast<long long>(INT_MAX) + 1, {1, 0}), fatalre("cnfmodel range"));
    EXPECT_FATAL(cnfmodelnew(-1, {}), fatalre("cnfmodel range"));
    EXPECT_FATAL(cnfmodelnew(2, {1, 3, 0}), fatalre("cnfmodel literal"));
    EXPECT_FATAL(cnfmodelnew(2, {1, INT_MIN, 0}), fatalre("cnfmodel literal"));
    EXPECT_FATAL(cnfmodelnew(2, {1, 2}), fatalre("cnfmodel literal"));
    // Fields in order: variables, clauses, ints, literal pointer. Adding one's counts to INT_MAX
    // must pass the limit and stop.
    cnfmodel big{1, INT_MAX, INT_MAX, nullptr};
    cnfmodel one{1, 1, 2, nullptr};
    EXPECT_FATAL(cnfmodelappend(&big, &one), fatalre("cnfmodel range"));
}

TEST(Cnfmodel, DimacsText)
{
    struct {
        int nvars;
        std::vector<int> ints;
        const char *text;
    } cases[] = {
        {3, {1, -2, 0, 3, 0}, "p cnf 3 2\n 1  -2  0\n 3  0\n"},
        {4, {}, "p cnf 4 0\n"},
        {2, {0, -2147483647, 0}, "p cnf 2 2\n 0\n -2147483647  0\n"}, // an empty clause stays a line
    };
    for (auto &c : cases) {
        // The model borrows the case's vector, and its clause count is tallied from the
        // terminators below.
        cnfmodel m{c.nvars, 0, static_cast<int>(c.ints.size()), c.ints.data()};
        for (int x : c.ints)
            m.nclauses += x == 0;
        EXPECT_EQ(filetest::dumped([&](FILE *f) { cnfmodelwrite(&m, f); }), c.text);
    }
    // A negative literal count writes the header alone.
    cnfmodel negative{1, 0, -1, nullptr};
    EXPECT_EQ(filetest::dumped([&](FILE *f) { cnfmodelwrite(&negative, f); }), "p cnf 1 0\n");
}

TEST(Cnfmodel, RemoveRedundant)
{
    struct {
        std::vector<int> in;
        int result;
        std::vector<int> out; // the clause after the call, when no tautology
    } cases[] = {
        {{3, 5, 3, 7}, 1, {7, 5, 3, 0}},
        {{4, 4}, 1, {4, 0}},
        {{2, -2, 5}, 3, {}},
        {{1, 1, -1}, 3, {}},
        {{6, 6, 6, 6}, 3, {6, 0, 0, 0}},
        {{1, 2, 3}, 0, {1, 2, 3}},
        {{}, 0, {}},
    };
    // A tautology case leaves its array unchecked, since what stays behind is not specified. The
    // empty input must just return 0.
    for (auto &c : cases) {
        std::vector<int> a = c.in;
        EXPECT_EQ(remove_red(a.data(), static_cast<int>(a.size())), c.result);
        if (!c.out.empty()) {
            EXPECT_EQ(a, c.out);
        }
    }

    // remove_red2 on 0-terminated lists: 1 for a clean non-empty result.
    struct {
        std::vector<int> in;
        int result;
        std::vector<int> out;
    } lists[] = {
        {{0}, 0, {0}},
        {{2, 2, 0}, 1, {2, 0, 0}},
        {{5, -5, 0}, 0, {}},
        {{1, 1, -1, 0}, 0, {}},
        {{3, -4, 0}, 1, {3, -4, 0}},
    };
    // Here a duplicate is dropped and the list is padded with 0. An empty clause or a tautology
    // returns 0.
    for (auto &c : lists) {
        std::vector<int> a = c.in;
        EXPECT_EQ(remove_red2(a.data()), c.result);
        if (!c.out.empty()) {
            EXPECT_EQ(a, c.out);
        }
    }
}

// Clauses short and long (the long ones take the counting path) against the
// pair scan: the same count and, without a tautology, the same clause.
TEST(Cnfmodel, RemoveRedundantMatchesPairScan)
{
    // A fixed seed keeps every round repeatable.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; round++) {
        int n = static_cast<int>(rng() % 60);
        // Odd rounds draw from 8 variables, so repeats and complements are frequent. Even rounds
        // draw from up to 200, which leaves most clauses clean.
        int vars = 1 + static_cast<int>(rng() % (round % 2 ? 8 : 200));
        // With no negation there can be no tautology, only duplicates.
        bool onesign = rng() % 2;
        std::vector<int> a(n);
        for (int &x : a) {
            x = 1 + static_cast<int>(rng() % vars);
            if (!onesign && rng() % 3 == 0)
                x = -x;
        }
        std::vector<int> want = a, got = a;
        int r = pairscan(want, n);
        ASSERT_EQ(remove_red(got.data(), n), r) << "round " << round;
        // At most n-1 duplicates can go, so r equals n only for a tautology or an empty clause.
        // Both compare arrays except the tautology.
        if (r < n || n == 0) {
            ASSERT_EQ(got, want) << "round " << round;
        }
    }
}

TEST(Cnfmodel, CleaningKeepsOrderAndEmptyClauses)
{
    // {1,2,1} becomes {1,2}, {2,-2,5} and {1,1,-1} vanish as tautologies, {4,4} becomes {4}, and
    // the empty clause is kept in place. That leaves 5 clauses in 11 ints.
    cnfmodel *m = cnfmodelnew(7, {1, 2, 1, 0, 2, -2, 5, 0, 3, 0, 0, 4, 4, 0, 1, 1, -1, 0, -7, 6, 0});
    CNFmodelclean(m);
    EXPECT_EQ(litsof(m), (std::vector<int>{1, 2, 0, 3, 0, 0, 4, 0, -7, 6, 0}));
    EXPECT_EQ(m->nclauses, 5);
    EXPECT_EQ(m->nints, 11);
    cnfmodelfree(m);

    // When every clause is a tautology, the model is left with nothing.
    cnfmodel *t = cnfmodelnew(2, {1, -1, 0, 2, -2, 2, 0});
    CNFmodelclean(t);
    EXPECT_EQ(t->nclauses, 0);
    EXPECT_EQ(t->nints, 0);
    cnfmodelfree(t);
}

TEST(Cnfmodel, TraceAndModelFiles)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    // The start writes an "NN" header with the count and a 0. A later start replaces the file
    // rather than appending.
    satlogstart(12);
    std::vector<int> ten{1, -2, 3, 4, 5, 6, 7, 8, 9, 10, 0};
    std::vector<int> eleven{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11, 0};
    std::vector<int> none{0};
    writelog("IL", ten.data());
    writelog("IL", eleven.data());
    writelog("XY", none.data());
    // Each entry is its tag line, then the literals with a line break after every tenth, then the
    // closing 0.
    EXPECT_EQ(dir.read("logsat.tmp"), "NN\n12 0\n"
                                      "IL\n1 -2 3 4 5 6 7 8 9 10 \n0\n"
                                      "IL\n1 2 3 4 5 6 7 8 9 10 \n-11 0\n"
                                      "XY\n0\n");
    satlogstart(3);
    EXPECT_EQ(dir.read("logsat.tmp"), "NN\n3 0\n");

    unsigned char val[7] = {3, 1, 3, 1, 1, 3, 1}; // literals -3..3: 1 and 3 true
    // The pointer is centred so literal i reads val[i]. Entries 1..3 hold 1, 3, 1, which print as
    // 1 -2 3.
    writesatcex(val + 3, 3);
    EXPECT_EQ(dir.read("logsat.cex"), "SAT\n1 -2 3 0\n");
}

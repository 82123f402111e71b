// Quantification, emptiness, cubes and next-state equations: validity and
// emptiness against truth tables, eliminations against truth tables and
// against the plain elimination steps, cubes and their value arrays, and the
// equation tables with their log lines.
#include "symbolic/tbdop.h"

#include "tbdtruth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace tbdtest;

namespace {

const tbd T = TBDtau;
const tbd F = TBDomg;

struct QuantTest : storetest {};

// Every node reachable from x has mark 0.
bool marksatrest(tbd x)
{
    if (TBDisterm(x))
        return true;
    const tbdnode n = TBDnd(x);
    return n.mark == 0 && marksatrest(n.c0) && marksatrest(n.c1) && marksatrest(n.c2);
}

int maxvar(const table &t)
{
    // The highest label the function depends on is a lower bound of the
    // diagram's highest label; the diagrams here are built without dead labels.
    for (int v = NV; v >= 1; v--)
        if (restricted(t, v) != restricted(t, -v))
            return v;
    return 0;
}

TEST_F(QuantTest, EliminationsAgreeWithTruthTables)
{
    std::mt19937 rng(7001);
    auto diagrams = randomdiagrams(rng, 1500);
    for (size_t i = 0; i < diagrams.size(); i++) {
        auto [x, t] = diagrams[i];
        SCOPED_TRACE("diagram " + std::to_string(i));

        EXPECT_EQ(TBDiterativeabs(x), t.all() ? T : F);
        EXPECT_EQ(TBDmp(x), t.none() ? 1 : 0);
        EXPECT_EQ(TBDmp(TBDcn(x, TBDng(x))), 1);
        EXPECT_EQ(TBDiterativeabs(TBDds(x, TBDng(x))), T);

        int l = 1 + (int)(rng() % NV);
        EXPECT_EQ(truth(TBDxb(l, x)), existsl(t, l));

        for (int k = 0; k < 2; k++) {
            table expect = t;
            for (int v = 1; v <= NV; v++)
                if ((v & 1) != k)
                    expect = foralll(expect, v);
            tbd r = TBDiterativeabseven(x, k);
            EXPECT_EQ(truth(r), expect);
            EXPECT_EQ(r, refabseven(x, k)) << "k " << k;
        }

        int m = TBDmaxlabel(x);
        TBDmmnodeclear(x, 22);
        EXPECT_GE(m, maxvar(t));
        EXPECT_LE(m, NV);
        EXPECT_TRUE(marksatrest(x));
        if (HasFailure())
            return;
    }
    EXPECT_EQ(TBDiterativeabs(T), T);
    EXPECT_EQ(TBDiterativeabs(F), F);
    EXPECT_EQ(TBDmp(F), 1);
    EXPECT_EQ(TBDmp(T), 0);
    EXPECT_EQ(TBDiterativeabseven(T, 0), T);
    EXPECT_EQ(TBDiterativeabseven(F, 1), F);
}

// Labels fixed by a cube: +l true, -l false, in chain order; F when x is not
// a chain of literal nodes ending in T.
bool cubelits(tbd x, std::vector<int> &lits)
{
    while (x != T) {
        if (x == F)
            return false;
        const tbdnode n = TBDnd(x);
        if (n.label <= 0)
            return false;
        if (n.c0 == F && n.c1 == T)
            lits.push_back(n.label);
        else if (n.c0 == T && n.c1 == F)
            lits.push_back(-n.label);
        else
            return false;
        if (lits.size() > 1) {
            int a = lits[lits.size() - 2], b = lits.back();
            if ((a < 0 ? -a : a) >= (b < 0 ? -b : b))
                return false;
        }
        x = n.c2;
    }
    return true;
}

TEST_F(QuantTest, OneCubeIsTheSmallestAssignmentWithFreeLabels)
{
    std::mt19937 rng(7002);
    for (auto [x, t] : randomdiagrams(rng, 800)) {
        tbd c = TBDone(x);
        if (t.none()) {
            EXPECT_TRUE(truth(c).none());
            continue;
        }
        std::vector<int> lits;
        ASSERT_TRUE(cubelits(c, lits));
        table ct = truth(c);
        EXPECT_EQ(ct & ~t, table()) << "the cube lies in the set";
        // Free labels read as false give the smallest member of the set when
        // label 1 is the most significant digit and false comes first.
        int chosen = 0;
        for (int l : lits)
            if (l > 0)
                chosen |= 1 << (l - 1);
        int smallest = -1;
        for (int rank = 0; rank < (1 << NV) && smallest < 0; rank++) {
            int a = 0;
            for (int v = 1; v <= NV; v++)
                if (rank >> (NV - v) & 1)
                    a |= 1 << (v - 1);
            if (t[a])
                smallest = a;
        }
        EXPECT_EQ(chosen, smallest);
    }
}

std::vector<int> values(tbd x, int n)
{
    int *a = TBDwriteOne(x, n);
    std::vector<int> v(a, a + (n < 0 ? 0 : n) + 1);
    delete[] a;
    return v;
}

TEST_F(QuantTest, CubesAndValueArrays)
{
    tbd a3 = TBDap(3), n3 = TBDap(-3), a5 = TBDap(5);
    tbd set = TBDcn(n3, a5);
    tbd cube = TBDone(set);
    EXPECT_EQ(cube, TBDnewnode(3, T, F, TBDnewnode(5, F, T, T)));
    EXPECT_EQ(TBDone(T), T);
    EXPECT_EQ(TBDone(F), F);
    EXPECT_EQ(TBDone(TBDcn(a3, n3)), F) << "an empty set gives an empty cube";

    struct Case {
        tbd x;
        int n;
        std::vector<int> want;
    } cases[] = {
        {T, 3, {1, 1, 1, 0}},
        {cube, 3, {1, -1, 1, 0}},
        {cube, 2, {1, -1, 0}},
        {TBDone(TBDcn(TBDap(1), TBDap(-5))), 3, {1, 1, -1, 0}},
        {cube, 0, {0}},
        {cube, -2, {0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(values(c.x, c.n), c.want);
}

TEST_F(QuantTest, MalformedCubesAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tbd a1 = TBDap(1), a3 = TBDap(3), a5 = TBDap(5);
    tbd negative = TBDng(TBDcn(a1, a3));
    ASSERT_LT(TBDnd(negative).label, 0);
    tbd notliteral = TBDnewnode(1, a5, a3, T);
    EXPECT_EXIT(TBDwriteOne(F, 2), ::testing::ExitedWithCode(0), "TBDwriteOne isomg error");
    EXPECT_EXIT(TBDwriteOne(TBDcn(TBDap(-1), TBDcn(a3, TBDap(-3))), 3), ::testing::ExitedWithCode(0),
                "TBDwriteOne isomg error");
    EXPECT_EXIT(TBDwriteOne(TBDap(2), 2), ::testing::ExitedWithCode(0), "TBDwriteOne isneg error");
    EXPECT_EXIT(TBDwriteOne(negative, 2), ::testing::ExitedWithCode(0), "TBDwriteOne isneg error");
    EXPECT_EXIT(TBDwriteOne(notliteral, 2), ::testing::ExitedWithCode(0), "TBDwriteOne error");
}

// The information log is redirected to a scratch stream for each test.
struct LogTest : QuantTest {
    FILE *saved = nullptr;
    void SetUp() override
    {
        QuantTest::SetUp();
        saved = logtbd;
        logtbd = std::tmpfile();
        ASSERT_NE(logtbd, nullptr);
    }
    void TearDown() override
    {
        std::fclose(logtbd);
        logtbd = saved;
    }
    // The lines written since the last call.
    std::string take()
    {
        std::fflush(logtbd);
        std::rewind(logtbd);
        std::string s;
        for (int c; (c = std::fgetc(logtbd)) != EOF;)
            s += (char)c;
        std::fclose(logtbd);
        logtbd = std::tmpfile();
        return s;
    }
};

tbd iff(tbd a, tbd b) { return TBDcn(TBDds(TBDng(a), b), TBDds(a, TBDng(b))); }
tbd L(int l) { return TBDap(l); }

TEST_F(LogTest, EquationTables)
{
    // Two variables, odd labels the next bits (1, 3), even labels the current
    // ones (2, 4).
    const std::string tsa = "INFO: TSTisassign failed - return 0\n";
    const std::string tse = "INFO: TSTiseq failed - i==0\n";
    struct Case {
        const char *what;
        tbd R;
        bool table;
        std::string log;
    } cases[] = {
        {"swap", TBDcn(iff(L(1), L(4)), iff(L(3), L(2))), true, ""},
        {"constant and copy", TBDcn(L(-1), iff(L(3), L(2))), true, ""},
        {"some state has no successor", TBDcn(iff(L(1), L(2)), TBDcn(iff(L(3), L(4)), TBDng(TBDcn(L(2), L(4))))),
         false, tsa},
        {"a free bit", iff(L(1), L(2)), false, ""},
        {"a free range (x := * below 3)", TBDng(TBDcn(L(1), L(3))), false, tse},
        {"two free bits tied together", iff(L(1), L(3)), false, tse},
        {"a bit free in some states", TBDcn(TBDds(TBDng(L(4)), L(1)), iff(L(3), L(4))), false, tse},
        {"a choice between assignments", TBDds(TBDcn(L(1), L(3)), TBDcn(L(-1), L(-3))), false, tse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tbd *eqs = TBDgeq(c.R, 2);
        EXPECT_EQ(eqs != nullptr, c.table);
        EXPECT_EQ(take(), c.log);
    }

    // Next bit 1 copies current bit 2, next bit 3 is the negation of current
    // bit 4 or'ed with current bit 2.
    tbd R = TBDcn(iff(L(1), L(4)), iff(L(3), TBDds(L(-2), L(4))));
    tbd *eqs = TBDgeq(R, 2);
    ASSERT_NE(eqs, nullptr);
    EXPECT_EQ(eqs[0], R);
    EXPECT_EQ(truth(eqs[1]), truth(L(4)));
    EXPECT_EQ(truth(eqs[-1]), truth(L(-4)));
    EXPECT_EQ(truth(eqs[3]), truth(TBDds(L(-2), L(4))));
    EXPECT_EQ(truth(eqs[-3]), truth(TBDcn(L(2), L(-4))));
    for (int l : {1, -1, 3, -3}) {
        EXPECT_GE(TBDmmkept(eqs[l]), 1) << l;
        EXPECT_EQ(TBDpos(eqs[l]), eqs[l]) << "complement-free " << l;
    }
    EXPECT_EQ(eqs[2], TBDnone);
    EXPECT_EQ(eqs[-4], TBDnone);
    EXPECT_EQ(take(), "");

    // A copied bit gives the very literal nodes.
    tbd *id = TBDgeq(TBDcn(iff(L(1), L(2)), iff(L(3), L(4))), 2);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id[1], TBDap(2));
    EXPECT_EQ(id[-1], TBDap(-2));
    EXPECT_EQ(id[3], TBDap(4));
    EXPECT_EQ(id[-3], TBDap(-4));
}

TEST_F(LogTest, EquivalenceChecks)
{
    tbd a = TBDds(L(2), L(4));
    tbd b = TBDng(TBDcn(L(-4), L(-2)));
    EXPECT_EQ(TSTiseq(a, b), 1);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(TSTiseq(T, F), 0);
    EXPECT_EQ(take(), "") << "a bit free everywhere is not logged";
    EXPECT_EQ(TSTiseq(a, L(2)), 0);
    EXPECT_EQ(TSTiseq(L(2), a), 0);
    EXPECT_EQ(take(), "INFO: TSTiseq failed - i==0\nINFO: TSTiseq failed - i==0\n");
}

} // namespace

// Diagram construction and Boolean operations: a truth-table oracle over random
// diagrams, the normal forms the constructor must produce, and exact result
// shapes of small operations.
#include "symbolic/tbdop.h"

#include "tbdtruth.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tbdtest;

namespace {

const tbd T = TBDtau;
const tbd F = TBDomg;

struct OpTest : storetest {};

// Structural invariants every diagram keeps: children present, labels growing
// strictly along edges, no node with both branches true or a false common part.
// With `positive`, also no negative label.
void checkshape(tbd x, bool positive)
{
    if (TBDisterm(x))
        return;
    const tbdnode n = TBDnd(x);
    int v = n.label < 0 ? -n.label : n.label;
    ASSERT_GE(v, 1);
    ASSERT_LE(v, NV);
    if (positive) {
        ASSERT_GT(n.label, 0);
    }
    ASSERT_FALSE(n.c0 == T && n.c1 == T);
    ASSERT_NE(n.c2, F);
    for (tbd c : {n.c0, n.c1, n.c2}) {
        ASSERT_NE(c, TBDnone);
        if (!TBDisterm(c)) {
            int w = TBDnd(c).label;
            ASSERT_GT(w < 0 ? -w : w, v);
        }
        checkshape(c, positive);
    }
}

// Text form of a diagram's structure: T, F or (label c0 c1 c2).
std::string shape(tbd x)
{
    if (x == T)
        return "T";
    if (x == F)
        return "F";
    const tbdnode n = TBDnd(x);
    return "(" + std::to_string(n.label) + " " + shape(n.c0) + " " + shape(n.c1) + " " + shape(n.c2) + ")";
}

TEST_F(OpTest, RandomDiagramsAgreeWithTruthTables)
{
    std::mt19937 rng(20240607);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto randlit = [&]() { int v = 1 + pick(NV); return pick(2) ? v : -v; };

    std::vector<tbd> pool = {T, F};
    std::vector<table> truths = {truth(T), truth(F)};
    for (int v = 1; v <= NV; v++)
        for (int l : {v, -v}) {
            tbd x = TBDap(l);
            pool.push_back(x);
            truths.push_back(l > 0 ? litmask(v) : ~litmask(v));
        }

    for (int step = 0; step < 6000; step++) {
        int i = pick((int)pool.size()), j = pick((int)pool.size());
        tbd x = pool[i], y = pool[j];
        tbd r;
        table expect;
        bool positive = false;
        switch (pick(7)) {
        case 0:
            r = TBDng(x);
            expect = ~truths[i];
            break;
        case 1:
        case 2:
            r = TBDcn(x, y);
            expect = truths[i] & truths[j];
            break;
        case 3:
            r = TBDds(x, y);
            expect = truths[i] | truths[j];
            break;
        case 4: {
            int l = randlit();
            r = TBDrestrict(x, l);
            expect = restricted(truths[i], l);
            break;
        }
        case 5:
            // Exclusive or: grows diagrams that conjunction and disjunction
            // alone would drive towards the constants.
            r = TBDds(TBDcn(x, TBDng(y)), TBDcn(TBDng(x), y));
            expect = truths[i] ^ truths[j];
            break;
        default:
            r = TBDpos(x);
            expect = truths[i];
            positive = true;
            break;
        }
        ASSERT_EQ(truth(r), expect) << "step " << step;
        checkshape(r, positive);
        if (HasFatalFailure())
            FAIL() << "malformed result at step " << step << ": " << shape(r);
        // Keep the pool at a size where diagrams over 8 variables stay varied;
        // constants are not worth keeping.
        if (expect.none() || expect.all())
            continue;
        if (pool.size() < 64) {
            pool.push_back(r);
            truths.push_back(expect);
        } else {
            int k = 18 + pick((int)pool.size() - 18);
            pool[k] = r;
            truths[k] = expect;
        }
    }
}

TEST_F(OpTest, ConstructorNormalForms)
{
    tbd a2 = TBDap(2), a3 = TBDap(3), n3 = TBDap(-3);
    tbd x = TBDcn(TBDap(-4), TBDds(TBDap(5), TBDap(6))); // a non-terminal over 4..6

    // Literals and their negation.
    EXPECT_EQ(shape(a3), "(3 F T T)");
    EXPECT_EQ(shape(n3), "(3 T F T)");
    EXPECT_EQ(TBDng(a3), n3);
    EXPECT_EQ(TBDng(n3), a3);
    EXPECT_EQ(TBDngpos(a3), n3);

    struct Case {
        const char *what;
        tbd got, want;
    } cases[] = {
        {"rule 1, positive", TBDnewnode(2, F, F, x), F},
        {"rule 1, negative", TBDnewnode(-2, F, F, x), T},
        {"rule 2, positive", TBDnewnode(2, a3, x, F), F},
        {"rule 2, negative", TBDnewnode(-2, a3, x, F), T},
        {"rule 3, positive", TBDnewnode(2, T, T, x), x},
        {"rule 3, negative of T", TBDnewnode(-2, T, T, T), F},
        {"rule 3, negative", TBDnewnode(-2, T, T, x), TBDng(x)},
        {"rule 4, positive", TBDnewnode(2, x, x, T), x},
        {"rule 4, negative", TBDnewnode(-2, x, x, T), TBDng(x)},
        {"rule 5", TBDnewnode(2, a3, F, T), TBDnewnode(2, T, F, a3)},
        {"rule 6", TBDnewnode(2, F, a3, T), TBDnewnode(2, F, T, a3)},
        {"rule 7", TBDnewnode(2, a3, x, x), TBDnewnode(2, a3, T, x)},
        {"rule 8", TBDnewnode(2, x, a3, x), TBDnewnode(2, T, a3, x)},
        {"rule 9", TBDnewnode(-2, T, a3, T), TBDnewnode(2, F, T, n3)},
        {"rule 10", TBDnewnode(-2, a3, T, T), TBDnewnode(2, T, F, n3)},
        {"negated literal", TBDng(a2), TBDap(-2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape(c.got), shape(c.want)) << c.what;
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // Chain forms of cubes; a negated literal never carries a negative label.
    EXPECT_EQ(shape(TBDnewnode(2, F, T, n3)), "(2 F T (3 T F T))");
    EXPECT_EQ(shape(TBDnewnode(2, T, F, a3)), "(2 T F (3 F T T))");
    EXPECT_GT(TBDnd(TBDng(a3)).label, 0);
}

TEST_F(OpTest, ExactShapesOfSmallOperations)
{
    tbd a1 = TBDap(1), a2 = TBDap(2), a3 = TBDap(3);
    tbd or12 = TBDds(a1, a2);
    struct Case {
        const char *what;
        tbd got;
        const char *want;
    } cases[] = {
        {"cube 1 & 2", TBDcn(a1, a2), "(1 F T (2 F T T))"},
        {"cube 2 & 1", TBDcn(a2, a1), "(1 F T (2 F T T))"},
        {"1 | 2", or12, "(-1 T F (2 T F T))"},
        {"(1 | 2) & 1, same variable", TBDcn(or12, a1), "(1 F T T)"},
        {"(1 | 2) & 3, negative smaller", TBDcn(or12, a3), "(-1 T (3 T F T) (-2 F T (3 F T T)))"},
        {"3 & (1 | 2), negative smaller", TBDcn(a3, or12), "(-1 T (3 T F T) (-2 F T (3 F T T)))"},
        {"pos(1 | 2)", TBDpos(or12), "(1 (2 F T T) T T)"},
        {"restrict(1 | 2, -1)", TBDrestrict(or12, -1), "(2 F T T)"},
        {"restrict(1 | 2, 1)", TBDrestrict(or12, 1), "T"},
        {"restrict(1 | 2, -2)", TBDrestrict(or12, -2), "(1 F T T)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape(c.got), c.want) << c.what;
}

TEST_F(OpTest, IdentitiesAndShortcuts)
{
    tbd x = TBDds(TBDcn(TBDap(1), TBDap(-3)), TBDcn(TBDap(2), TBDap(4)));
    tbd a = TBDap(3);

    uint64_t before = TBDmminfo().cacheentries;
    EXPECT_EQ(TBDcn(x, x), x);
    EXPECT_EQ(TBDcn(x, T), x);
    EXPECT_EQ(TBDcn(T, x), x);
    EXPECT_EQ(TBDcn(x, F), F);
    EXPECT_EQ(TBDcn(F, x), F);
    EXPECT_EQ(TBDds(x, T), T);
    EXPECT_EQ(TBDds(T, x), T);
    EXPECT_EQ(TBDmminfo().cacheentries, before) << "shortcuts make no cache entries";
    EXPECT_EQ(truth(TBDds(x, F)), truth(x));

    // x & !x is empty without having to be the node F.
    EXPECT_TRUE(truth(TBDcn(x, TBDng(x))).none());

    // Cofactors by a variable above the top return x itself without a cache
    // entry; by a variable below that x does not use, the very same x again.
    tbd y = TBDcn(TBDap(5), TBDap(7));
    before = TBDmminfo().cacheentries;
    EXPECT_EQ(TBDrestrict(y, 2), y);
    EXPECT_EQ(TBDrestrict(y, -4), y);
    EXPECT_EQ(TBDmminfo().cacheentries, before);
    EXPECT_EQ(TBDrestrict(y, 6), y);
    EXPECT_EQ(TBDrestrict(y, -6), y);
    EXPECT_EQ(TBDrestrict(T, 1), T);
    EXPECT_EQ(TBDrestrict(F, -1), F);

    // Complement-free form of literals and terminals.
    EXPECT_EQ(TBDpos(a), a);
    EXPECT_EQ(TBDpos(TBDap(-3)), TBDap(-3));
    EXPECT_EQ(TBDpos(T), T);
    EXPECT_EQ(TBDpos(F), F);

    // Terminals under negation.
    EXPECT_EQ(TBDng(T), F);
    EXPECT_EQ(TBDng(F), T);
}

TEST_F(OpTest, CaseCodes)
{
    struct Case {
        int a, b, code;
    } cases[] = {
        {-3, -3, 0}, {-3, 3, 1}, {3, -3, 2}, {3, 3, 3},
        {-2, 5, 4}, {-2, -5, 4}, {2, -5, 5}, {2, 5, 5},
        {5, -2, 6}, {-5, -2, 6}, {-5, 2, 7}, {5, 2, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBDcase(c.a, c.b), c.code) << c.a << " " << c.b;
}

TEST_F(OpTest, CachedResultsAreKeptPerOperandOrderAndOperation)
{
    tbd x = TBDds(TBDap(1), TBDcn(TBDap(2), TBDap(-5)));
    tbd y = TBDds(TBDap(-2), TBDap(3));
    tbd xy = TBDcn(x, y);
    std::string sxy = shape(xy), sx1 = shape(TBDrestrict(x, 1)), spos = shape(TBDpos(x));

    // Both orders are entries of their own, each a hit the second time.
    EXPECT_EQ(TBDmmgetc(TBDOPcn, x, y), xy);
    EXPECT_EQ(TBDmmgetc(TBDOPcn, y, x), TBDnone);
    tbd yx = TBDcn(y, x);
    EXPECT_EQ(TBDmmgetc(TBDOPcn, y, x), yx);
    EXPECT_EQ(truth(yx), truth(xy));
    EXPECT_EQ(TBDmmgetc(TBDOPrestrict, x, 1u), TBDrestrict(x, 1));
    EXPECT_EQ(TBDmmgetc(TBDOPpos, TBDnone, x), TBDpos(x));

    // After a collection (operands kept) the same calls rebuild the same shapes.
    TBDkp(x);
    TBDkp(y);
    TBDcl();
    EXPECT_EQ(TBDmminfo().cacheentries, 0u);
    EXPECT_EQ(shape(TBDcn(x, y)), sxy);
    EXPECT_EQ(shape(TBDrestrict(x, 1)), sx1);
    EXPECT_EQ(shape(TBDpos(x)), spos);
    TBDdr(x);
    TBDdr(y);
}

} // namespace

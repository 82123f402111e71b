// Quantified-formula trees: the nested text form (golden texts and a round
// trip through a reader on random formulas), the flattening with its count
// bookkeeping as a table of shapes, the two counts, and the descending sort
// with its head-only variant.
#include "solvers/q2nt.h"

#include "solvers/qbf.h"

#include "filetest.h"
#include "qmdtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace qmdtest;

namespace {

std::string written(const qmdata *f, int nvars)
{
    qinfo qi{};
    qi.nvars = nvars;
    return filetest::dumped([&](FILE *out) { qmdwrite(f, &qi, out); });
}

TEST(QmdWrite, GoldenTexts)
{
    struct golden {
        const char *formula; // nullptr: no formula
        int nvars;
        const char *text;
    };
    const golden cases[] = {
        // for all 1 there is 2 with (1 | -2) & (-1 | 2)
        {"(a 1 (e 2 (c (d 1 -2) (d -1 2))))", 2,
         "QBF\n2\nq\na 1 \ne 2 \nc\n\n\nd\n1 \n2 \n/d\nd\n2 \n1 \n/d\n/c\n/q\nQBF\n"},
        // blocks under an AND open sections of their own
        {"(c 3 -4 (a 1 (d 1 3)) (e 2 5 (c 2 -5)))", 5,
         "QBF\n5\nc\n3 \n4 \nq\na 1 \nd\n1 3 \n\n/d\n/q\nq\ne 2 5 \nc\n2 \n5 \n/c\n/q\n/c\nQBF\n"},
        // empty lists
        {"(c)", 0, "QBF\n0\nc\n\n\n/c\nQBF\n"},
        {"(d -3 -1)", 3, "QBF\n3\nd\n\n3 1 \n/d\nQBF\n"},
        {nullptr, 4, "QBF\n4\nQBF\n"},
    };
    for (const golden &g : cases) {
        qmdata *f = g.formula != nullptr ? Q(g.formula) : nullptr;
        EXPECT_EQ(written(f, g.nvars), g.text) << (g.formula != nullptr ? g.formula : "null");
        freeqmdata(f);
    }
}

// Writing and reading back gives the same tree with each literal list
// reordered positives first, so the same truth value.
TEST(QmdWrite, RoundTripKeepsFormula)
{
    for (unsigned seed = 1; seed <= 60; seed++) {
        gen g(seed, 9, 5);
        qmdata *f = g.formula();
        const std::string text = written(f, g.nvars);
        FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        int nvars = -1;
        qmdata *back = readqbf(in, nvars);
        std::fclose(in);
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(nvars, g.nvars);
        EXPECT_EQ(written(back, nvars), text);
        EXPECT_EQ(evaluate(back, nvars), evaluate(f, g.nvars)) << S(f);
        freeqmdata(f);
        freeqmdata(back);
    }
}

TEST(QmdSimp, Shapes)
{
    struct shape {
        const char *in;
        const char *out;
        int merges;
    };
    const shape cases[] = {
        // an AND of an AND and a one-literal OR: one node
        {"(c (c 1) (d 2))", "(c 1 2)", 2},
        // a one-literal OR merges, a two-literal OR stays a sub-formula
        {"(c (d 1 2) (d 3))", "(c 3 (d 1 2))", 1},
        {"(c (d 1 2) (d 3 4))", "(c (d 1 2) (d 3 4))", 0},
        // an empty node merges only into its own kind
        {"(c 1 (c))", "(c 1)", 1},
        {"(c 1 (d))", "(c 1 (d))", 0},
        // left-nested binary nodes: the merged node's sub-formulas take its place
        {"(c (c (c 1 2) (d 3)) (d 4 5))", "(c 1 2 3 (d 4 5))", 3},
        // a chain cell's merged node brings its own sub-formulas in order
        {"(d 1 (c 2 3) (d 4 (c 5 6) (e 7 (d 7))))", "(d 1 4 (c 2 3) (c 5 6) (e 7 (d 7)))", 1},
        // blocks are passed through, at the root and below AND/OR nodes
        {"(a 1 (c (c 1 (d -1)) (e 2 (d (d 2) (d 1 (c 2))))))", "(a 1 (c 1 -1 (e 2 (d 2 1 2))))", 5},
        // right-nested binary chain of the builders
        {"(a 1 2 3 (d (d 1) (d (d -2) (d (c 3 -1) (d 2)))))", "(a 1 2 3 (d 1 -2 2 (c 3 -1)))", 5},
        // a node without sub-formulas or other kinds is left alone
        {"(e 1 (d 1 -1))", "(e 1 (d 1 -1))", 0},
    };
    for (const shape &s : cases) {
        qmdata *f = Q(s.in);
        const int nodes = qmdclauses(f), ints = qmdlen(f);
        qinfo qi{};
        qi.nnodes = nodes;
        qi.nints = ints;
        qmdsimp(f, &qi);
        EXPECT_EQ(S(f), s.out) << s.in;
        EXPECT_EQ(qi.nnodes, nodes - s.merges) << s.in;
        EXPECT_EQ(qi.nints, ints - 2 * s.merges) << s.in;
        // The bookkeeping agrees with a recount of the flattened tree.
        EXPECT_EQ(qmdclauses(f), qi.nnodes) << s.in;
        EXPECT_EQ(qmdlen(f), qi.nints) << s.in;
        freeqmdata(f);
    }
}

// On random formulas the flattened tree keeps its truth value and its counts
// stay in step with a recount.
TEST(QmdSimp, RandomFormulasKeepTruthAndCounts)
{
    for (unsigned seed = 1; seed <= 150; seed++) {
        gen g(seed, 9, 6);
        qmdata *f = g.formula();
        const bool before = evaluate(f, g.nvars);
        qinfo qi{};
        qi.nnodes = qmdclauses(f);
        qi.nints = qmdlen(f);
        qmdsimp(f, &qi);
        EXPECT_EQ(evaluate(f, g.nvars), before) << seed;
        EXPECT_EQ(qmdclauses(f), qi.nnodes) << seed;
        EXPECT_EQ(qmdlen(f), qi.nints) << seed;
        freeqmdata(f);
    }
}

TEST(QmdCounts, NodesAndInts)
{
    struct count {
        const char *formula;
        int nodes;
        int ints;
    };
    const count cases[] = {
        {"(c)", 1, 1},
        {"(d 1 -2 3)", 1, 4},
        // a: 2 variables + reference + 0; c: literal, 2 references, 0;
        // d: 2 literals + 0; e: 1 + reference + 0; d: 1 + 0
        {"(a 1 2 (c 1 (d 2 -1) (e 3 (d 3))))", 5, 16},
    };
    for (const count &c : cases) {
        qmdata *f = Q(c.formula);
        EXPECT_EQ(qmdclauses(f), c.nodes) << c.formula;
        EXPECT_EQ(qmdlen(f), c.ints) << c.formula;
        freeqmdata(f);
    }
    EXPECT_EQ(qmdclauses(nullptr), 0);
    EXPECT_EQ(qmdlen(nullptr), 0);
}

// A deep formula (AND and OR alternating 200000 levels down) is counted,
// flattened, written and released without the call stack growing with it.
TEST(QmdCounts, DeepChain)
{
    const int n = 200000;
    qmdata *f = node('a', {1});
    qmdata **hole = &f->child;
    for (int i = 0; i < n; i++) {
        *hole = node(i % 2 ? 'c' : 'd', {i % 3 ? 1 : -1});
        hole = &(*hole)->child;
    }
    *hole = node('d', {1, -1});
    EXPECT_EQ(qmdclauses(f), n + 2);
    EXPECT_EQ(qmdlen(f), 3 + 3 * n + 3);
    const std::string text = written(f, 1);
    // "QBF", "1", "q", "a 1 ", four lines per AND/OR node, "/q", "QBF"
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 4 * (n + 1) + 2);
    qinfo qi{};
    qmdsimp(f, &qi);
    EXPECT_EQ(qi.nnodes, 0);
    freeqmdata(f);
}

TEST(QuicksortAbf, Descending)
{
    float keys[] = {1, 2, 3};
    int items[] = {10, 20, 30};
    quicksort_abf(keys, items, 0, 2);
    EXPECT_EQ(std::vector<float>(keys, keys + 3), (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(std::vector<int>(items, items + 3), (std::vector<int>{30, 20, 10}));

    float one[] = {5};
    int oneitem[] = {7};
    quicksort_abf(one, oneitem, 0, 0);
    EXPECT_EQ(one[0], 5);
    EXPECT_EQ(oneitem[0], 7);

    // Random keys with many ties: sorted descending, every item still beside
    // its own key, and the head-only sort gives the full sort's first
    // positions exactly.
    std::mt19937 rng(3);
    for (int round = 0; round < 200; round++) {
        const int n = 1 + static_cast<int>(rng() % 40);
        std::vector<float> k(n);
        std::vector<int> it(n);
        for (int i = 0; i < n; i++) {
            k[i] = static_cast<float>(rng() % 7) / 4;
            it[i] = i;
        }
        std::vector<float> k0 = k, kh = k;
        std::vector<int> ith = it;
        quicksort_abf(k.data(), it.data(), 0, n - 1);
        EXPECT_TRUE(std::is_sorted(k.begin(), k.end(), std::greater<float>()));
        for (int i = 0; i < n; i++)
            EXPECT_EQ(k[i], k0[it[i]]);
        const int limit = static_cast<int>(rng() % 8);
        quicksort_abf_head(kh.data(), ith.data(), 0, n - 1, limit);
        for (int i = 0; i < std::min(limit, n); i++)
            EXPECT_EQ(ith[i], it[i]) << round;
    }
}

} // namespace

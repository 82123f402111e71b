// Quantifier-tree preprocessing: like-block merging and the merging and
// moving of blocks under AND/OR nodes as tables of shapes with the lines
// printed, and on random formulas: the truth value kept and no block left
// below an AND/OR node.
#include "solvers/q1rd.h"

#include "filetest.h"
#include "qmdtest.h"

#include <gtest/gtest.h>

#include <string>

using namespace qmdtest;

namespace {

const char *const merged = "0QBF-prep0md\n";
const char *const moved = "1QBF-prep1md1\n";

TEST(Prep0md0, LikeBlocksMerge)
{
    const std::pair<const char *, const char *> cases[] = {
        {"(a 1 (a 2 (c 1 2)))", "(a 1 2 (c 1 2))"},
        {"(e 1 (e 2 3 (e 4 (d 1 2 3 4))))", "(e 1 2 3 4 (d 1 2 3 4))"},
        {"(a 1 (e 2 (a 3 (d 1 2 3))))", "(a 1 (e 2 (a 3 (d 1 2 3))))"},
        // below AND/OR nodes too; nothing moves
        {"(c (a 1 (a 2 (d 1 2))) (d 5 (e 3 (e 4 (d 3 4)))))", "(c (a 1 2 (d 1 2)) (d 5 (e 3 4 (d 3 4))))"},
    };
    for (auto [in, out] : cases) {
        qmdata *f = Q(in);
        EXPECT_EQ(filetest::printed([&] { prep0md0(f); }), "") << in;
        EXPECT_EQ(S(f), out) << in;
        freeqmdata(f);
    }
    prep0md0(nullptr);
}

TEST(Prep0md, MergeAndMove)
{
    struct shape {
        const char *in;
        const char *out;
        std::string printed;
    };
    const shape cases[] = {
        // two universal blocks under an AND: the shorter one's variable is
        // renamed onto the first of the longer one's; the merged block then
        // moves above the AND
        {"(c (a 1 2 (d 1 2)) (a 3 (d 3 -3)))", "(a 1 2 (c (c (d 1 2) (d 1 -1))))", std::string(merged) + moved},
        {"(c (a 3 (d 3 -3)) (a 1 2 (d 1 2)))", "(a 1 2 (c (c (d 1 -1) (d 1 2))))", std::string(merged) + moved},
        // two existential blocks under an OR, the first the shorter
        {"(d 3 (e 1 (c 1 3)) (e 2 4 (c 2 -4)))", "(e 2 4 (d 3 (d (c 2 3) (c 2 -4))))", std::string(merged) + moved},
        // unlike blocks: the first block met moves first, then the other
        // moves above the AND below it
        {"(c (e 1 (d 1)) (a 2 (d 2)))", "(e 1 (a 2 (c (d 1) (d 2))))", std::string(moved) + moved},
        // existential blocks under an AND are not merged
        {"(c 5 (e 1 (d 1)) (e 2 (d 2)))", "(e 1 (e 2 (c 5 (d 1) (d 2))))", std::string(moved) + moved},
        // bottom-up: the inner OR's block rises to the AND, then above it
        {"(a 5 (c 5 (d -5 (e 1 (c 1 5)))))", "(a 5 (e 1 (c 5 (d -5 (c 1 5)))))", std::string(moved) + moved},
        // nothing to do
        {"(c 1 (d 2 3) (d -1 (c 2)))", "(c 1 (d 2 3) (d -1 (c 2)))", ""},
        {"(a 1 (e 2 (c 1 (d 2 -1))))", "(a 1 (e 2 (c 1 (d 2 -1))))", ""},
    };
    for (const shape &s : cases) {
        qmdata *f = Q(s.in);
        EXPECT_EQ(filetest::printed([&] { prep0md(f); }), s.printed) << s.in;
        EXPECT_EQ(S(f), s.out) << s.in;
        freeqmdata(f);
    }
    prep0md(nullptr);
}

TEST(Prep1rename, AndOrListsOnly)
{
    qmdata *f = Q("(c 1 -2 (a 1 (d 2 -1 3)) (d -3))");
    const int from[] = {1, 3, 0}, to[] = {7, 8, 9, 0};
    prep1rename(f, from, to);
    EXPECT_EQ(S(f), "(c 7 -2 (a 1 (d 2 -7 8)) (d -8))");
    freeqmdata(f);
}

bool blockunderandor(const qmdata *x)
{
    if (x == nullptr)
        return false;
    const bool andor = x->items[0] == 'c' || x->items[0] == 'd';
    for (const qmdata *c = x; c != nullptr; c = andor ? c->next : nullptr) {
        const qmdata *s = c->child;
        if (s == nullptr)
            continue;
        if (andor && (s->items[0] == 'a' || s->items[0] == 'e'))
            return true;
        if (blockunderandor(s))
            return true;
    }
    return false;
}

TEST(Prep0md, RandomFormulasKeepTruthAndBecomePrenex)
{
    for (unsigned seed = 1; seed <= 200; seed++) {
        gen g(seed, 10, 5);
        qmdata *f = g.formula();
        const bool before = evaluate(f, g.nvars);
        filetest::printed([&] {
            prep0md0(f);
            prep0md(f);
        });
        EXPECT_EQ(evaluate(f, g.nvars), before) << seed;
        EXPECT_FALSE(blockunderandor(f)) << seed << " " << S(f);
        freeqmdata(f);
    }
}

} // namespace

// Bit-vector combinations and state-formula builders.
#include "base/tree.h"
#include "treetest.h"
#include "formula/tree_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using treetest::T;
using treetest::W;

// Records each call as "x,y,acc" and returns a leaf "r<n>" in place of acc.
static std::vector<std::string> calls;
static tree *record(tree *x, tree *y, tree *acc)
{
    // acc is the previous call's result, so its label is "r" plus the previous count, or "~" on
    // the first call when there is no result yet.
    calls.push_back(W(x) + "," + W(y) + "," + (acc ? acc->label : "~"));
    // The callback owns acc; it is freed here because a fresh leaf takes its place as the running
    // result.
    treefree(acc);
    return treecompose(("r" + std::to_string(calls.size())).c_str(), nullptr, nullptr);
}

// One bit of a bitwise and: ";"(x & y, acc), or x & y for the last pair.
static tree *andbit(tree *x, tree *y, tree *acc)
{
    // Copies are taken because the inputs stay owned by the caller; the test checks that a and b
    // print the same afterwards.
    tree *b = treecompose("&", treecopy(x), treecopy(y));
    return acc ? treecompose(";", b, acc) : b;
}

TEST(Combine, PadsTheShorterListAtTheFront)
{
    struct {
        bool dist;
        const char *a, *b, *calls;
    } cases[] = {
        {false, "x1;x2;x3", "y", "x3,y,~ x2,_,r1 x1,_,r2 "},
        {false, "y", "x1;x2", "y,x2,~ _,x1,r1 "},
        {false, "a;b", "c;d", "b,d,~ a,c,r1 "},
        {true, "c", "b1;b2;b3", "c,b3,~ c,b2,r1 c,b1,r2 "},
        {true, "p&q", "b1;b2", "(p&q),b2,~ (p&q),b1,r1 "},
        {true, "x1;x2;x3", "y1;y2", "x3,y2,~ x2,y1,r1 x1,(y1;y2),r2 "},
    };
    // Pairs run from the last elements forward, and each call gets the previous result as acc.
    // listcombine pads the shorter list with nothing, printed "_". listcombinedist instead pairs
    // the leftover elements with the whole shorter list: x1;x2;x3 against y1;y2 gives x3,y2, then
    // x2,y1, then x1 with (y1;y2).
    for (auto &c : cases) {
        tree *a = T(c.a), *b = T(c.b);
        std::string wa = W(a), wb = W(b);
        calls.clear();
        tree *r = c.dist ? listcombinedist(record, a, b) : listcombine(record, a, b);
        std::string got;
        for (auto &s : calls)
            got += s + " ";
        EXPECT_EQ(got, c.calls) << c.a << " / " << c.b;
        // The first pair is handled last, so its result is what the combine returns.
        EXPECT_STREQ(r->label, ("r" + std::to_string(calls.size())).c_str()) << "the first pair's result";
        EXPECT_EQ(W(a), wa);
        EXPECT_EQ(W(b), wb);
        treefree(r);
        treefree(a);
        treefree(b);
    }

    tree *a = T("a1;a2"), *b = T("b");
    tree *r = listcombine(andbit, a, b);
    // The results nest as ";"(first pair, rest), which keeps the order of the input lists.
    EXPECT_EQ(W(r), "((a1&_);(a2&b))");
    treefree(r);
    r = listcombinedist(andbit, a, b);
    EXPECT_EQ(W(r), "((a1&b);(a2&b))");
    treefree(r);
    treefree(a);
    treefree(b);
}

TEST(StateFormulas, Equalities)
{
    auto eq = [](int k, int a, int l, int b, int n) {
        tree *t = eqstate(k, a, l, b, n);
        std::string s = W(t);
        treefree(t);
        return s;
    };
    EXPECT_EQ(eq(2, 3, 1, 3, 4), "(8=3)");
    EXPECT_EQ(eq(1, 0, 2, 0, 2), "(0=3)");
    EXPECT_EQ(eq(5, 1, 1, 2, 0), "^");
    EXPECT_EQ(eq(3, 1, 1, 2, -1), "(3=2)");

    // With width w, state k uses bits k*w+1 to k*w+w. For w=2, "0=1" compares bits 1,2 with bits
    // 3,4, each pair being equal when (!a|b)&(a|!b). B holds when some bit pair differs.
    // Non-numeric atoms such as x=1 are left alone.
    struct {
        const char *formula;
        int w;
        const char *expected;
    } cases[] = {
        {"0=1", 2, "(((!1|3)&(1|!3))&((!2|4)&(2|!4)))"},
        {"0B1", 2, "(((1|3)&(!1|!3))|((2|4)&(!2|!4)))"},
        {"x=1&(0=1)&!(2B0)", 1, "((x=1)&(((!1|2)&(1|!2))&!((3|1)&(!3|!1))))"},
        {"1=2", 3, "((((!4|7)&(4|!7))&((!5|8)&(5|!8)))&((!6|9)&(6|!9)))"},
    };
    for (auto &c : cases) {
        tree *f = T(c.formula);
        tree *root = f;
        eqstateconstruct(f, c.w);
        // The expansion rewrites the formula in place and keeps its root node.
        EXPECT_EQ(f, root);
        EXPECT_EQ(W(f), c.expected) << c.formula;
        treefree(f);
    }
}

TEST(StateFormulas, MovingBetweenStateWindows)
{
    tree *f = T("(1|3)&(2|!4)");
    // treetr returns a new tree that moves window 0 to window 3 and window 1 to window 5 at width
    // 2: bits 1,2 become 7,8 and bits 3,4 become 11,12.
    tree *g = treetr(f, 3, 5, 2);
    EXPECT_EQ(W(g), "((7|11)&(8|!12))");
    EXPECT_EQ(W(f), "((1|3)&(2|!4))");
    treefree(g);

    // Only numbers above 2 are shifted, so 3,4 become 13,14 while 1,2 stay; treeaddnumber then
    // shifts every number.
    treeaddnumberconditional(f, 10, 2);
    EXPECT_EQ(W(f), "((1|13)&(2|!14))");
    treeaddnumber(f, 1);
    EXPECT_EQ(W(f), "((2|14)&(3|!15))");
    treefree(f);
}

TEST(StateFormulas, ConstantsAndRanges)
{
    // A first argument of 1 gives p|!p, which is always true, and 0 gives p&!p, which is always
    // false; treevarconstr drops the lower bound when it is 0.
    struct {
        tree *t;
        const char *expected;
    } cases[] = {
        {treeconstab(1, 1), "(1x|!1x)"},
        {treeconstab(0, 7), "(7x&!7x)"},
        {treevarconstr("v", 0, 5), "(v{5)"},
        {treevarconstr("v", 2, 5), "((2{v)&(v{5))"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(W(c.t), c.expected);
        treefree(c.t);
    }
}

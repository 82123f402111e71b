// Lists, walkers, tree searches and in-place replacements.
#include "base/tree.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using treetest::leaf;
using treetest::T;
using treetest::W;

// Prints each node's label, with "~" for a null entry, so a vector of pointers compares as one
// string.
static std::string labels(const std::vector<tree *> &v)
{
    std::string s;
    for (const tree *t : v)
        s += std::string(t ? t->label : "~") + " ";
    return s;
}

TEST(Lists, LengthAndNthElement)
{
    tree *abc = T("a;b;c");
    // An empty list has length 0, and a node that is not a ";" counts as a single element.
    EXPECT_EQ(listlength(nullptr), 0);
    EXPECT_EQ(listlength(abc->left), 1);
    EXPECT_EQ(listlength(abc), 3);

    // listget1n counts from 1, so index 0 and any index past the end give null.
    EXPECT_EQ(listget1n(abc, 0), nullptr);
    EXPECT_EQ(listget1n(abc, 4), nullptr);
    EXPECT_STREQ(listget1n(abc, 3)->label, "c");
    // listget1n leaves the shared cursor after the element it returns
    EXPECT_STREQ(listget1n(abc, 2)->label, "b");
    // listgetone with 1 steps on from that cursor, so it yields the element after b, then null at
    // the end.
    EXPECT_STREQ(listgetone(abc, 1)->label, "c");
    EXPECT_EQ(listgetone(abc, 1), nullptr);

    tree *ab = T("a;b");
    EXPECT_EQ(listget1n(ab, 3), nullptr);
    treefree(ab);
    treefree(abc);
}

TEST(Lists, NestedWalkUsesTheSecondCursor)
{
    tree *outer = T("a;b;c");
    tree *inner = T("x;y");
    std::string pairs;
    // listgetone2 keeps its own cursor, so the inner walk restarts for each outer element without
    // moving the outer one.
    for (tree *o = listgetone(outer, 0); o; o = listgetone(outer, 1))
        for (tree *i = listgetone2(inner, 0); i; i = listgetone2(inner, 1))
            pairs += std::string(o->label) + i->label + " ";
    EXPECT_EQ(pairs, "ax ay bx by cx cy ");

    // a search on the shared cursor restarts it: an outer walk that calls one
    // loses its place (the reason the two cursors exist)
    tree *decl = T("v:1;w:2");
    std::string seen;
    for (tree *o = listgetone(outer, 0); o; o = listgetone(outer, 1)) {
        seen += o->label;
        treesearchvarlist("w", 0, decl);
    }
    EXPECT_EQ(seen, "a");
    treefree(decl);
    treefree(inner);
    treefree(outer);
}

// Shared by visit and xtoy; each test clears it before a walk.
static std::vector<tree *> visited;
static void visit(tree *t) { visited.push_back(t); }

TEST(Lists, TraverseStopsAtAnEmptyElement)
{
    tree *l = treecompose(";", leaf("a"), treecompose(";", nullptr, leaf("c")));
    visited.clear();
    // The second element is null, which ends the walk before c is reached.
    listtraverse(l, visit);
    EXPECT_EQ(labels(visited), "a ");
    treefree(l);

    tree *m = T("a;b;c");
    visited.clear();
    listtraverse(m, visit);
    EXPECT_EQ(labels(visited), "a b c ");
    treefree(m);
}

TEST(Lists, SearchDeclarations)
{
    // VAR list x:b; a[1]:r; a[2]:r; a[:q  (the last name is "a[" itself)
    tree *var = treecompose(
        ";", T("x:b"),
        treecompose(";", T("a[1]:r"), treecompose(";", T("a[2]:r"), treecompose(":", leaf("a["), leaf("q")))));
    // A nonzero n allows a match on a prefix: with n=2 the first entry starting "a[" is a[1],
    // while with 0 only the exact name matches, here the last entry. The result is the ":"
    // declaration node.
    tree *first = treesearchvarlist("a[", 2, var);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->left->label, "a[1]");
    tree *exact = treesearchvarlist("a[", 0, var);
    ASSERT_NE(exact, nullptr);
    EXPECT_STREQ(exact->right->label, "q");
    EXPECT_EQ(treesearchvarlist("y", 0, var), nullptr);

    // treesearchvarlistnum gives the 0-based position of the match, or -1 when no entry matches.
    EXPECT_EQ(treesearchvarlistnum("x", 0, var), 0);
    EXPECT_EQ(treesearchvarlistnum("a[2]", 0, var), 2);
    EXPECT_EQ(treesearchvarlistnum("a[", 0, var), 3);
    EXPECT_EQ(treesearchvarlistnum("y", 1, var), -1);
    treefree(var);
}

TEST(Trees, SearchInPreOrder)
{
    tree *t = T("(a=1)&(b=2|c=3)");
    // The search is pre-order, so the "=" of a=1 under the root's left child is found before any
    // in the right subtree.
    EXPECT_EQ(treesearch("=", 0, t), t->left);
    EXPECT_EQ(treesearch("b", 0, t), t->right->left->left);
    EXPECT_EQ(treesearch("c", 1, t), t->right->right->left);
    EXPECT_EQ(treesearch("d", 0, t), nullptr);
    EXPECT_EQ(treesearch("x", 0, nullptr), nullptr);
    treefree(t);
}

TEST(Trees, SearchAtomsOfAVariable)
{
    struct {
        const char *formula, *name;
        int n;
        const char *expected;
    } cases[] = {
        {"x=1&(y=2|x=3)", "x", 0, "((x=1)&(x=3))"},
        {"x=1&(y=2|x=3)", "y", 0, "(y=2)"},
        {"x=1&(y=2|x=3)", "z", 0, ""},
        {"a[1]=0|(a[2]=1&b=0)", "a[", 2, "((a[1]=0)|(a[2]=1))"},
    };
    for (auto &c : cases) {
        tree *f = T(c.formula);
        std::string before = W(f);
        tree *r = treesearchvarall(c.name, c.n, f);
        // Matching atoms are copied and joined, and the formula itself is left alone; no match
        // gives a tree that W prints as empty.
        EXPECT_EQ(W(r), c.expected) << c.formula << " " << c.name;
        EXPECT_EQ(W(f), before) << "the formula is not changed";
        treefree(r);
        treefree(f);
    }
}

// Replaces every leaf x by a new leaf y, records the visit order.
static tree *xtoy(tree *t)
{
    // The node is recorded before any replacement; a replaced x is freed, and the walk stores the
    // new leaf in its place.
    visited.push_back(t);
    if (std::strcmp(t->label, "x") == 0) {
        treefree(t);
        return leaf("y");
    }
    return t;
}

TEST(Trees, PostOrderWalks)
{
    tree *t = T("a;(x&b);x");
    visited.clear();
    t = treedopost(t, xtoy);
    EXPECT_EQ(W(t), "(a;((y&b);y))");
    // Seven nodes are visited: the four leaves, the "&" and both ";" nodes, each once after its
    // children.
    EXPECT_EQ(visited.size(), 7u);
    EXPECT_EQ(treedopost(nullptr, xtoy), nullptr);

    visited.clear();
    treedopostvoid(t, visit);
    // The void walk lists children before their parent, left before right.
    EXPECT_EQ(labels(visited), "a y b & y ; ; ");

    // a long list needs no deep recursion
    tree *longlist = leaf("x");
    for (int i = 0; i < 200000; i++)
        longlist = treecompose(";", leaf("x"), longlist);
    visited.clear();
    longlist = treedopost(longlist, xtoy);
    // 200001 leaves plus 200000 ";" nodes; the next check shows that the last element was replaced
    // too.
    EXPECT_EQ(visited.size(), 400001u);
    EXPECT_STREQ(listget1n(longlist, 200001)->label, "y");
    treefree(longlist);
    treefree(t);
}

TEST(Trees, FoldOverChosenOperators)
{
    // "&" and "|" are entered, every other node is a leaf of the fold; the
    // join sees the left result first, a missing child gives the empty text
    auto fold = [](tree *t) {
        return treefold<std::string>(
            t, [](const tree *n) { return islabel(n, "&") || islabel(n, "|"); },
            [](const tree *n) { return std::string(n->label[0] == '!' ? "n" : n->label); },
            [](const tree *n, const std::string &l, const std::string &r) { return "[" + l + n->label + r + "]"; });
    };
    // "!b" is a leaf of the fold reduced to "n", and c=d is not entered, so only its "=" label
    // appears.
    EXPECT_EQ(fold(T("(a|!b)&(c=d)")), "[[a|n]&=]");
    EXPECT_EQ(fold(treecompose("&", nullptr, T("a"))), "[&a]");
    EXPECT_EQ(fold(nullptr), "");
    // a long chain needs no deep recursion
    tree *chain = leaf("x");
    for (int i = 0; i < 200000; i++)
        chain = treecompose("&", leaf("x"), chain);
    // Each "x" leaf maps to 1 and joins add, so the fold counts the 200001 leaves.
    EXPECT_EQ(treefold<int>(chain, [](const tree *n) { return islabel(n, "&"); }, [](const tree *) { return 1; },
                            [](const tree *, int l, int r) { return l + r; }),
              200001);
    treefree(chain);
}

TEST(Lists, ElementsInOrder)
{
    // Only the top ";" chain is split; the nested (b;c) is one element whose label is ";".
    EXPECT_EQ(labels(listelements(T("a;(b;c);d"))), "a ; d ");
    EXPECT_TRUE(listelements(static_cast<const tree *>(nullptr)).empty());
    // A tree that is not a list gives one element, the tree itself.
    const tree *one = T("x:i3");
    ASSERT_EQ(listelements(one).size(), 1u);
    EXPECT_EQ(listelements(one)[0], one);
}

TEST(Trees, SizeOfAChain)
{
    tree *t = treecompose("&", leaf("a"), treecompose("&", leaf("b"), nullptr));
    // treesizeof counts the operands of a chain of the given operator. The null right child adds
    // nothing, a root with another operator counts as one, and in u the (c|d) is one operand among
    // a, b, c|d and e.
    EXPECT_EQ(treesizeof('&', t), 2);
    EXPECT_EQ(treesizeof('|', t), 1);
    EXPECT_EQ(treesizeof('&', nullptr), 0);
    tree *u = T("(a&b)&(c|d)&e");
    EXPECT_EQ(treesizeof('&', u), 4);
    treefree(u);
    treefree(t);
}

TEST(Trees, ReplaceNodes)
{
    tree *t = T("a&b");
    tree *keep = t;
    // treereplace rewrites t's own node to hold the new tree's content, so the pointer held by the
    // caller stays valid.
    treereplace(t, T("x|y"));
    EXPECT_EQ(t, keep);
    EXPECT_EQ(W(t), "(x|y)");

    tree *pattern = leaf("x");
    tree *replacement = T("p+1");
    // nodereplace returns how many matches it replaced: t->left is the x leaf and becomes a copy
    // of p+1 in place, while y has no match.
    EXPECT_EQ(nodereplace(t->left, pattern, replacement), 1);
    EXPECT_EQ(nodereplace(t->right, pattern, replacement), 0);
    EXPECT_EQ(W(t), "((p+1)|y)");
    EXPECT_NE(t->left->left, replacement->left) << "a deep copy";
    treefree(pattern);
    treefree(replacement);
    treefree(t);
}

TEST(Lists, MergeChangesTheLastElementInPlace)
{
    tree *a = leaf("a");
    tree *bc = T("b;c");
    tree *r = listmerge(a, bc);
    EXPECT_EQ(r, a);
    // The last element's own node becomes the ";" link: its old content moves to the left child,
    // and the second list becomes its right child.
    EXPECT_STREQ(a->label, ";");
    EXPECT_STREQ(a->left->label, "a");
    EXPECT_EQ(a->right, bc) << "linked, not copied";
    EXPECT_EQ(W(r), "(a;(b;c))");

    // the last element of a longer list: its record becomes the ";" node
    tree *xy = T("x;(y&z)");
    tree *last = xy->right;
    tree *d = leaf("d");
    listmerge(xy, d);
    EXPECT_STREQ(last->label, ";");
    EXPECT_EQ(W(last->left), "(y&z)");
    EXPECT_EQ(last->right, d);
    EXPECT_EQ(listlength(xy), 3);

    // A null on either side returns the other list unchanged.
    EXPECT_EQ(listmerge(nullptr, d), d);
    EXPECT_EQ(listmerge(xy, nullptr), xy);
    treefree(xy);
    treefree(r);
}

TEST(Trees, ReplaceSubstringsInLabels)
{
    struct {
        const char *label, *s, *r, *expected;
    } cases[] = {
        {"index", "i", "0", "0ndex"},     // no word boundaries
        {"a[i]", "i", "12", "a[12]"},
        {"p_i_i", "i", "j", "p_j_j"},
        {"ii", "i", "0", "0i"},            // the scan resumes one character after the replacement
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"abab", "ab", "", "ab"},      // likewise after an empty replacement
        {"xyz", "z", "zz", "xyzz"},
    };
    for (auto &c : cases) {
        tree *n = leaf(c.label);
        stringreplacesubstring(n, c.s, c.r);
        EXPECT_STREQ(n->label, c.expected) << c.label << " " << c.s << " " << c.r;
        treefree(n);
    }

    tree *t = T("a[i]=i+k");
    // Every label in the tree is rewritten, including the index inside a[i].
    treereplacestring(t, "i", "7");
    EXPECT_EQ(W(t), "(a[7]=(7+k))");
    treefree(t);

    tree *n = leaf(std::string(60, 'i').c_str());
    // Labels hold at most 63 characters, as the next case shows with 40 x and 23 b. Growing the 60
    // i's pushes the label past that limit, so the process prints the message and exits with
    // status 0.
    EXPECT_EXIT(stringreplacesubstring(n, "iiiii", "iiiiii"), ::testing::ExitedWithCode(0), "^label length error\n$");
    tree *fits = leaf((std::string(40, 'x') + std::string(20, 'a')).c_str());
    stringreplacesubstring(fits, "aaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbb");
    EXPECT_EQ(std::strlen(fits->label), 63u);
    treefree(fits);
    treefree(n);
}

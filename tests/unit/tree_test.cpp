// Term trees: the parser, the writers, copy and release.
#include "base/tree.h"
#include "filetest.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// label(left, right) for inner nodes, the bare label for leaves, ~ for a
// missing child and '' for an empty label.
static std::string show(const tree *t)
{
    if (!t)
        return "~";
    std::string label = t->label[0] ? t->label : "''";
    if (!t->left && !t->right)
        return label;
    return label + "(" + show(t->left) + ", " + show(t->right) + ")";
}

static std::string parse(const std::string &text)
{
    tree *t = treetest::T(text);
    std::string s = show(t);
    treefree(t);
    return s;
}

static std::string written(const tree *t)
{
    return filetest::dumped([&](FILE *f) { treewrite(t, f); });
}

struct ParseCase {
    const char *text;
    const char *tree;
};

TEST(String2tree, ParsesTable)
{
    const ParseCase cases[] = {
        // empty text, brackets, trailing operators
        {"", "~"},
        {"x", "x"},
        {"(x)", "x"},
        {"((x))", "x"},
        {"a;", "a"},
        {";", "''"},
        {"p;q;", ";(p, q)"},
        {"a;;", "a"},
        // an operand that is an operator character alone is an empty leaf
        {"x=*", "=(x, '')"},
        {"g:x=*&y=1", ":(g, &(=(x, ''), =(y, 1)))"},
        // binary operators group to the right
        {"a;b;c", ";(a, ;(b, c))"},
        {"a-b-c", "-(a, -(b, c))"},
        {"p:q:r", ":(p, :(q, r))"},
        {"(a&b)&c", "&(&(a, b), c)"},
        {"a&(b&c)", "&(a, &(b, c))"},
        {"a#b;c#d", "#(a, #(;(b, c), d))"},
        // precedence
        {"x+y*z>3", ">(+(x, *(y, z)), 3)"},
        {"a|b&c", "|(a, &(b, c))"},
        {"aUb|c", "U(a, |(b, c))"},
        {"g:x=x+1", ":(g, =(x, +(x, 1)))"},
        // prefix operators: no left child
        {"!x", "!(~, x)"},
        {"AGp", "A(~, G(~, p))"},
        {"-1", "-(~, 1)"},
        {"!x=1&y", "&(!(~, =(x, 1)), y)"},
        {"EX(p|q)", "E(~, X(~, |(p, q)))"},
        // operators inside brackets stay in the leaf
        {"x[1..3]=2", "=(x[1..3], 2)"},
        {"a[i&j]&b", "&(a[i&j], b)"},
        // unbalanced closing brackets end a leaf
        {"a)b", "a"},
        {"x))", "x"},
        // calls
        {"f(x,y)", ":(f, |(x, y))"},
        {"f(x)", ":(f, x)"},
        {"f()", "f"},
        {"f(g(x))", ":(f, :(g, x))"},
        {"f(x,g(y))", ":(f, :(|(x, g), y))"},  // ":" binds looser than "|"
        {"f(g(x),y)", ";(:(f, :(g, x)), |(~, y))"},
        {"f(x)&g", "&(:(f, x), g)"},
        {"a_b(x)", "a_b(x)"},
        {"m.s(x)", "m.s(x)"},
    };
    for (const ParseCase &c : cases)
        EXPECT_EQ(parse(c.text), c.tree) << "text: " << c.text;
}

TEST(String2tree, OverwritesSplitOperatorsWithNul)
{
    char text[] = "a&b;c";
    tree *t = string2tree(text);
    EXPECT_EQ(show(t), ";(&(a, b), c)");
    EXPECT_EQ(std::memcmp(text, "a\0b\0c", 6), 0);
    treefree(t);
}

TEST(String2tree, LocalSplitsAtOneLevelOnly)
{
    char text[] = "a&b|c";
    tree *t = string2tree_local(text, OP5);
    EXPECT_EQ(show(t), "&(a, |(b, c))");
    treefree(t);

    char none[] = "(a&b)";
    EXPECT_EQ(string2tree_local(none, OP5), nullptr);
    EXPECT_STREQ(none, "(a&b)");
}

TEST(String2tree, LongListParsesWithoutDeepRecursion)
{
    const int n = 100000;
    std::string text;
    for (int i = 0; i < n; i++)
        text += "ab;";
    tree *t = string2tree(text.data());
    int count = 0;
    const tree *p = t;
    for (; p && std::strcmp(p->label, ";") == 0; p = p->right)
        count++;
    EXPECT_EQ(count, n - 1);  // the trailing ";" disappears
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->label, "ab");
    treefree(t);
}

TEST(String2tree, LimitsAreFatal)
{
    std::string label63(63, 'x'), label64(64, 'x');
    EXPECT_EQ(parse(label63 + "=1"), "=(" + label63 + ", 1)");
    EXPECT_EXIT(parse(label64 + "=1"), ::testing::ExitedWithCode(0), "^label length error\n$");

    // A call may be long as long as each leaf fits; the leaf text is limited.
    std::string call = "f(";
    while (call.size() < 1020)
        call += "ab,";
    call += "c)";
    EXPECT_EQ(parse(call).rfind(":(f, |(ab, ", 0), 0u);
    std::string longcall = "f(" + std::string(1040, 'x') + ")";
    EXPECT_EXIT(parse(longcall), ::testing::ExitedWithCode(0), "^leaf length error\n$");

    EXPECT_EXIT(parse("a))(b"), ::testing::ExitedWithCode(0), "^Syntax error\n$");
    EXPECT_EXIT(parse("x]](y"), ::testing::ExitedWithCode(0), "^Syntax error\n$");
}

// The checked parse: the compact text of its tree, or "malformed".
static std::string checked(const std::string &text)
{
    tree *t = nullptr;
    if (!string2treetry(text, &t))
        return "malformed";
    std::string s = show(t);
    treefree(t);
    return s;
}

TEST(String2treechecked, IndexGroupsAreFormulas)
{
    const ParseCase cases[] = {
        {"a[i+1]=b[c[2]]", "=(a[i+1], b[c[2]])"},
        {"a[1][x&y]", "a[1][x&y]"},
        {"a[b[(1)]]", "a[b[(1)]]"},
        {"f(a[1],b[c[0]])", ":(f, |(a[1], b[c[0]]))"},
        // every group is checked, the later ones after the earlier ones
        {"a[x&]", "malformed"},
        {"a[1][x|]", "malformed"},
        {"a[1]b[]", "malformed"},
        {"a[b[c[(]]]", "malformed"},
        {"a[1](2)", "malformed"},
    };
    for (const ParseCase &c : cases)
        EXPECT_EQ(checked(c.text), c.tree) << c.text;
}

TEST(String2treechecked, DeepIndexGroupsEndWithTheDepthLimit)
{
    // a[[[ ... 0 ... ]]]: each group one level below the name it indexes,
    // parsed on the parser's own stack in time linear in the text.
    auto nested = [](int n) { return "a" + std::string(n, '[') + "0" + std::string(n, ']') + "=0"; };
    EXPECT_EQ(checked(nested(20)), "=(a" + std::string(20, '[') + "0" + std::string(20, ']') + ", 0)");
    EXPECT_EQ(checked(nested(TREE_DEPTH_MAX)), "malformed");
    EXPECT_EQ(checked(nested(400000)), "malformed");
    EXPECT_EXIT(treefree(string2treechecked(nested(400000))), ::testing::ExitedWithCode(0),
                "^formula nested deeper than 10000 levels\nnesting depth error\n$");
    // Within the depth, a name that long is past the label limit.
    EXPECT_EXIT(treefree(string2treechecked(nested(5000))), ::testing::ExitedWithCode(0), "^label length error\n$");
}

TEST(Tree, Constructors)
{
    tree *t = treecompose("&", treenum(-5), treeconst(1));
    EXPECT_EQ(show(t), "&(-5, ^)");
    treefree(t);
    t = treeconst(0);
    EXPECT_STREQ(t->label, "_");
    treefree(t);
    EXPECT_EXIT(treecompose(std::string(64, 'y').c_str(), nullptr, nullptr), ::testing::ExitedWithCode(0),
                "^label length error\n$");
}

TEST(Tree, Writers)
{
    tree *andnot = treecompose("&", treecompose("a", nullptr, nullptr),
                               treecompose("!", nullptr, treecompose("b", nullptr, nullptr)));
    EXPECT_EQ(written(andnot), "(a & ! b )");
    std::string s = "x";
    treewrites(andnot, s);
    EXPECT_EQ(s, "x(a&!b)");
    treewrites(nullptr, s);
    EXPECT_EQ(s, "x(a&!b)");
    treefree(andnot);

    char list[] = "p;q";
    tree *l = string2tree(list);
    EXPECT_EQ(written(l), "(p ; \nq )");
    treefree(l);
    char sections[] = "(a#b)#c";
    l = string2tree(sections);
    EXPECT_EQ(written(l), "((a # \nb )# \nc )");
    treefree(l);
    EXPECT_EQ(written(nullptr), "");
}

TEST(Tree, WriteCallSyntax)
{
    struct {
        const char *text;
        int mode;
        const char *out;
    } cases[] = {
        {"m:x|y|z+1", 0, "m(x,y,z+1);"},
        {"m", 0, "m();"},
        {"m:x", 0, "m(x);"},
        {"!b", 0, "!;"},
        {"x|y-1", 1, "x,y-1"},
        {"!b", 1, "!b"},
    };
    for (auto &c : cases) {
        std::string text = c.text;
        tree *t = string2tree(text.data());
        std::string out = "<";
        treewritep(t, out, c.mode);
        EXPECT_EQ(out, std::string("<") + c.out) << c.text;
        treefree(t);
    }
}

TEST(Tree, CopyFreeAndWriteLongList)
{
    const int n = 100000;
    tree *list = treenum(n - 1);
    for (int i = n - 2; i >= 0; i--)
        list = treecompose(";", treecompose("&", treenum(i), treeconst(1)), list);

    tree *copy = treecopy(list);
    const tree *a = list, *b = copy;
    int count = 0;
    for (; a && b; a = a->right, b = b->right, count++) {
        ASSERT_NE(a, b);
        ASSERT_STREQ(a->label, b->label);
        if (a->left) {
            ASSERT_NE(b->left, nullptr);
            ASSERT_EQ(show(a->left), show(b->left));
        }
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(count, n);

    std::string compact;
    treewrites(copy, compact);
    EXPECT_EQ(compact.rfind("((0&^);((1&^);", 0), 0u);
    EXPECT_EQ(compact.size() - compact.rfind("99999"), 5u + (n - 1));  // the closing brackets
    std::string readable = written(copy);
    EXPECT_EQ(readable.rfind("((0 & ^ ); \n((1 & ^ )", 0), 0u);
    std::string calls;
    treewritep(copy, calls, 1);
    EXPECT_EQ(calls.rfind("0&^;1&^;", 0), 0u);

    treefree(list);
    treefree(copy);
    EXPECT_EQ(treecopy(nullptr), nullptr);
    treefree(nullptr);
}

static int countleaves(tree *t) { return t->left || t->right ? 0 : 1; }
static int leafcount;
static tree *countleaf(tree *t)
{
    leafcount += countleaves(t);
    return t;
}

TEST(Tree, DeepLeftChain)
{
    // The disjunction of many transitions, and the chains the formula passes
    // build, nest to the left: copy, the writers, the walkers and release
    // must not need a call stack as deep as the tree.
    const int n = 300000;
    tree *t = treenum(0);
    for (int i = 1; i < n; i++)
        t = treecompose("|", t, treenum(i));
    tree *copy = treecopy(t);
    std::string compact;
    treewrites(copy, compact);
    EXPECT_EQ(compact.rfind(std::string(20, '(') + "0|1)", 0), std::string::npos);
    EXPECT_EQ(compact.rfind(std::string(n - 1, '(') + "0|1)|2)", 0), 0u);
    EXPECT_EQ(compact.substr(compact.size() - 16), "|299998)|299999)");
    std::string calls;
    treewritep(copy, calls, 1);
    EXPECT_EQ(calls.rfind("0,1,2,", 0), 0u);
    std::FILE *f = std::tmpfile();
    treewrite(copy, f);
    EXPECT_GT(std::ftell(f), 0);
    std::fclose(f);
    EXPECT_EQ(treesizeof('|', copy), n);
    leafcount = 0;
    EXPECT_EQ(treedopost(copy, countleaf), copy);
    EXPECT_EQ(leafcount, n);
    treereplacestring(copy, "299999", "last");
    compact.clear();
    treewrites(copy, compact);
    EXPECT_EQ(compact.substr(compact.size() - 14), "|299998)|last)");
    treefree(copy);
    treefree(t);
}

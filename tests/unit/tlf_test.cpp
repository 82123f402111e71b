// Formula toolkit: negation, normal forms, simplification, reduction, clause
// and cube normal forms, classification.
#include "cli/main.h"
#include "base/tree.h"
#include "formula/tlf.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using treetest::T;
using treetest::W;

// Checks the formula toolkit by parsing text with T, running one transformation and comparing what
// W writes with the expected text. Negation, negation normal form, simplification and folding,
// reduction, clause and cube normal forms and classification are each tested on hand-picked cases.
// Random propositional formulas over the atoms 1..6 are then checked by their 64-row truth tables
// and, shape for shape, against the one-step-at-a-time algorithms in the naive namespace. The
// tests hand each transformation its input and free only what it returns, copying with treecopy
// wherever an input is needed again. A last group builds chains of a hundred thousand nodes.
static tree *node(const char *label, tree *l, tree *r) { return treecompose(label, l, r); }

// One row of a text table: the text parsed into the input tree, and the text W must write for the
// result.
struct textcase {
    const char *in;
    const char *out;
};

// Runs fn on the parsed input of every case and compares the written result.
template <class F>
static void table(const std::vector<textcase> &cases, F fn)
{
    // The parsed input goes straight to fn and is never freed here, so fn must consume it or
    // return it; only the returned tree is freed.
    for (const textcase &c : cases) {
        tree *r = fn(T(c.in));
        EXPECT_EQ(W(r), c.out) << "input " << c.in;
        treefree(r);
    }
}

// Applies TLFnnfsimp over the whole tree, children before parents, so a constant made low in the
// tree can reduce its parents too, as in "1&(2|^)" giving "1".
static tree *simpall(tree *t) { return treedopost(t, TLFnnfsimp); }

/* ---------------------------------------------------------------------
   Negation and negation normal form
   --------------------------------------------------------------------- */

TEST(TlfNegate, DualOperatorTable)
{
    // TLFdualopr gives a 1-based position in DUALOPRS, so the last of its 18 characters, '_',
    // gives 18, and any character not in it, '\0' included, gives 0.
    EXPECT_EQ(std::strlen(DUALOPRS), 18u);
    EXPECT_EQ(TLFdualopr('E'), 1);
    EXPECT_EQ(TLFdualopr('X'), 3);
    EXPECT_EQ(TLFdualopr('|'), 10);
    EXPECT_EQ(TLFdualopr('_'), 18);
    EXPECT_EQ(TLFdualopr('x'), 0);
    EXPECT_EQ(TLFdualopr('!'), 0);
    EXPECT_EQ(TLFdualopr('\0'), 0);
}

TEST(TlfNegate, PushesOneLevelByDuality)
{
    // A "!" is removed instead of being doubled, so "!(3&4)" becomes "(3&4)", while "&" and "|"
    // swap and pass the negation to their operands; relation operators swap with their partner and
    // keep their operands untouched.
    table({{"AG1", "EF!1"},
           {"EX(1U!2)", "AX(!1R2)"},
           {"A(1R2)", "E(!1U!2)"},
           {"1&!2", "(!1|2)"},
           {"(1|2)&!(3&4)", "((!1&!2)|(3&4))"},  // a "!" is dropped, its operand is not negated
           {"x>3", "(x{3)"},
           {"x{y+1", "(x>(y+1))"},  // relations keep their operands
           {"x<3", "(x}3)"},
           {"x}3", "(x<3)"},
           {"x=3", "(xB3)"},
           {"xB3", "(x=3)"},
           {"AG(x=3)", "EF(xB3)"},
           {"^", "_"},
           {"_&1", "(^|!1)"}},
          TLFnegate);
    // A null tree passes through TLFnegate unchanged.
    EXPECT_EQ(TLFnegate(nullptr), nullptr);
}

TEST(TlfNegate, TwiceGivesTheSameShape)
{
    // Negating twice must give back the exact written form, including relations, constants and
    // operators nested under temporal ones.
    for (const char *s : {"AG(1|!2)", "E((1&x>3)U(!2|3))", "X(^&F_)"}) {
        tree *t = T(s);
        std::string before = W(t);
        t = TLFnegate(TLFnegate(t));
        EXPECT_EQ(W(t), before);
        treefree(t);
    }
}

TEST(TlfNegate, ImplicationAndEquivalence)
{
    tree *t = TLFnegate(node("I", T("1&2"), T("3")));
    EXPECT_EQ(W(t), "((1&2)&!3)");
    treefree(t);
    t = TLFnegate(node("~", T("1"), T("2|3")));
    EXPECT_EQ(W(t), "(1~(!2&!3))");
    treefree(t);
}

TEST(TlfNegate, UnknownOperatorIsFatal)
{
    // A variable name where a formula is expected makes TLFnegate print this message and exit with
    // status 0; EXPECT_EXIT runs each block in a child process, so the unfreed tree there does not
    // reach this process.
    EXPECT_EXIT(
        {
            tree *t = T("x");
            TLFnegate(t);
        },
        ::testing::ExitedWithCode(0), "undefined operator 0 error");
    EXPECT_EXIT(
        {
            tree *t = T("1&(x+1)");
            TLFnegate(t);
        },
        ::testing::ExitedWithCode(0), "undefined operator 0 error");
}

TEST(TlfNnf, TemporalOperatorsRelationsAndConstants)
{
    // TLFnnf pushes negation down to the atoms, so "!!!1" collapses to "!1", "!^" becomes "_", and
    // the operands of ":", ";" and "#" are walked through rather than stopped at.
    table({{"!(x>3)", "(x{3)"},
           {"!(1U2)", "(!1R!2)"},
           {"!(1R!2)", "(!1U2)"},
           {"!AG(1|!2)", "EF(!1&2)"},
           {"!EX!1", "AX1"},
           {"A(!(1&2)U!!3)", "A((!1|!2)U3)"},
           {"!1", "!1"},
           {"!!!1", "!1"},
           {"!^", "_"},
           {"!(x=y)&1", "((xBy)&1)"},
           {"(1:!(2&3));!_", "((1:(!2|!3));^)"},  // guard, action and list separators are walked through
           {"1#!(1|2)", "(1#(!1&!2))"}},
          TLFnnf);
    // A null tree passes through TLFnnf unchanged.
    EXPECT_EQ(TLFnnf(nullptr), nullptr);
}

TEST(TlfNnf, ImplicationAndEquivalence)
{
    struct {
        tree *in;
        const char *out;
    } cases[] = {
        {node("I", T("1"), T("!2")), "(!1|!2)"},
        {node("I", T("!(1&2)"), T("3")), "((1&2)|3)"},
        {node("~", T("1"), T("2")), "((!1|2)&(1|!2))"},
        {node("~", T("1&2"), T("!3")), "(((!1|!2)|!3)&((1&2)|3))"},
        {node("!", nullptr, node("I", T("1"), T("2"))), "(1&!2)"},
        {node("A", nullptr, node("G", nullptr, node("~", T("1"), T("X2")))), "AG((!1|X2)&(1|X!2))"},
    };
    for (auto &c : cases) {
        tree *r = TLFnnf(c.in);
        EXPECT_EQ(W(r), c.out);
        treefree(r);
    }
}

TEST(TlfNnf, UnknownOperatorIsLoggedAndKept)
{
    // The log is swapped for a scratch file so that the line can be read back, and restored at the
    // end so later tests write to the stream they had.
    FILE *saved = qeblog;
    qeblog = std::tmpfile();
    ASSERT_NE(qeblog, nullptr);
    // The unknown node x is logged and kept, while the known part "!(1&2)" is still rewritten
    // beside it.
    tree *t = TLFnnf(T("!(1&2)|x"));
    EXPECT_EQ(W(t), "((!1|!2)|x)");
    treefree(t);
    // The scratch file was written from the start, so it must be rewound before fgets can read the
    // logged line.
    std::rewind(qeblog);
    char line[128] = "";
    ASSERT_NE(std::fgets(line, sizeof line, qeblog), nullptr);
    EXPECT_STREQ(line, "undefined operator 1: x\n");
    std::fclose(qeblog);
    qeblog = saved;
}

/* ---------------------------------------------------------------------
   Simplification and folding
   --------------------------------------------------------------------- */

TEST(TlfSimp, LiteralAndConstantRules)
{
    // Atoms are compared by their number, so "5&!5" folds to "_" and "5|5" to "5"; variable names
    // such as x are not atoms and get no such rule.
    table({{"5&!5", "_"},
           {"!5&5", "_"},
           {"5&5", "5"},
           {"!5&!5", "!5"},
           {"5&6", "(5&6)"},
           {"^&(1|2)", "(1|2)"},
           {"(1|2)&^", "(1|2)"},
           {"(1|2)&_", "_"},
           {"_&(1|2)", "_"},
           {"5|!5", "^"},
           {"!5|5", "^"},
           {"5|5", "5"},
           {"!5|!5", "!5"},
           {"1|_", "1"},
           {"_|1", "1"},
           {"1|^", "^"},
           {"^|1", "^"},
           {"!^", "_"},
           {"!_", "^"},
           {"1&(2|^)", "1"},
           {"!(1&!1)", "^"},
           {"(x>3)&^", "(x>3)"},
           {"x&x", "(x&x)"},  // variable names are not atoms
           {"!x|x", "(!x|x)"},
           {"A(1&_)", "A_"}},
          simpall);
    // A null tree passes through TLFnnfsimp unchanged.
    EXPECT_EQ(TLFnnfsimp(nullptr), nullptr);
}

TEST(TlfSimp, ValueOperatorsAndGuards)
{
    struct {
        tree *in;
        const char *out;
    } cases[] = {
        {node("N", T("1"), T("^")), "1"},
        {node("N", T("^"), T("2")), "2"},
        {node("N", T("1"), T("_")), "_"},
        {node("N", T("1"), T("!1")), "(1N!1)"},  // only the constant rules
        {node("M", T("1"), T("_")), "1"},
        {node("M", T("^"), T("2")), "^"},
        {node("M", T("1"), T("!1")), "(1M!1)"},
        // one node: the guard's children are simplified once more
        {node(":", T("1&^"), T("2|_")), "(1:2)"},
        {node(":", T("3+4"), nullptr), "(7:)"},
    };
    // From these cases: N gives the other operand when one side is "^" and "_" when its right side
    // is "_"; M gives its left when the right is "_" and "^" when the left is "^"; neither rule
    // looks at complementary operands.
    for (auto &c : cases) {
        tree *r = TLFnnfsimp(c.in);
        EXPECT_EQ(W(r), c.out);
        treefree(r);
    }
}

// Only results inside the 32-bit signed range fold: "2147483646+1" reaches 2147483647 and folds,
// "2147483647+1" would pass it and is kept, and so are operands past that range, division or
// remainder by zero and text like "3x"; "7-9" writes "0".
TEST(TlfSimp, ConstantFolding)
{
    table({{"3+4", "7"},
           {"7-9", "0"},
           {"9-7", "2"},
           {"6*7", "42"},
           {"7/2", "3"},
           {"7%3", "1"},
           {"(1+2)*3", "9"},
           {"3<4", "^"},
           {"4<4", "_"},
           {"3=3", "^"},
           {"3=4", "_"},
           {"4>3", "^"},
           {"3B3", "_"},
           {"3B4", "^"},
           {"7{9", "^"},
           {"9{9", "^"},
           {"9{7", "_"},
           {"4}5", "_"},
           {"5}5", "^"},
           {"1+2=3", "^"},
           {"x+1", "(x+1)"},
           {"(x+0)*2", "((x+0)*2)"},
           {"2147483647*1", "2147483647"},
           {"2147483646+1", "2147483647"},
           // not folded: division by zero, results and operands past 32 bits, non-numbers
           {"7/0", "(7/0)"},
           {"7%0", "(7%0)"},
           {"0/0", "(0/0)"},
           {"2147483647+1", "(2147483647+1)"},
           {"65536*65536", "(65536*65536)"},
           {"2147483648=1", "(2147483648=1)"},
           {"99999999999999999999<1", "(99999999999999999999<1)"},
           {"3x+1", "(3x+1)"}},
          simpall);
    // A conjunction of two atoms comes out of TLFnnfsimpATF unchanged.
    tree *t = TLFnnfsimpATF(node("&", T("1"), T("2")));
    EXPECT_EQ(W(t), "(1&2)");
    treefree(t);
}

/* ---------------------------------------------------------------------
   Reduction
   --------------------------------------------------------------------- */

TEST(TlfRed, Helpers)
{
    // TLFisprop accepts null and trees of atoms, "!", "&" and "|"; a constant, a variable name, a
    // temporal operator or a relation anywhere makes it false.
    EXPECT_TRUE(TLFisprop(nullptr));
    for (const char *s : {"1", "!1", "1&!(2|3)", "!!1"}) {
        tree *t = T(s);
        EXPECT_TRUE(TLFisprop(t)) << s;
        treefree(t);
    }
    for (const char *s : {"^", "1&_", "x", "AG1", "1&(x>2)"}) {
        tree *t = T(s);
        EXPECT_FALSE(TLFisprop(t)) << s;
        treefree(t);
    }

    // TLFisneg matches an atom with its single negation only, not with a double one; TLFissame
    // compares literals alone, so the two non-literal trees below count as different.
    tree *a = T("5"), *na = T("!5"), *nb = T("!6"), *nna = T("!!5");
    EXPECT_TRUE(TLFisneg(a, na));
    EXPECT_TRUE(TLFisneg(na, a));
    EXPECT_FALSE(TLFisneg(a, nb));
    EXPECT_FALSE(TLFisneg(a, nna));
    EXPECT_TRUE(TLFissame(na, na));
    EXPECT_TRUE(TLFissame(nna, nna));
    EXPECT_FALSE(TLFissame(na, nna));
    EXPECT_FALSE(TLFissame(na, nb));
    tree *x = T("!(1&2)"), *y = T("!(1&3)");
    EXPECT_FALSE(TLFissame(x, y));  // only literals are compared
    for (tree *t : {a, na, nb, nna, x, y})
        treefree(t);

    tree *f = T("(2|3)&(!4&((5|1)&!6))");
    // tislit scans the top chain of the given operator and returns the first literal it meets,
    // here "!4" after skipping "(2|3)"; it is freed apart from f, and a top of another operator
    // gives null.
    tree *l = tislit(f, '&');
    EXPECT_EQ(W(l), "!4");
    treefree(l);
    EXPECT_EQ(tislit(f, '|'), nullptr);
    treefree(f);
    f = T("(2&3)|1");
    l = tislit(f, '|');
    EXPECT_EQ(W(l), "1");
    treefree(l);
    treefree(f);

    // TLFnnfred0 replaces every occurrence of the literal's atom by the constant that makes the
    // literal true, even under "!": with 1, "!1" becomes "!^"; with "!1", each 1 becomes "_";
    // nothing is simplified afterwards.
    table({{"1&(2|(1&!1))", "(^&(2|(^&!^)))"}, {"(1|2)&(x>1)&(1;1)", "((^|2)&((x>1)&(^;^)))"}},
          [](tree *t) {
              tree *lit = T("1");
              t = TLFnnfred0(t, lit);
              treefree(lit);
              return t;
          });
    table({{"!1|(2&1)|!!1", "(!_|((2&_)|!!_))"}}, [](tree *t) {
        tree *lit = T("!1");
        t = TLFnnfred0(t, lit);
        treefree(lit);
        return t;
    });
}

// The literal taken out is substituted into the whole tree, its own place included, before the
// rest is reduced and it is hung back on the right; tislit skips constants, so in "1&(1|2)" the
// chain "^&(^|2)" has no literal and 2 is taken out of "(^|2)" instead.
TEST(TlfRed, OnePassPutsTheLiteralsOutside)
{
    // the literals of the top chain, first found outermost, are made true
    // throughout; an inner "|" chain makes its own literals false inside it
    table({{"1&(1|2)", "((^&((^|_)|2))&1)"},
           {"(2|!3)&!3&2", "((((^|!_)&(!_&^))&2)&!3)"},
           {"1|(2&!1)", "((_|((^&!_)&2))|1)"},
           {"!(1&2)", "!(((^&^)&2)&1)"},
           {"x>1", "(x>1)"}},
          TLFnnfred);
}

TEST(TlfRed, ReducesThePropositionalParts)
{
    // TLFred reduces the propositional parts until they simplify, "1&(1|2)" to "1"; a constant is
    // not propositional, so "^&(1|2)" is left as it is.
    table({{"1&(1|2)", "1"},
           {"1&!1", "_"},
           {"(2|!3)&!3&2", "(!3&2)"},
           {"1&2&(3|!1)", "((1&2)&3)"},
           {"AG(1&(1|2))", "AG1"},
           {"^&(1|2)", "(^&(1|2))"},  // a constant is not propositional: only the part beside it
           {"(1|(2&1))&(x>1)", "(1&(x>1))"},
           {"E((1&!1)U(2|!2))", "E(_U^)"},
           {"5", "5"}},
          TLFred);
    // A null tree passes through TLFred unchanged.
    EXPECT_EQ(TLFred(nullptr), nullptr);
}

/* ---------------------------------------------------------------------
   Clause and cube normal forms
   --------------------------------------------------------------------- */

TEST(TlfCnf, ClauseSets)
{
    // Clauses are ordered by atom number, numerically so 9 precedes 10; complementary literals
    // turn a clause into "^"; a clause is dropped only when a clause after it is contained in it,
    // so "(1|2)&1" loses "1|2" but "1&(1|2)" keeps it.
    table({{"3|1", "(1|3)"},
           {"1|!1", "^"},
           {"2|2", "2"},
           {"!2|!2", "!2"},
           {"(1&2)|3", "((1|3)&(2|3))"},
           {"(1&!1)|2", "2"},
           {"(1|2)&1", "1"},  // 1 | 2 contains the clause 1 after it
           {"1&(1|2)", "(1&(1|2))"},  // but a clause before it stays
           {"(1|2)&(3|2|1)", "((1|2)&(1|(2|3)))"},
           {"(1|3|2)&(2|1)", "(1|2)"},
           {"10|9", "(9|10)"},
           {"(10|2)|(9|!2)", "^"},
           {"(!4|2)|(3|!1)", "(!1|(2|(3|!4)))"},
           {"(1&2)|(3&4)", "((1|3)&((1|4)&((2|3)&(2|4))))"},
           {"(1&2)|(!1&3)", "((1|3)&((!1|2)&(2|3)))"},
           {"1&!1", "_"},
           {"1&2&!1", "(1&(2&!1))"},
           {"^", "^"},
           {"_", "_"},
           {"1&^", "1"},
           {"^|1", "^"},
           {"_|(1&2)", "(1&2)"},
           {"!7", "!7"}},
          TLFcnf);
    // A null tree passes through TLFcnf unchanged.
    EXPECT_EQ(TLFcnf(nullptr), nullptr);
}

TEST(TlfCnf, CubeSets)
{
    // TLFdnf is the dual form: cubes ordered by atom number, complementary cubes removed and
    // "(1&2)|1" absorbed into "1".
    table({{"(1|2)&3", "((1&3)|(2&3))"},
           {"3&1", "(1&3)"},
           {"1&!1", "_"},
           {"(1&2)|1", "1"},
           {"(1|!2)&(2|3)", "((1&2)|((1&3)|(!2&3)))"},
           {"^", "^"}},
          TLFdnf);
}

// Each call inserts 3 into the given clause: it lands in atom order, a second 3 is not added, and
// "!3" in the clause turns it into "^".
TEST(TlfCnf, Steps)
{
    // insertion keeps the order of the atom numbers and one copy of each
    table({{"2|5", "(2|(3|5))"}, {"3", "3"}, {"1|3", "(1|3)"}, {"!3|4", "^"}},
          [](tree *c) { return TLFcnfinsert(T("3"), c, 0); });
    // The third argument is 1 for a negated literal; "^" absorbs the literal, while the empty
    // clause "_" gives the literal alone.
    tree *t = TLFcnfinsert(T("!3"), T("^"), 1);
    EXPECT_EQ(W(t), "^");
    treefree(t);
    t = TLFcnfinsert(T("!3"), T("_"), 1);
    EXPECT_EQ(W(t), "!3");
    treefree(t);

    // TLFcnfmerge unites two clauses into one ordered clause with one copy of 4, and complementary
    // literals make the union "^".
    t = TLFcnfmerge(T("2|4|6"), T("1|4|5"));
    EXPECT_EQ(W(t), "(1|(2|(4|(5|6))))");
    treefree(t);
    t = TLFcnfmerge(T("2|!4"), T("1|4"));
    EXPECT_EQ(W(t), "^");
    treefree(t);
    t = TLFcnfmerge(T("_"), T("1|4"));
    EXPECT_EQ(W(t), "(1|4)");
    treefree(t);

    // TLFcnfdistr ors each clause of the left set with each clause of the right; TLFcnfdistr2 ors
    // one clause into each clause of a set, leaving a clause made "^" in place unsimplified.
    t = TLFcnfdistr(T("1&2"), T("3&4"));
    EXPECT_EQ(W(t), "(((1|3)&(1|4))&((2|3)&(2|4)))");
    treefree(t);
    t = TLFcnfdistr2(T("1|2"), T("!1&3"));
    EXPECT_EQ(W(t), "(^&(1|(2|3)))");
    treefree(t);

    // TLFin is true when some clause of the set lies inside c; TLFinc tests that every literal of
    // its first clause occurs in the second, TLFinc1 tests one literal.
    tree *c = T("1|2|3");
    tree *s = T("4&(2|1)");
    EXPECT_TRUE(TLFin(c, s));
    EXPECT_TRUE(TLFinc(s->right, c));
    EXPECT_FALSE(TLFinc(c, s->right));
    EXPECT_TRUE(TLFinc1(s->right->left, c));
    EXPECT_FALSE(TLFinc1(s->left, c));
    treefree(s);
    s = T("4&(!2|1)");
    EXPECT_FALSE(TLFin(c, s));
    treefree(s);
    treefree(c);

    // TLFcnfsimpinsert drops the clause when the set already holds a clause inside it ("2" inside
    // "1|2") and otherwise puts it in front; TLFcnfsimp and TLFcnfsimp2 give the results written
    // below.
    t = TLFcnfsimpinsert(T("1|2"), T("3&2"));
    EXPECT_EQ(W(t), "(3&2)");
    treefree(t);
    t = TLFcnfsimpinsert(T("1|2"), T("3&(2|1|4)"));
    EXPECT_EQ(W(t), "((1|2)&(3&(2|(1|4))))");
    treefree(t);
    t = TLFcnfsimp(T("(1|2)&(3&1)"));
    EXPECT_EQ(W(t), "(3&1)");
    treefree(t);
    t = TLFcnfsimp2(T("(1|2)&(3|4)"), T("3"));
    EXPECT_EQ(W(t), "((1|2)&3)");
    treefree(t);
}

TEST(TlfCnf, NotAFormulaOfLiteralsIsFatal)
{
    // TLFcnf accepts only literals, constants, "&" and "|"; a temporal operator or a relation
    // makes it exit with this message.
    EXPECT_EXIT(
        {
            tree *t = T("1&AG2");
            TLFcnf(t);
        },
        ::testing::ExitedWithCode(0), "TLFcnf error");
    EXPECT_EXIT(
        {
            tree *t = T("(x>1)|2");
            TLFcnf(t);
        },
        ::testing::ExitedWithCode(0), "TLFcnf error");
    // TLFcnfmerge takes clauses only, so a conjunction operand is fatal.
    EXPECT_EXIT(
        {
            tree *t = T("1&2");
            TLFcnfmerge(t, T("3"));
        },
        ::testing::ExitedWithCode(0), "TLFmerge error");
}

/* ---------------------------------------------------------------------
   Classification
   --------------------------------------------------------------------- */

TEST(TlfClass, OperatorMask)
{
    // The single-operator cases show the bits: A 0x01, E 0x02, F 0x04, G 0x08, R 0x10, U 0x20, X
    // 0x40; 0x80 shows up in "GG1", "AG(1|AF2)" and "A(1U(2U3))" but not for two A side by side.
    struct {
        const char *in;
        unsigned mask;
    } cases[] = {
        {"AG(1|AF2)", 0x01 | 0x04 | 0x08 | 0x80},
        {"AG1", 0x09},
        {"1&!2", 0},
        {"x>3", 0},
        {"E(1U2)", 0x22},
        {"A(1R2)", 0x11},
        {"EX1", 0x42},
        {"(AG1)&(EF2)", 0x0F},
        {"(AF1)&(AG2)", 0x0D},  // two A side by side are not nested
        {"GG1", 0x88},
        {"A(1U(2U3))", 0xA1},
        {"E((X1)U(X2))", 0x62},
    };
    for (auto &c : cases) {
        tree *t = T(c.in);
        EXPECT_EQ(TLFnnftype(t), c.mask) << c.in;
        treefree(t);
    }
    // A null tree gives an empty mask.
    EXPECT_EQ(TLFnnftype(nullptr), 0);
}

TEST(TlfClass, CtlShape)
{
    // By these cases TLFisCTLx gives 1 when each A or E is followed by exactly one temporal
    // operator or by FG or GF, and a purely propositional formula counts as 1.
    struct {
        const char *in;
        int ctl;
    } cases[] = {
        {"AG1", 1},         {"G1", 0},          {"A(1U2)", 1},     {"E(1R!2)", 1},
        {"AFG1", 1},        {"AGF1", 1},        {"EGF1", 1},       {"EFG1", 1},
        {"AFF1", 0},        {"AGG1", 0},        {"E(1&2)", 0},     {"A1", 0},
        {"AXEF1", 1},       {"1&!2", 1},        {"(AG1)&(EF2)", 1}, {"AG(1|F2)", 0},
        {"AG(1|AF2)", 1},   {"A((AX1)U2)", 1},  {"A(X1U2)", 0},    {"AGFG1", 0},
    };
    for (auto &c : cases) {
        tree *t = T(c.in);
        EXPECT_EQ(TLFisCTLx(t), c.ctl) << c.in;
        treefree(t);
    }
    // A null tree counts as 1 for TLFisCTLx.
    EXPECT_EQ(TLFisCTLx(nullptr), 1);
}

/* ---------------------------------------------------------------------
   Random propositional formulas

   Truth tables over the atoms 1..6 must survive every transformation.  The
   normal forms and the reduction are also compared, shape for shape, with
   the plain one-step-at-a-time algorithms below (one literal inserted or
   substituted at a time, every clause set simplified again at every level),
   which the library replaces by single passes.
   --------------------------------------------------------------------- */

namespace naive {

// An atom is a label starting with a digit; "^", "_" and operator labels are not.
static bool isatom(const tree *t) { return t && t->label[0] >= '0' && t->label[0] <= '9'; }
static bool is(const tree *t, char c) { return t && t->label[0] == c; }
// The atom number of a literal, looking under a "!"; atoll-style parsing reads multi-digit numbers
// such as "10".
static int num(const tree *lit) { return std::atoi((is(lit, '!') ? lit->right : lit)->label); }

// Inserts a literal into an ordered clause, consuming both; neg says whether the literal is
// negated. "^" absorbs it, "_" yields it, the same atom with the same sign keeps C, and opposite
// signs make the whole clause "^".
static tree *insert(tree *lit, tree *C, int neg)
{
    if (is(C, '^')) {
        treefree(lit);
        return C;
    }
    if (is(C, '_')) {
        treefree(C);
        return lit;
    }
    int n = num(lit);
    if (!is(C, '|')) {
        int m = num(C);
        if (m == n) {
            if (neg == (is(C, '!') ? 1 : 0)) {
                treefree(lit);
                return C;
            }
            treefree(lit);
            treefree(C);
            return treeconst(1);
        }
        return n < m ? node("|", lit, C) : node("|", C, lit);
    }
    // C is "h|r" with h its smallest literal: the node is freed and the literal goes into h first.
    // For 3 into "2|5", h gives "2|3", whose right part 3 then goes into "5", giving "(2|(3|5))".
    tree *h = C->left, *r = C->right;
    treenodefree(C);
    tree *x = insert(lit, h, neg);
    // A tautology found at the head makes the rest of the clause irrelevant, so r is freed.
    if (is(x, '^')) {
        treefree(r);
        return x;
    }
    // A single node means the literal equalled h, so the tail r is joined back unchanged.
    if (!is(x, '|'))
        return node("|", x, r);
    x->right = insert(x->right, r, is(x->right, '!') ? 1 : 0);
    return x;
}

// Unites clause A into clause B one literal at a time, left to right, through insert; a constant A
// either absorbs B or leaves it.
static tree *merge(tree *A, tree *B)
{
    if (is(A, '!'))
        return insert(A, B, 1);
    if (is(A, '^')) {
        treefree(B);
        return A;
    }
    if (is(A, '_')) {
        treefree(A);
        return B;
    }
    if (is(A, '|')) {
        tree *l = A->left, *r = A->right;
        treenodefree(A);
        return merge(l, merge(r, B));
    }
    return insert(A, B, 0);
}

// Ors clause A into each clause of set B; A is copied for every left branch and consumed by the
// last, a "^" clause stays "^" and an empty clause gives A.
static tree *distr2(tree *A, tree *B)
{
    if (is(B, '^')) {
        treefree(A);
        return B;
    }
    if (is(B, '_')) {
        treefree(B);
        return A;
    }
    if (is(B, '&')) {
        B->left = distr2(treecopy(A), B->left);
        B->right = distr2(A, B->right);
        return B;
    }
    return merge(A, B);
}

// Ors two clause sets by distributing each clause of A over a copy of B, finishing with distr2
// when A is a single clause.
static tree *distr(tree *A, tree *B)
{
    if (is(A, '^')) {
        treefree(B);
        return A;
    }
    if (is(A, '_')) {
        treefree(A);
        return B;
    }
    if (is(A, '&')) {
        A->left = distr(A->left, treecopy(B));
        A->right = distr(A->right, B);
        return A;
    }
    return distr2(A, B);
}

// Whether the literal occurs in clause C, compared with TLFissame.
static bool inc1(const tree *lit, const tree *C)
{
    if (is(C, '|'))
        return inc1(lit, C->left) || inc1(lit, C->right);
    return TLFissame(lit, C);
}

// Whether every literal of clause D occurs in clause C.
static bool inc(const tree *D, const tree *C)
{
    if (is(D, '|'))
        return inc(D->left, C) && inc(D->right, C);
    return inc1(D, C);
}

// Whether some clause of set B lies inside clause C; any other node in B matches nothing.
static bool in(const tree *C, const tree *B)
{
    if (is(B, '&'))
        return in(C, B->left) || in(C, B->right);
    if (is(B, '|'))
        return inc(B, C);
    if (isatom(B) || is(B, '!'))
        return inc1(B, C);
    return false;
}

// Conjoins set A onto B clause by clause, dropping a clause of A when B already holds a clause
// inside it; since the right part is done first, each clause is compared only with those after it.
static tree *simp2(tree *A, tree *B)
{
    if (is(A, '^')) {
        treefree(A);
        return B;
    }
    if (is(A, '_')) {
        treefree(B);
        return A;
    }
    if (is(A, '&')) {
        tree *l = A->left, *r = A->right;
        treenodefree(A);
        return simp2(l, simp2(r, B));
    }
    if (in(A, B)) {
        treefree(A);
        return B;
    }
    return node("&", A, B);
}

// Applies subsumption at every "&" level, innermost first.
static tree *cnfsimp(tree *S)
{
    if (!is(S, '&'))
        return S;
    tree *l = cnfsimp(S->left), *r = cnfsimp(S->right);
    treenodefree(S);
    return simp2(l, r);
}

// Converts a formula in negation normal form to a clause set: conjunctions keep their converted
// operands, disjunctions are distributed, then constants are simplified everywhere and subsumption
// runs again on the whole set.
static tree *cnf(tree *f)
{
    if (isatom(f) || is(f, '!') || is(f, '^') || is(f, '_'))
        return f;
    tree *L = cnf(f->left), *R = cnf(f->right);
    if (is(f, '&')) {
        f->left = L;
        f->right = R;
    } else {
        treenodefree(f);
        f = distr(L, R);
    }
    f = treedopost(f, TLFnnfsimp);
    if (is(f, '&')) {
        tree *l = cnfsimp(f->left), *r = cnfsimp(f->right);
        treenodefree(f);
        f = simp2(l, r);
    }
    return f;
}

// On "&" the literal found is substituted as true; on "|" its negation is, making it false; the
// rest is reduced and the literal hung on the right with the same operator. "1&(1|2)" becomes
// "((^&((^|_)|2))&1)".
static tree *nnfred(tree *f)
{
    if (is(f, '&') || is(f, '|')) {
        char op[2] = {f->label[0], '\0'};
        if (tree *L = tislit(f, op[0])) {
            tree *sub = op[0] == '&' ? treecopy(L) : TLFnegate(treecopy(L));
            f = TLFnnfred0(f, sub);
            treefree(sub);
            return node(op, nnfred(f), L);
        }
        // Without a literal in its chain the node stays and both children are reduced on their
        // own.
        f->left = nnfred(f->left);
        f->right = nnfred(f->right);
    } else if (is(f, '!')) {
        f->right = nnfred(f->right);
    }
    return f;
}

// An atom or a propositional "!", "&" or "|" node gets literal extraction and simplification
// twice; TLFisprop accepts null, so the empty left side of "!" passes. Any other node is kept and
// its children reduced.
static tree *red(tree *f)
{
    if (!f)
        return f;
    if (isatom(f) || ((is(f, '!') || is(f, '&') || is(f, '|')) && TLFisprop(f->left) && TLFisprop(f->right))) {
        f = treedopost(nnfred(f), TLFnnfsimp);
        return treedopost(nnfred(f), TLFnnfsimp);
    }
    f->left = red(f->left);
    f->right = red(f->right);
    return f;
}

}  // namespace naive

// A random formula over the atoms 1..6 with "&", "|", "!", "I", "~" and the
// constants (the last three operators only when full).
static tree *randomformula(std::mt19937 &rng, int depth, bool full)
{
    int pick = static_cast<int>(rng() % 16);
    if (depth == 0 || pick < 4) {
        if (pick == 0)
            return treeconst(static_cast<int>(rng() % 2));
        char label[2] = {static_cast<char>('1' + rng() % 6), '\0'};
        tree *a = node(label, nullptr, nullptr);
        return rng() % 3 == 0 ? node("!", nullptr, a) : a;
    }
    if (full && pick < 6)
        return node("!", nullptr, randomformula(rng, depth - 1, full));
    const char *op = pick < 11 ? "&" : "|";
    if (full && pick == 14)
        op = "I";
    if (full && pick == 15)
        op = "~";
    return node(op, randomformula(rng, depth - 1, full), randomformula(rng, depth - 1, full));
}

// Atom k is bit k-1 of v; only the first label character is read, which is enough for the
// single-digit atoms 1..6.
static bool eval(const tree *t, unsigned v)
{
    switch (t->label[0]) {
    case '^': return true;
    case '_': return false;
    case '!': return !eval(t->right, v);
    case '&': return eval(t->left, v) && eval(t->right, v);
    case '|': return eval(t->left, v) || eval(t->right, v);
    case 'I': return !eval(t->left, v) || eval(t->right, v);
    case '~': return eval(t->left, v) == eval(t->right, v);
    default: return (v >> (t->label[0] - '1')) & 1;
    }
}

// Bit v is set when the formula holds under assignment v; 64 rows cover all 2^6 assignments of the
// atoms 1..6.
static uint64_t truthtable(const tree *t)
{
    uint64_t r = 0;
    for (unsigned v = 0; v < 64; v++)
        if (eval(t, v))
            r |= uint64_t(1) << v;
    return r;
}

static bool isnnf(const tree *t)
{
    if (!t)
        return true;
    if (t->label[0] == 'I' || t->label[0] == '~')
        return false;
    if (t->label[0] == '!')
        return naive::isatom(t->right);
    return isnnf(t->left) && isnnf(t->right);
}

// A chain of op over literals whose atom numbers strictly increase.
static bool ordered(const tree *c, char op)
{
    // Starting from 0 requires each atom to be at least 1 and larger than the one before; the walk
    // follows right operands and stops at the first node that is not op.
    int last = 0;
    for (;; c = c->right) {
        const tree *lit = naive::is(c, op) ? c->left : c;
        const tree *a = naive::is(lit, '!') ? lit->right : lit;
        if (!naive::isatom(a) || std::atoi(a->label) <= last)
            return false;
        last = std::atoi(a->label);
        if (!naive::is(c, op))
            return true;
    }
}

// A constant, or a tree of outer over ordered chains of inner.
static bool normalform(const tree *t, char outer, char inner)
{
    // Constants are allowed only as the whole result, never as an operand of the outer operator.
    if (naive::is(t, '^') || naive::is(t, '_'))
        return true;
    if (naive::is(t, outer))
        return normalform(t->left, outer, inner) && !naive::is(t->left, '^') && !naive::is(t->left, '_') &&
               normalform(t->right, outer, inner) && !naive::is(t->right, '^') && !naive::is(t->right, '_');
    return ordered(t, inner);
}

TEST(TlfRandom, TransformationsKeepTheTruthTable)
{
    std::mt19937 rng(20240607);
    for (int i = 0; i < 3000; i++) {
        // Depth cycles through 2..6 so that both small and large formulas occur.
        tree *f = randomformula(rng, 2 + i % 5, true);
        std::string text = W(f);
        uint64_t tt = truthtable(f);

        tree *n = TLFnnf(treecopy(f));
        EXPECT_TRUE(isnnf(n)) << text << " -> " << W(n);
        EXPECT_EQ(truthtable(n), tt) << "nnf " << text;

        tree *s = simpall(treecopy(n));
        EXPECT_EQ(truthtable(s), tt) << "simp " << text;
        treefree(s);

        tree *r = TLFred(treecopy(f));
        EXPECT_EQ(truthtable(r), tt) << "red " << text;
        tree *nr = naive::red(treecopy(f));
        EXPECT_EQ(W(r), W(nr)) << "red " << text;
        treefree(r);
        treefree(nr);

        tree *one = TLFnnfred(treecopy(n));
        tree *naiveone = naive::nnfred(treecopy(n));
        EXPECT_EQ(W(one), W(naiveone)) << "nnfred " << text;
        EXPECT_EQ(truthtable(one), tt) << "nnfred " << text;
        treefree(one);
        treefree(naiveone);

        tree *c = TLFcnf(treecopy(n));
        EXPECT_TRUE(normalform(c, '&', '|')) << text << " -> " << W(c);
        EXPECT_EQ(truthtable(c), tt) << "cnf " << text;
        tree *nc = naive::cnf(treecopy(n));
        EXPECT_EQ(W(c), W(nc)) << "cnf " << text;
        treefree(c);
        treefree(nc);

        // TLFdnf consumes n, the tree the earlier steps only copied, so n needs no separate free.
        tree *d = TLFdnf(n);
        EXPECT_TRUE(normalform(d, '|', '&')) << text << " -> " << W(d);
        EXPECT_EQ(truthtable(d), tt) << "dnf " << text;
        treefree(d);
        treefree(f);
        if (HasFailure())
            break;
    }
}

// A reduction that calls its result settled must get the result back when
// it reduces it again, and an operand passed as settled must give the tree
// that reducing it again gives.  The formulas mix in nodes that are not
// propositional ("I", "~", ":", "G", "="), so that reductions stop and start
// below them; over six atoms, literal substitutions cascade often enough for
// both outcomes to occur.
TEST(TlfRandom, SettledReductionsAreFixedPoints)
{
    std::mt19937 rng(99);
    auto mixed = [&](int depth) {
        tree *f = randomformula(rng, depth, true);
        switch (rng() % 4) {
        case 0: return node(":", f, randomformula(rng, depth, false));
        case 1: return node("G", nullptr, f);
        case 2: return node("&", f, node("=", node("7", nullptr, nullptr), node("3", nullptr, nullptr)));
        default: return f;
        }
    };
    int settled = 0, unsettled = 0;
    for (int i = 0; i < 3000 && !HasFailure(); i++) {
        tree *f = mixed(2 + i % 5);
        std::string text = W(f);
        TLFreduced info;
        // TLFredknown must match plain TLFred, and fills info with whether its result is settled.
        tree *r = TLFredknown(treecopy(f), nullptr, nullptr, &info);
        tree *plain = TLFred(treecopy(f));
        EXPECT_EQ(W(r), W(plain)) << text;
        if (info.settled) {
            settled++;
            tree *again = TLFred(treecopy(r));
            EXPECT_EQ(W(again), W(r)) << "settled " << text;
            treefree(again);
        } else {
            unsettled++;
        }
        // r as the operand of a new node, with what its reduction found out.
        for (const char *op : {":", "&", "|", "U"}) {
            tree *g = mixed(2);
            tree *parent = node(op, treecopy(r), treecopy(g));
            // The info from reducing r is passed along with r as the new node's left operand; the
            // result must match reducing the same tree with no such information.
            tree *knownway = TLFredknown(treecopy(parent), &info, nullptr, nullptr);
            tree *plainway = TLFred(parent);
            EXPECT_EQ(W(knownway), W(plainway)) << op << " over " << text;
            treefree(knownway);
            treefree(plainway);
            treefree(g);
        }
        treefree(plain);
        treefree(r);
        treefree(f);
    }
    // Both counts must be large so that the settled and the unsettled branch are each really
    // exercised.
    EXPECT_GT(settled, 100);
    EXPECT_GT(unsettled, 100);
}

// Clause sets of simplified operands in both orders, so that subsumption
// meets clauses of every length on either side.
TEST(TlfRandom, ConjunctionsOfNormalForms)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; i++) {
        tree *a = randomformula(rng, 4, false);
        tree *b = randomformula(rng, 4, false);
        // TLFcnf and TLFdnf consume a and b, whose results become the operands owned by f.
        tree *f = node(i % 2 ? "&" : "|", TLFcnf(a), TLFdnf(b));
        std::string text = W(f);
        uint64_t tt = truthtable(f);
        tree *c = TLFcnf(treecopy(f));
        tree *nc = naive::cnf(treecopy(f));
        EXPECT_EQ(W(c), W(nc)) << text;
        EXPECT_EQ(truthtable(c), tt) << text;
        treefree(c);
        treefree(nc);
        treefree(f);
        if (HasFailure())
            break;
    }
}

// Clause sets over more atoms, numbered past one digit (their order is
// numeric), from formulas deep enough that the distributions merge long
// clauses, most of them with complementary literals.
static const char *const manyatoms[] = {"3", "8", "9", "10", "11", "27", "30", "99", "100"};

TEST(TlfRandom, DistributionsOfLongClauses)
{
    std::mt19937 rng(11);
    // The lambda takes itself as a parameter to recurse; one call in eight ends early in a
    // literal, so depths vary.
    auto formula = [&rng](auto &self, int depth) -> tree * {
        if (depth == 0 || rng() % 8 == 0) {
            tree *a = node(manyatoms[rng() % 9], nullptr, nullptr);
            return rng() % 2 ? node("!", nullptr, a) : a;
        }
        return node(rng() % 2 ? "&" : "|", self(self, depth - 1), self(self, depth - 1));
    };
    for (int i = 0; i < 300; i++) {
        tree *f = formula(formula, 3 + i % 4);
        std::string text = W(f);
        tree *c = TLFcnf(treecopy(f));
        // naive::cnf consumes f, so f is not freed separately.
        tree *nc = naive::cnf(f);
        EXPECT_EQ(W(c), W(nc)) << text;
        treefree(c);
        treefree(nc);
        if (HasFailure())
            break;
    }
}

/* ---------------------------------------------------------------------
   Long chains: right operands are followed in loops
   --------------------------------------------------------------------- */

TEST(TlfLong, ChainsOfAHundredThousand)
{
    const int n = 100000;
    tree *chain = T("1");
    // The atoms i%50+2 run over 2..51, each negated, so the chain holds 51 distinct literals
    // counting the final 1.
    for (int i = 2; i <= n; i++)
        chain = node("&", node("!", nullptr, treenum(i % 50 + 2)), chain);
    tree *list = node(";", node("!", nullptr, chain), T("AG1"));

    // Negation normal form turns the negated conjunction into a "|" chain, and the list's AG1
    // gives mask 0x09.
    list = TLFnnf(list);
    EXPECT_STREQ(list->left->label, "|");
    EXPECT_EQ(TLFnnftype(list), 0x09);
    EXPECT_EQ(TLFisCTLx(list), 1);
    EXPECT_TRUE(TLFisprop(list->left));
    // Negating back restores a conjunction of all n literals.
    list->left = TLFnegate(list->left);
    EXPECT_EQ(treesizeof('&', list->left), n);

    list = TLFred(list);  // 51 distinct literals: "!"k for k = 2..51, and 1
    EXPECT_EQ(treesizeof('&', list->left), 51);
    treefree(list);

    // The reduction nests one level to the left per literal it takes out.
    chain = T("1");
    for (int i = 2; i <= n; i++)
        chain = node("&", treenum(i), chain);
    // After reduction each literal taken out adds one left-nested level; negating the X A formula
    // turns A into E and the conjunction into a "|" tree, whose left spine is counted below.
    chain = node("X", nullptr, node("A", nullptr, TLFred(chain)));
    chain = TLFnegate(TLFnnf(chain));
    EXPECT_EQ(TLFnnftype(chain), 0x42);  // X E
    EXPECT_EQ(TLFisCTLx(chain), 0);
    EXPECT_FALSE(TLFisprop(chain));
    int depth = 0;
    for (const tree *t = chain->right->right; t->label[0] == '|'; t = t->left)
        depth++;
    EXPECT_EQ(depth, n - 1);
    treefree(chain);

    chain = T("1");
    // Atoms i%40+1 run over 1..40, so the clause set keeps 40 unit clauses and the cube form one
    // cube of 40 literals.
    for (int i = 2; i <= n; i++)
        chain = node("&", treenum(i % 40 + 1), chain);
    chain = TLFcnf(chain);
    EXPECT_EQ(treesizeof('&', chain), 40);
    chain = TLFdnf(chain);
    EXPECT_EQ(treesizeof('&', chain), 40);
    treefree(chain);
}

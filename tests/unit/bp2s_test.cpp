// SAT encodings of one bounded check: path counts, the LTL, ACTL/ECTL and
// linear encodings as trees, the definitional conversion into clauses and
// the unrolled system, with the numbering of states and definition
// variables, and the range limits.
#include "bounded/bp2s.h"

#include "fataltest.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace treetest;

namespace {

// An encoder's result as compact text; the tree is released.
std::string enc(tree *t)
{
    std::string s = W(t);
    treefree(t);
    return s;
}

// The compact text of an encoder applied to a formula text (both trees
// released).
template <typename F>
std::string enc(const char *text, F f)
{
    tree *in = T(text);
    std::string s = enc(f(in));
    treefree(in);
    return s;
}

// The clause integers of a clause set.
std::vector<int> ints(const cnfmodel *m) { return std::vector<int>(m->lits, m->lits + m->nints); }

// The clauses of a formula text converted above m, with the new highest
// variable.
std::pair<std::vector<int>, int> convert(const std::string &text, int m)
{
    intbuf out;
    int top = CNFnnf2cnf(T(text), m, out);
    return {std::vector<int>(out.v, out.v + out.n), top};
}

// A program tree #(VAR, #(INIT, #(TRANS, #(FAIRNESS, SPEC)))) over the
// given INIT and TRANS texts.
tree *program(const std::string &init, const std::string &trans)
{
    return treecompose("#", leaf("v"),
                       treecompose("#", T(init), treecompose("#", T(trans), treecompose("#", nullptr, nullptr))));
}

TEST(PathCounts, Table)
{
    struct row {
        const char *f;
        int polarity, k, paths;
    } rows[] = {
        {"G(1|F2)", 1, 5, 1},     // LTL: one path at every bound
        {"G(1|F2)", 0, 5, 1},
        {"AFAG1", 1, 2, 4},       // 1 + 3 * 1
        {"AFAG1", 1, 0, 1},       // every count at k = 0 is 1
        {"AG(1|AF2)", 1, 3, 2},   // the inner A opens the second path
        {"AG(1|AF2)", 0, 3, 2},   // gkx of the negation E F (!1 & E G !2)
        {"A(1UA(2U3))", 1, 2, 4}, // 1 + k * fkx(psi) + max(fkx(phi), fkx(psi))
    };
    for (const row &r : rows) {
        tree *f = T(r.f);
        EXPECT_EQ(SPECnpath(f, r.polarity, r.k, 0), r.paths) << r.f << " " << r.polarity << " " << r.k;
        treefree(f);
    }
    tree *f = T("AG(1|AF2)");
    EXPECT_EQ(fkx(f, 3), 2);
    EXPECT_EQ(gkx(f, 3), 0);
    treefree(f);
}

// The LTL encodings on one path, N = 1 unless said otherwise: leaf v at
// position i is v + N*i.
TEST(LtlEncodings, PrefixAndLoopTable)
{
    struct row {
        const char *name;
        std::string got, want;
    } rows[] = {
        {"G prefix", enc("G1", [](tree *f) { return SPECltl2f1(f, 2, 0, 2); }), "(1&(3&5))"},
        {"F prefix is true", enc("F1", [](tree *f) { return SPECltl2f1(f, 2, 0, 1); }), "^"},
        {"X at k prefix is true", enc("X1", [](tree *f) { return SPECltl2f1(f, 0, 0, 1); }), "^"},
        {"U prefix", enc("1U2", [](tree *f) { return SPECltl2f1(f, 1, 0, 2); }), "(2|(1&(4|3)))"},
        {"R prefix", enc("1R2", [](tree *f) { return SPECltl2f1(f, 1, 0, 2); }), "(2&(1|4))"},
        // [F 1] without a loop, then T(1, 0) & [F 1]^0, T(1, 1) & [F 1]^1
        {"F loop", enc("F1", [](tree *f) {
             tree *tr = T("1&!2");
             tree *r = SPECltl2f0(f, 1, -1, 1, tr);
             treefree(tr);
             return r;
         }),
         "((1|2)|(((2&!1)&(1|2))|((2&!2)&(1|2))))"},
        {"G needs a loop", enc("G1", [](tree *f) { return ltl2f0b(f, 2, 0, 1, -1, 2); }), "_"},
        {"G under loop 1 from 2", enc("G1", [](tree *f) { return ltl2f0b(f, 2, 2, 1, 1, 2); }), "(2&3)"},
        {"F under loop 1 from 2", enc("F1", [](tree *f) { return ltl2f0b(f, 2, 2, 1, 1, 2); }), "(2|3)"},
        {"X at k = 0 with the loop", enc("X1", [](tree *f) { return ltl2f0b(f, 0, 0, 1, 0, 0); }), "1"},
        {"X at k = 0 without a loop", enc("X1", [](tree *f) { return ltl2f0b(f, 0, 0, 1, -1, 0); }), "_"},
        {"U under loop 0 from 1", enc("1U2", [](tree *f) { return ltl2f0b(f, 1, 1, 2, 0, 1); }), "(4|(3&2))"},
        {"R without a loop", enc("1R2", [](tree *f) { return ltl2f0b(f, 1, 0, 2, -1, 1); }), "(2&(1|(4&3)))"},
        {"R under loop 0", enc("1R2", [](tree *f) { return ltl2f0b(f, 1, 0, 2, 0, 1); }), "((2&(1|(4&3)))|(2&4))"},
    };
    for (const row &r : rows)
        EXPECT_EQ(r.got, r.want) << r.name;
}

// The ACTL/ECTL encodings as trees: state equalities "=" over state
// indices, guards ":" tying a nested path to its start.
TEST(CtlEncodings, PathsEqualitiesAndGuards)
{
    struct row {
        const char *name;
        std::string got, want;
    } rows[] = {
        // p on states 0, 1, 2 and L(1) = (0,1) | (0,2) | (1,2)
        {"A G p at k = 2", enc("AG1", [](tree *f) { return actl2f1a(f, 2, 1, 0, 0, 0); }), "(1&(2&(3&((0=1)|((0=2)|(1=2))))))"},
        // path 2 (states 2, 3) starts where the inner A is evaluated
        {"A G (p | A F q)", enc("AG(1|AF2)", [](tree *f) { return actl2f1a(f, 1, 2, 0, 0, 0); }),
         "((1|((0=2):(6|8)))&((3|((1=2):(6|8)))&(0=1)))"},
        {"A X p at k = 0", enc("AX1", [](tree *f) { return actl2f1a(f, 0, 1, 0, 0, 0); }), "_"},
        {"A F p", enc("AF1", [](tree *f) { return actl2f1a(f, 2, 1, 0, 0, 0); }), "(1|(2|3))"},
        // at k = 0 every equality is true and every leaf is state 0
        {"k = 0", enc("AG(1|AF2)", [](tree *f) { return actl2f1a(f, 0, 2, 0, 0, 0); }), "((1|(^:2))&_)"},
        {"E G !p", enc("EG!1", [](tree *f) { return actl2f0a(f, 1, 1, 0, 0, 0); }), "(!1&(!2&(0=1)))"},
        {"E (p U q)", enc("E(1U2)", [](tree *f) { return actl2f0a(f, 1, 2, 0, 0, 0); }), "(2|(1&4))"},
        {"E (p R q)", enc("E(1R2)", [](tree *f) { return actl2f0a(f, 1, 2, 0, 0, 0); }), "(2&(1|(4&(3|(0=1)))))"},
        // a G started at position e only closes its loop from e on, and
        // under E its temporal operand needs the last state to repeat
        {"E F G p", enc("EFG1", [](tree *f) { return actl2f0a(f, 2, 1, 0, 0, 0); }),
         "((1&(2&(3&((0=1)|((0=2)|(1=2))))))|((2&(3&(1=2)))|(3&_)))"},
        {"E G F p", enc("EGF1", [](tree *f) { return actl2f0a(f, 2, 1, 0, 0, 0); }), "((1|(2|3))&((2|3)&(3&((0=2)|(1=2)))))"},
        {"A F G p", enc("AFG1", [](tree *f) { return actl2f1a(f, 1, 1, 0, 0, 0); }), "((1&(2&(0=1)))|(2&_))"},
        // bounded G: the operand at e .. e+n, false beyond the path's end
        {"bounded G", enc("A1G2", [](tree *f) { return actl2f1a(f, 2, 2, 0, 0, 0); }), "(4&2)"},
        {"bounded G past k", enc("A3G2", [](tree *f) { return actl2f1a(f, 2, 2, 0, 0, 0); }), "_"},
        {"bounded G near the end", enc("AX(2G1)", [](tree *f) { return actl2f1a(f, 2, 1, 0, 0, 0); }), "_"},
    };
    for (const row &r : rows)
        EXPECT_EQ(r.got, r.want) << r.name;

    tree *g = T("((0=2):1)");
    g = treedopost(g, SPECreplcolon);
    EXPECT_EQ(enc(g), "((0=2)&1)");
    g = T("((0=2):1)");
    g = treedopost(g, SPECreplcolonneg);
    EXPECT_EQ(enc(g), "((0B2)|1)");  // the negated equality
}

TEST(LinearFormulas, TestsAndMeasures)
{
    struct row {
        const char *f;
        int lin, dep, kdep;  // kdepLIN at k = 3
    } rows[] = {
        {"EFEG1", 1, 2, 6},
        {"EF1", 1, 1, 3},
        {"EG(1&EF2)", 0, 2, 6},
        {"EX(1&EX2)", 1, 2, 2},
        {"E(1UEG2)", 1, 2, 6},
        {"EF1|EG2", 1, 1, 3},
        {"1&2", 1, 0, 0},
    };
    for (const row &r : rows) {
        tree *f = T(r.f);
        EXPECT_EQ(isLIN(f), r.lin) << r.f;
        EXPECT_EQ(depLIN(f), r.dep) << r.f;
        EXPECT_EQ(kdepLIN(f, 3), r.kdep) << r.f;
        treefree(f);
    }
    tree *f = T("EFEG1");
    EXPECT_EQ(isLINu(f), 0);
    EXPECT_EQ(isLINu(f->right->right), 1);
    EXPECT_EQ(isProp(f), 0);
    treefree(f);
    tree *bad = T("E1");
    EXPECT_FATAL(depLIN(bad), fatalre("depLIN"));
    treefree(bad);
}

// E F E G p under "-LIN" at k = 1, N = 1: one long path over paths 1 and 2
// (states 0..3, positions 0..2), glued by the transition from state 1 to
// state 2, with the loop start ranging over 0..2.
TEST(LinearFormulas, LongPathEncoding)
{
    tree *f = T("EFEG1");
    tree *tr = T("1&!2");
    std::string s = enc(LINactl2f0a(f, 1, 1, 0, 0, 0, tr));
    // no loop: G is false; loops back from position 2 (state 2) to l
    EXPECT_EQ(s, "(((_|(_|_))|(((3&!1)&((1&(2&3))|((1&(2&3))|(1&(2&3)))))|(((3&!2)&((1&(2&3))|((2&3)|(2&3))))|"
                 "((3&!3)&((1&(2&3))|((2&3)|3))))))&(2&!3))");
    treefree(f);
    treefree(tr);
}

TEST(Conversion, DefinitionalClauses)
{
    struct row {
        const char *f;
        int m;
        std::vector<int> clauses;
        int top;
    } rows[] = {
        // "&" chain: literal units; its "|" operand is asserted as one
        // clause whose "&" operand gets the fresh variable 11
        {"1&(2|(3&!4))", 10, {1, 0, 2, 11, 0, 3, -11, 0, -4, -11, 0}, 11},
        // a root literal gives two equal units
        {"!5", 10, {-5, 0, -5, 0}, 10},
        // constant roots, and constants folded away inside
        {"^", 3, {-1, 1, 0}, 3},
        {"_", 3, {-1, 0, 1, 0}, 3},
        {"1&(^|2)", 3, {1, 0, 1, 0}, 3},
        {"1|(_&2)", 3, {1, 0, 1, 0}, 3},
        // operands in order through a left-nested chain; depth first
        {"((1|(2&3))|4)|(5&(6|7))", 7, {1, 8, 4, 9, 0, 2, -8, 0, 3, -8, 0, 5, -9, 0, 6, 7, -9, 0}, 9},
        // the dummy tautology of a true guard reads as variable 1
        {"1x|!1x", 2, {1, -1, 0}, 2},
    };
    for (const row &r : rows) {
        auto [c, top] = convert(r.f, r.m);
        EXPECT_EQ(c, r.clauses) << r.f;
        EXPECT_EQ(top, r.top) << r.f;
    }
    // Shared: an equal disjunct met again takes the variable of its first
    // occurrence (9 for 2&3 in both places, 10 for 1&3 once), and nothing
    // else changes.
    {
        intbuf out;
        int top = CNFnnf2cnf(T("(1|(2&3))&((2&3)|4)&(4|(1&3))"), 8, out, true);
        EXPECT_EQ(std::vector<int>(out.v, out.v + out.n),
                  (std::vector<int>{1, 9, 0, 2, -9, 0, 3, -9, 0, 9, 4, 0, 4, 10, 0, 1, -10, 0, 3, -10, 0}));
        EXPECT_EQ(top, 10);
    }
    tree *f = T("1&(2|3)");
    cnfmodel *m = CNFspec2model(f, 5);
    treefree(f);
    EXPECT_EQ(m->nvars, 5);
    EXPECT_EQ(m->nclauses, 2);
    EXPECT_EQ(m->nints, 5);
    cnfmodelfree(m);
}

// P = 2, k = 1, N = 2: states 0..3, state variables 1..8; INIT's definition
// variable is 9; the second copy of TRANS (path 2) maps v to 4 + v and N + v
// to 6 + v.
TEST(Conversion, UnrolledSystem)
{
    tree *init = T("1|(2&!1)");
    tree *trans = T("(3|1)&(4|!2)");
    cnfmodel *m = CNFsys2model(init, trans, 2, 1, 2);
    EXPECT_EQ(ints(m), (std::vector<int>{1, 9, 0, 2, -9, 0, -1, -9, 0, 3, 1, 0, 4, -2, 0, 7, 5, 0, 8, -6, 0}));
    EXPECT_EQ(m->nvars, 10);  // C1 + (kP - 1) D with D = 1
    EXPECT_EQ(m->nclauses, 7);
    cnfmodelfree(m);

    // TRANS definition variables are spaced D apart per copy: D = 2 here
    // (INIT's one and TRANS's one), copies at steps 0, 1, 2 of one path.
    tree *trans2 = T("3|(1&2)");
    m = CNFsys2model(init, trans2, 2, 3, 1);
    EXPECT_EQ(ints(m), (std::vector<int>{1, 9, 0, 2, -9, 0, -1, -9, 0,  //
                                          3, 10, 0, 1, -10, 0, 2, -10, 0,  //
                                          5, 12, 0, 3, -12, 0, 4, -12, 0,  //
                                          7, 14, 0, 5, -14, 0, 6, -14, 0}));
    EXPECT_EQ(m->nvars, 14);
    cnfmodelfree(m);

    // k = 0: INIT alone
    m = CNFsys2model(init, trans, 2, 0, 1);
    EXPECT_EQ(m->nclauses, 3);
    EXPECT_EQ(m->nvars, 3);
    cnfmodelfree(m);
    treefree(init);
    treefree(trans);
    treefree(trans2);
}

// The whole check: the system part first, then the property part above it.
TEST(Conversion, WholeCheckAndItsClasses)
{
    tree *prog = program("!1&!2", "((!1&!2)&(3&!4))|((1&!2)&(!3&4))");
    tree *p = T("G!2");
    // polarity 1 at k = 0: [F 2]_0 of the prefix encoding is true
    cnfmodel *m = bp2s(prog, nullptr, p, 2, 0, 1, 0);
    EXPECT_EQ(ints(m), (std::vector<int>{-1, 0, -2, 0, -1, 1, 0}));
    cnfmodelfree(m);
    // polarity 0 at k = 0: 2 at state 0, or the loop T(0, 0) with 2:
    // 2 | 3, 2 | -3, then T under 3 as 4 | 5 | -3 and its two conjunctions
    m = bp2s(prog, nullptr, p, 2, 0, 0, 0);
    EXPECT_EQ(m->nvars, 5);
    EXPECT_EQ(m->nclauses, 2 + 3 + 8);
    cnfmodelfree(m);
    // an "E" reaching the encoder is the Part's fatal error
    tree *e = T("EF1");
    EXPECT_FATAL(bp2s(prog, nullptr, e, 2, 1, 0, 0), fatalre("bp2s specificaiton problem"));
    // numbers past the int range stop the run, they are never wrapped
    EXPECT_FATAL(bp2s(prog, nullptr, p, 100000000, 100, 0, 0), fatalre("bp2s variable"));
    // a system part past MAXSTRING is refused before it is stored
    EXPECT_FATAL(CNFsys2model(nullptr, prog->right->right->left, 1, 20000000, 1), fatalre("MAXSTRING"));
    treefree(prog);
    treefree(p);
    treefree(e);
}

// Long chains (k in the thousands) are built and converted without deep
// recursion.
TEST(Conversion, LongChains)
{
    tree *prog = program("!1", "(!1&3)|(1&!3)");
    tree *p = T("1R2");
    cnfmodel *m = bp2s(prog, nullptr, p, 2, 20000, 1, 0);
    EXPECT_GT(m->nclauses, 20000);
    cnfmodelfree(m);
    treefree(p);
    p = T("AG1");
    m = bp2s(prog, nullptr, p, 2, 120, 1, 0);
    EXPECT_GT(m->nclauses, 120 * 121 / 2);
    cnfmodelfree(m);
    treefree(p);
    // a variable beyond N lands on a state outside the paths: stopped
    p = T("AG3");
    EXPECT_FATAL(bp2s(prog, nullptr, p, 2, 2, 1, 0), fatalre("bp2s state"));
    treefree(prog);
    treefree(p);
}

} // namespace

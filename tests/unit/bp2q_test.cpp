// QBF encodings of bounded checking: the building blocks (conversions,
// negation, composition, relabelling, bound-0 simplification), the shape of
// the property encodings, and their soundness against an explicit-state
// fair-CTL oracle on random programs: a formula that is true in the proof
// polarity means the property holds, one true in the counterexample
// polarity means it fails, with and without fairness and under "-LIN" and
// "-LIN2".  Also the repetition count of the universal fairness constraint,
// the quantifier preprocessing on real encodings and the diameter formula
// against an explicit breadth-first search.
#include "bounded/bp2q.h"

#include "base/context.h"
#include "boolprg.h"
#include "ctl_oracle.h"
#include "formula/tlf.h"
#include "qmdtest.h"
#include "symtest.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qmdtest;
using namespace treetest;

namespace {

// The notation of a formula, which is released.
std::string md(qmdata *f)
{
    std::string s = S(f);
    if (f)
        freeqmdata(f);
    return s;
}

// The compact text of a tree, which is released.
std::string tw(tree *t)
{
    std::string s = W(t);
    treefree(t);
    return s;
}

// A program tree #(VAR, #(INIT, #(TRANS, #(FAIRNESS, SPEC)))); "" leaves a
// section out.
tree *program(const std::string &init, const std::string &trans, const std::string &fair = "")
{
    auto p = [](const std::string &s) { return s.empty() ? nullptr : T(s); };
    return treecompose("#", leaf("v"),
                       treecompose("#", p(init), treecompose("#", p(trans), treecompose("#", p(fair), nullptr))));
}

// The blocks of a formula in pre-order, as "a1,2" / "e3".
std::vector<std::string> blocks(const qmdata *f)
{
    std::vector<std::string> v;
    std::function<void(const qmdata *)> walk = [&](const qmdata *x) {
        if (!x || !x->items)
            return;
        int kind = x->items[0];
        if (kind == 'a' || kind == 'e') {
            std::string s(1, static_cast<char>(kind));
            for (const int *p = x->items + 1; *p; p++)
                s += (p == x->items + 1 ? "" : ",") + std::to_string(*p);
            v.push_back(s);
        }
        qmdsubs(x, walk);
    };
    walk(f);
    return v;
}

// The truth of a block-free formula under an assignment (val[v] of var v).
bool truth(const qmdata *x, const std::vector<int> &val)
{
    bool conj = x->items[0] == 'c';
    for (const int *p = x->items + 1; *p; p++) {
        bool b = *p > 0 ? val[*p] : !val[-*p];
        if (b != conj)
            return b;
    }
    bool result = conj;
    qmdsubs(x, [&](const qmdata *y) {
        if (truth(y, val) != conj)
            result = !conj;
    });
    return result;
}

// Runs f with opLIN set to lin and restores it.
template <typename F>
auto withlin(int lin, F f)
{
    int saved = opLIN;
    opLIN = lin;
    auto r = f();
    opLIN = saved;
    return r;
}

/* ---------------------------------------------------------------------
   Building blocks
   --------------------------------------------------------------------- */

TEST(QbfBlocks, TreesToFormulasAndBack)
{
    struct row {
        const char *tree, *formula;
    } rows[] = {
        {"1&(2&3)", "(c (d 1) (c (d 2) (d 3)))"},  // two levels, two sub-formulas each
        {"(1&2)&3", "(c (c (d 1) (d 2)) (d 3))"},  // a chain nested to the left
        {"!4|^", "(d (d -4) (d 1 -1))"},
        {"_", "(c 1 -1)"},
        {"1x", "(d 1)"},  // the dummy leaf of a constant reads as variable 1
    };
    for (const row &r : rows)
        EXPECT_EQ(md(tree2md(T(r.tree))), r.formula) << r.tree;
    EXPECT_EQ(tree2md(nullptr), nullptr);

    struct back {
        const char *formula, *tree;
    } backs[] = {
        // the literal chain ends in the neutral constant; no sub-formula: "^"
        {"(c 3 -4)", "((3&(!4&^))&^)"},
        // blocks are dropped; two sub-formulas joined by the node's operator
        {"(a 1 (e 2 (c (d 1 -2) (d -1 2))))", "(^&(((1|(!2|_))|_)&((!1|(2|_))|_)))"},
        {"(d (c 5))", "(_|((5&^)&^))"},
    };
    for (const back &b : backs) {
        qmdata *f = Q(b.formula);
        EXPECT_EQ(tw(md2tree(f)), b.tree) << b.formula;
        freeqmdata(f);
    }
    // a chain cell without a sub-formula ends the chain with the neutral
    // constant
    qmdata *f = Q("(c (d 1) (d 2))");
    freeqmdata(f->next->child);
    f->next->child = nullptr;
    EXPECT_EQ(tw(md2tree(f)), "(^&(((1|_)|_)&^))");
    freeqmdata(f);
}

TEST(QbfBlocks, NegateComposeAndKinds)
{
    EXPECT_EQ(md(mdnegate(Q("(a 1 (e 2 (c 1 -2 (d 2) (e 3 (d 3)))))"))),
              "(e 1 (a 2 (d -1 2 (c -2) (a 3 (c -3)))))");
    EXPECT_EQ(mdnegate(nullptr), nullptr);

    // an absent operand: the other one itself, no new node
    qmdata *y = Q("(d 3)");
    EXPECT_EQ(mdcompose('c', nullptr, y), y);
    EXPECT_EQ(mdcompose('I', y, nullptr), y);
    EXPECT_EQ(mdcompose('d', nullptr, nullptr), nullptr);
    freeqmdata(y);
    struct row {
        int kind;
        const char *x, *y, *r;
    } rows[] = {
        {'c', "(d 1)", "(d 2)", "(c (d 1) (d 2))"},
        {'d', "(d 1)", "(c 2 3)", "(d (d 1) (c 2 3))"},
        // implication: the dual block over the negated matrix, or'ed
        {'I', "(e 2 (d 1 2))", "(d 3)", "(d (a 2 (c -1 -2)) (d 3))"},
    };
    for (const row &r : rows)
        EXPECT_EQ(md(mdcompose(r.kind, Q(r.x), Q(r.y))), r.r) << r.x << " " << r.y;

    struct kinds {
        const char *f;
        int mask;
    } masks[] = {
        {"(d 1)", 0},
        {"(a 1 (d 1))", 1},
        {"(c (d 1) (e 2 (d 2)))", 2},
        {"(a 1 (e 2 (d 1 2)))", 3},
        {"(c (a 1 (d 1)) (d (e 2 (d 2))))", 3},
    };
    for (const kinds &k : masks) {
        qmdata *f = Q(k.f);
        EXPECT_EQ(md2treetype(f), k.mask) << k.f;
        freeqmdata(f);
    }
    EXPECT_EQ(md2treetype(nullptr), 0);
}

TEST(QbfBlocks, Relabelling)
{
    // n = 2: current 1, 2 by a = 10, next 3, 4 by b = 20, signs kept, block
    // lists too
    qmdata *f = Q("(a 1 2 (c 1 -3 (d 4 -2)))");
    mdstep1(f, 10, 20, 2);
    EXPECT_EQ(md(f), "(a 11 12 (c 11 -23 (d 24 -12)))");
    // state 1 (variables 3, 4) onto state 3 (7, 8); the rest stays
    f = Q("(e 3 4 (c 1 -3 (d 4 -5)))");
    mdrepl(f, 1, 3, 2);
    EXPECT_EQ(md(f), "(e 7 8 (c 1 -7 (d 8 -5)))");
}

TEST(QbfBlocks, BoundZero)
{
    struct row {
        const char *f, *r;
    } rows[] = {
        {"AG1", "(1x&!1x)"},  // G, X and F G have no bound-0 witness
        {"EX1", "(1x&!1x)"},
        {"EFG1", "(1x&!1x)"},
        {"AF1", "1"},
        {"E(1U2)", "2"},
        {"A(1R2)", "(1&2)"},
        {"E(1&2)", "E(1&2)"},              // no path operator: stays
        {"(AF1|EG2)", "(1|(1x&!1x))"},      // every path formula
        {"AF(2&EX3)", "(2&(1x&!1x))"},      // nested ones first reduced
    };
    for (const row &r : rows)
        EXPECT_EQ(tw(k0simplify(T(r.f))), r.r) << r.f;
    EXPECT_EQ(k0simplify(nullptr), nullptr);

    struct pol {
        const char *f;
        int polarity;
        const char *r;
    } pols[] = {
        // outermost quantifiers keep their operand's operator, inner ones
        // are reduced
        {"AG1", 1, "AG1"},
        {"AG1", 0, "AG1"},  // E F !1 with the letter E, negated back
        {"EF1", 1, "AF1"},
        {"EF1", 0, "AF1"},
        {"AG(1|EF2)", 1, "AG(1|2)"},
        {"AG(1|EF2)", 0, "AG(1|(!1x|1x))"},  // E F (!1 & A G !2): A G !2 has no witness
    };
    for (const pol &p : pols)
        EXPECT_EQ(tw(k0simplify2(T(p.f), p.polarity)), p.r) << p.f << " " << p.polarity;
}

/* ---------------------------------------------------------------------
   Shapes of the property encodings
   --------------------------------------------------------------------- */

// An encoding's notation, blocks, variable count and truth (by the
// internal solver).
struct encoding {
    std::string text;
    std::vector<std::string> blocks;
    int nvars;
    int truth;
};

encoding encode(const std::string &init, const std::string &trans, const std::string &fair, const std::string &prop,
                int n, int k, int polarity)
{
    tree *prog = program(init, trans, fair);
    tree *p = T(prop);
    qinfo *qi = new qinfo();
    qmdata *f = bp2q(qi, prog, fair.empty() ? nullptr : prog->right->right->right->left, p, n, k, polarity);
    encoding e{S(f), blocks(f), qi->nvars, 0};
    e.truth = QBFapply(qi, f);
    treefree(p);
    treefree(prog);
    return e;
}

TEST(QbfEncoding, InvariantAtBoundOne)
{
    // n = 1, INIT !1, TRANS 2: for all s0 s1, not (INIT(s0) and T(s0, s1)),
    // or p at s0 and s1 and the loop s0 = s1
    encoding e = encode("!1", "2", "", "AG1", 1, 1, 1);
    EXPECT_EQ(e.text, "(a 1 (a 2 (d (d (c 1) (c -2)) (c (d 1) (d 2) (c (d (d -1) (d 2)) (d (d 1) (d -2)))))))");
    EXPECT_EQ(e.nvars, 2);
    // n = 2: one block per state, the current state first
    e = encode("!1&!2", "4", "", "AG!1", 2, 1, 1);
    EXPECT_EQ(e.blocks, (std::vector<std::string>{"a1,2", "a3,4"}));
}

TEST(QbfEncoding, ReachabilityAtBoundTwo)
{
    // Every initial state has a path with p somewhere: the start state is
    // universal with INIT as premise, the path existential with one TRANS
    // copy per step.
    encoding e = encode("!1", "2", "", "EF1", 1, 2, 1);
    EXPECT_EQ(e.text, "(a 1 (d (c 1) (e 2 (e 3 (c (c (d 2) (d 3)) (d (d 1) (d 2) (d 3)))))))");
    EXPECT_EQ(e.nvars, 3);
    // n = 2, TRANS 4 (next bit 2), p = !1: TRANS copies are the one-literal
    // nodes of an even variable above 2
    e = encode("!2", "4", "", "EF!1", 2, 2, 1);
    EXPECT_EQ(e.blocks, (std::vector<std::string>{"a1,2", "e3,4", "e5,6"}));
    EXPECT_NE(e.text.find("(c (d 4) (d 6))"), std::string::npos) << e.text;
    // the counterexample polarity: some initial state, all paths of the
    // negation A G !p
    e = encode("!1", "2", "", "EF1", 1, 2, 0);
    EXPECT_EQ(e.blocks, (std::vector<std::string>{"e1", "a2", "a3"}));
    EXPECT_EQ(e.text.rfind("(e 1 (c (d -1) (a 2 (a 3 (d (d (c -2) (c -3)) (c (d -1) (d -2) (d -3) ", 0), 0u) << e.text;
}

TEST(QbfEncoding, PathQuantifiersAndStates)
{
    struct row {
        const char *prop;
        int k, polarity;
        std::vector<std::string> blocks;
        int states;
    } rows[] = {
        // A X and E X: a path of one step at every bound
        {"AX1", 3, 1, {"a1", "a2"}, 2},
        {"EX1", 3, 1, {"a1", "e2"}, 2},
        // two top-level quantifiers: two start states, the first one lower
        {"(AG1&EF1)", 1, 1, {"a1", "a2", "a3", "e4"}, 4},
        // a nested quantifier starts at the outer position: no block over
        // its start state, its blocks inside the outer matrix, once per
        // position of the outer F
        {"EFAG1", 1, 1, {"a1", "e2", "a3", "a4"}, 4},
        // a propositional part has a start state of its own
        {"(1&EF1)", 1, 0, {"e1", "e2", "a3"}, 3},
    };
    for (const row &r : rows) {
        encoding e = encode("!1", "2|!2", "", r.prop, 1, r.k, r.polarity);
        EXPECT_EQ(e.blocks, r.blocks) << r.prop;
        EXPECT_EQ(e.nvars, r.states) << r.prop;
    }
    // the number of states goes to the main log
    FILE *saved = qeblog;
    qeblog = std::tmpfile();
    encode("!1", "2", "", "AG1", 1, 3, 1);
    std::rewind(qeblog);
    char buf[64] = {};
    size_t got = std::fread(buf, 1, sizeof buf - 1, qeblog);
    EXPECT_EQ(std::string(buf, got), "\nSTA 4\n");
    std::fclose(qeblog);
    qeblog = saved;
}

TEST(QbfEncoding, FairnessConstraintsAtBoundZeroAndWithThreeFormulas)
{
    // k = 0: the A constraint is TRUE, the E constraint FALSE, both over the
    // first variable of the current state s_0 (offset 3 here); none without
    // fairness
    tree *prog = program("!1", "2", "1;!1");
    const tree *fair = prog->right->right->right->left;
    qinfo qi{};
    EXPECT_EQ(md(bp2qfpc('a', &qi, prog, fair, 1, 0, 3, 4, 2)), "(d 4 -4)");
    EXPECT_EQ(md(bp2qfpc('e', &qi, prog, fair, 1, 0, 3, 4, 2)), "(c 4 -4)");
    EXPECT_EQ(bp2qfpc('e', &qi, prog, nullptr, 1, 2, 3, 4, 2), nullptr);
    treefree(prog);
    // every fairness formula takes part: 3 formulas at k = 2 over the
    // variables 1..3 of n = 3
    encoding f = encode("!1", "4", "1;2;3", "EG1", 3, 2, 1);
    for (const char *lit : {"(d 4)", "(d 5)", "(d 6)", "(d 7)", "(d 8)", "(d 9)"})
        EXPECT_NE(f.text.find(lit), std::string::npos) << lit << " in " << f.text;
}

// s_0 occurs fewer than g times among s_d..s_k: n = 1, states 0..k over the
// variables 1..k+1, checked on every assignment, with the size of the
// formula (it grows with the ways to pick repetitions, no sharing).
TEST(QbfEncoding, RepetitionCount)
{
    struct row {
        int k, g, nodes;
    } rows[] = {
        {1, 0, 1}, {1, 1, 19}, {1, 2, 19}, {2, 1, 37}, {2, 2, 55}, {3, 2, 109}, {4, 3, 253},
    };
    for (const row &r : rows) {
        qmdata *f = bp2qntm(1, r.k, 0, 1, 0, 1, r.g);
        EXPECT_EQ(qmdclauses(f), r.nodes) << r.k << " " << r.g;
        for (unsigned a = 0; a < (1u << (r.k + 1)); a++) {
            std::vector<int> val(r.k + 2);
            for (int v = 1; v <= r.k + 1; v++)
                val[v] = (a >> (v - 1)) & 1;
            int same = 0;
            for (int d = 1; d <= r.k; d++)
                same += val[d + 1] == val[1];
            EXPECT_EQ(truth(f, val), same < r.g) << r.k << " " << r.g << " " << a;
        }
        freeqmdata(f);
    }
}

// Linear encoding: one path of kdepLIN steps and the alternatives of its
// loop positions, announced once per "E" node that takes it.
TEST(QbfEncoding, LinearPaths)
{
    testing::internal::CaptureStdout();
    encoding e = withlin(64, [] { return encode("!1", "2|!2", "", "EFEG1", 1, 1, 0); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");  // the negation A G A F !1 has no E
    testing::internal::CaptureStdout();
    e = withlin(64, [] { return encode("!1", "2|!2", "", "AGAF1", 1, 2, 0); });
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "bp2q - LIN\n");
    // E F E G !1 on one path of 2k = 4 steps from the start state
    EXPECT_EQ(e.blocks, (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5"}));
    // E F p has depth 1: the usual encoding
    testing::internal::CaptureStdout();
    e = withlin(64, [] { return encode("!1", "2|!2", "", "AG1", 1, 2, 0); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

/* ---------------------------------------------------------------------
   Soundness on random programs
   --------------------------------------------------------------------- */

// Random Boolean programs with total transition relations (every state
// keeps a successor through a stutter step) and random properties in the
// path-quantifier discipline.
struct generator : symtest::randomgen {
    explicit generator(unsigned seed) : randomgen(seed, 4) {}
    boolprg::spec program(bool fair)
    {
        boolprg::spec s;
        n = 1 + pick(3);
        s.n = n;
        s.init = pick(4) ? formula(1) : "";
        int m = fair ? 1 + pick(3) : 0;
        for (int i = 0; i < m; i++)
            s.fairness += (i ? ";" : "") + formula(1);
        std::vector<std::string> trans;
        int t = 1 + pick(4);
        for (int i = 0; i < t; i++)
            trans.push_back(formula(1) + ":" + body());
        trans.push_back("^:" + symtest::keep(n));
        s.procs.push_back(trans);
        return s;
    }
    std::string state(int depth)
    {
        int c = depth <= 0 ? pick(2) : pick(6);
        switch (c) {
        case 0: return atom();
        case 1: return "!" + atom();
        case 2: return "(" + state(depth - 1) + "&" + state(depth - 1) + ")";
        case 3: return "(" + state(depth - 1) + "|" + state(depth - 1) + ")";
        default: return std::string(pick(2) ? "A" : "E") + path(depth - 1);
        }
    }
    std::string path(int depth)
    {
        switch (pick(5)) {
        case 0: return "X" + state(depth);
        case 1: return "F" + state(depth);
        case 2: return "G" + state(depth);
        case 3: return "(" + state(depth) + "U" + state(depth) + ")";
        default: return "(" + state(depth) + "R" + state(depth) + ")";
        }
    }
};

// The tree of a formula text in negation normal form.
tree *nnf(const std::string &text) { return treedopost(T(text), TLFnnf); }

struct randomcase {
    tree *prog;
    tree *fair;
    ctloracle::model model;
    int n;
};

randomcase makecase(const boolprg::spec &s)
{
    prg *p = boolprg::make(s);
    randomcase c{nullptr, nullptr, ctloracle::frombool(p), s.n};
    std::string trans;
    for (const std::string &t : s.procs[0]) {
        size_t colon = t.find(':');
        trans += (trans.empty() ? "" : "|") + ("((" + t.substr(0, colon) + ")&(" + t.substr(colon + 1) + "))");
    }
    tree *init = s.init.empty() ? nullptr : nnf(s.init);
    c.fair = s.fairness.empty() ? nullptr : nnf(s.fairness);
    c.prog = treecompose("#", leaf("v"), treecompose("#", init, treecompose("#", nnf(trans), treecompose("#", c.fair, nullptr))));
    return c;
}

// The internal solver's answer on the encoding (what the encoding prints,
// under "-LIN" and "-LIN2", is dropped).
int solve(const randomcase &c, const tree *prop, int k, int polarity)
{
    testing::internal::CaptureStdout();
    qinfo *qi = new qinfo();
    qmdata *f = bp2q(qi, c.prog, c.fair, prop, c.n, k, polarity);
    int r = QBFapply(qi, f);
    testing::internal::GetCapturedStdout();
    return r;
}

TEST(QbfSoundness, RandomProgramsAgainstTheOracle)
{
    generator g(2024);
    int proved = 0, refuted = 0;
    for (int round = 0; round < 120; round++) {
        // every combination of fairness and the linear options
        bool fair = round % 2 == 1;
        int lin = (round / 2) % 3 == 1 ? 64 : (round / 2) % 3 == 2 ? 128 : 0;
        randomcase c = makecase(g.program(fair));
        for (int i = 0; i < 4; i++) {
            std::string text = g.state(2);
            // the property as the driver gets it: in negation normal form
            tree *prop = nnf(text);
            int truth = ctloracle::verdict(c.model, prop, -1);
            for (int k = 0; k <= 2; k++)
                for (int polarity = 1; polarity >= 0; polarity--) {
                    int r = withlin(lin, [&] { return solve(c, prop, k, polarity); });
                    if (r == 1) {
                        EXPECT_EQ(truth, polarity) << "round " << round << " " << text << " k=" << k
                                                   << " polarity=" << polarity << " lin=" << lin;
                        (polarity ? proved : refuted)++;
                    }
                }
            treefree(prop);
        }
        treefree(c.prog);
        if (HasFailure())
            return;
    }
    // the encodings decide a fair share of the cases
    EXPECT_GT(proved, 50);
    EXPECT_GT(refuted, 50);
}

// F G and G F over one path: E F G p is E F E G p and A G F p is A G A F p.
TEST(QbfSoundness, PairsOfPathOperators)
{
    generator g(77);
    for (int round = 0; round < 60; round++) {
        randomcase c = makecase(g.program(round % 2 == 1));
        std::string p = g.state(0);
        for (auto [pair, same] : {std::pair<std::string, std::string>{"EFG", "EFEG"}, {"AGF", "AGAF"}}) {
            tree *prop = nnf(pair + p);
            tree *oracle = nnf(same + p);
            int truth = ctloracle::verdict(c.model, oracle, -1);
            for (int k = 1; k <= 3; k++)
                for (int polarity = 1; polarity >= 0; polarity--) {
                    if (solve(c, prop, k, polarity) == 1) {
                        EXPECT_EQ(truth, polarity) << round << " " << pair << p << " k=" << k;
                    }
                }
            treefree(prop);
            treefree(oracle);
        }
        treefree(c.prog);
    }
}

// "-LIN2" moves the blocks of real encodings towards prenex form: fewer
// blocks, the same answers.
TEST(QbfEncoding, PreprocessingKeepsAnswers)
{
    struct row {
        const char *prop;
        int k, polarity;
        int before, after;  // blocks
    } rows[] = {
        {"AG1", 2, 1, 3, 1},
        {"AGEF1", 2, 1, 9, 4},
        {"EFAG!1", 2, 0, 9, 5},
        {"(AG1&AF!1)", 1, 1, 4, 1},
    };
    for (const row &r : rows) {
        encoding plain = encode("!1", "2|!2", "", r.prop, 1, r.k, r.polarity);
        testing::internal::CaptureStdout();
        encoding prep = withlin(128, [&] { return encode("!1", "2|!2", "", r.prop, 1, r.k, r.polarity); });
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(static_cast<int>(plain.blocks.size()), r.before) << r.prop;
        EXPECT_EQ(static_cast<int>(prep.blocks.size()), r.after) << r.prop << " " << prep.text;
        EXPECT_EQ(prep.truth, plain.truth) << r.prop;
    }
}

/* ---------------------------------------------------------------------
   Diameter
   --------------------------------------------------------------------- */

TEST(QbfDiameter, ShapeAtOne)
{
    tree *prog = program("!1", "2");
    qinfo *qi = new qinfo();
    EXPECT_EQ(md(bp2dm(qi, prog, 1, 0)), "(c 1 -1)");
    qmdata *f = bp2dm(qi, prog, 1, 1);
    EXPECT_EQ(qi->nvars, 5);
    // for all s4: no path s2 s3 s4 from an initial state, or s4 initial or
    // reached from an initial s0; the variables of s1 are bound, not used
    EXPECT_EQ(S(f), "(a 5 (d (a 3 4 (d (c 3) (c -4) (c -5))) (e 1 2 (d (d -5) (c (d 5) (d -1))))))");
    freeqmdata(f);
    freeqinfo(qi);
    treefree(prog);
}

// The formula is true at i exactly when every state that a path of i+1
// steps reaches is initial or reached in at most i steps.
TEST(QbfDiameter, RandomProgramsAgainstBreadthFirstSearch)
{
    generator g(99);
    for (int round = 0; round < 40; round++) {
        randomcase c = makecase(g.program(false));
        const auto &succ = c.model.succ;
        size_t N = succ.size();
        // within[j]: reached in at most j steps; exact: reached by a path of
        // exactly j steps
        std::vector<bool> within = c.model.init, exact = c.model.init;
        for (int i = 1; i <= 3; i++) {
            std::vector<bool> next(N, false);
            for (size_t s = 0; s < N; s++)
                if (exact[s])
                    for (int u : succ[s])
                        next[u] = true;
            exact = next;
            bool want = true;
            // exact now holds the states of paths of i steps; the formula of
            // bound i-1 compares them with `within` of i-1 steps
            for (size_t s = 0; s < N; s++)
                want = want && (!exact[s] || within[s]);
            if (i >= 2) {
                qinfo *qi = new qinfo();
                int got = QBFapply(qi, bp2dm(qi, c.prog, c.n, i - 1));
                EXPECT_EQ(got, want ? 1 : 0) << "round " << round << " i=" << i - 1;
            }
            for (size_t s = 0; s < N; s++)
                within[s] = within[s] || exact[s];
        }
        treefree(c.prog);
    }
}

}  // namespace

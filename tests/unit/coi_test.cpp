// Dependency analysis, cone of influence and variable order: the matrices D
// and C of small programs, the cone (what it keeps, what it prunes, and when
// it leaves the program whole so that the verdict cannot change), the
// weights and the greedy order, and the variable-order file.
#include "program/coi.h"

#include "fataltest.h"
#include "filetest.h"
#include "intprg.h"
#include "program/f2p.h"
#include "program/f2p1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace intprg;

namespace {

// A program tree "VAR#INIT#TRANS#FAIRNESS#SPEC" after the rewriting passes.
tree *program(const std::string &text)
{
    tree *p = T(text);
    f2p1(p);
    return p;
}

std::string names(tree *var)
{
    std::string s;
    for (tree *d : elements(var))
        s += std::string(s.empty() ? "" : " ") + d->left->label;
    return s;
}

// ---------------------------------------------------------------------------
// Dependencies

TEST(Dependencies, MatricesCountAssignmentsAndTheirGuards)
{
    // x := y + y under a guard on z and x; y := y + 1 (x in the guard twice
    // for its two assignments); frames count nothing; an array selection
    // assigns its first element.
    tree *p = program("x:0..3;y:0..3;z:0..1;a[0..1]:0..1#x=0#"
                      "z=1&x<3:x=y+y;"
                      "x=0&x<2:y=y+1&z=z;"
                      "z=0:a[z]=x##AG(x<3)");
    depmatrix m = DEPmatrices(p);
    ASSERT_EQ(m.n, 5);  // x y z a_x_0 a_x_1
    EXPECT_EQ(m.d(0, 1), 2);
    EXPECT_EQ(m.c(0, 2), 1);
    EXPECT_EQ(m.c(0, 0), 1);
    EXPECT_EQ(m.d(1, 1), 1);
    EXPECT_EQ(m.c(1, 0), 2);
    EXPECT_EQ(m.d(2, 2) + m.c(2, 0), 0) << "the frame z = z counts nothing";
    EXPECT_EQ(m.d(3, 0), 1);
    EXPECT_EQ(m.c(3, 2), 1);
    EXPECT_EQ(m.d(4, 0) + m.c(4, 2), 0) << "only the first element of a selection is assigned";
    EXPECT_TRUE(m.related(2, 0));
    EXPECT_TRUE(m.related(0, 2));
    EXPECT_FALSE(m.related(1, 2));
    treefree(p);
}

TEST(Dependencies, MalformedProgramsAreFatal)
{
    tree *notrans = T("x:0..1#x=0#Vx##AG(x{1)");
    EXPECT_FATAL(DEPmatrices(notrans), fatalre("DEPanalysis"));
    tree *undeclared = T("x:0..1#x=0#^:Oy=1##AG(x{1)");
    EXPECT_FATAL(DEPmatrices(undeclared), fatalre("DEPadd"));
    tree *unread = T("x:0..1#x=0#Vy=1:Ox=1##AG(x{1)");
    EXPECT_FATAL(DEPmatrices(unread), fatalre("DEPaddnum"));
    treefree(notrans);
    treefree(undeclared);
    treefree(unread);
}

// ---------------------------------------------------------------------------
// The cone of influence

TEST(Cone, WhatThePruningKeeps)
{
    struct ccase {
        const char *what;
        const char *text;
        int k;
        const char *kept;
    };
    const ccase cases[] = {
        {"x := y; z counts: z is not seen by x", "x:0..3;y:0..3;z:0..3#x=0&y=0&z=0#1=1:x=y;z<3:z=z+1##AG(x<3)", 1,
         "x y"},
        {"a guard on z of a transition assigning x", "x:0..3;y:0..3;z:0..3#x=0#z=1:x=y;z<3:z=z+1##AG(x<3)", 1,
         "x y z"},
        {"fairness on w keeps w and its cone",
         "x:0..1;w:0..1;v:0..1;k:0..1#x=0&w=0&v=0&k=0#1=1:x=1-x;1=1:w=v;1=1:v=1-v#w=1#AG(x{1)", 1, "x w v"},
        {"a property number past SPEC and no fairness", "x:0..3;z:0..3#x=0#1=1:x=1;1=1:z=1##AG(x<3)", 2, "x z"},
        {"a property without variables keeps the program whole", "x:0..3;z:0..3#x=0#1=1:x=1;1=1:z=1##AG(1=1)", 1,
         "x z"},
        // z blocks the step once it would pass 1: x never gets past 1.
        {"variables assigned by one transition", "x:0..3;z:0..1;u:0..1#x=0&z=0&u=0#1=1:x=x+1&z=z+1;1=1:u=1##AG(x<2)",
         1, "x z"},
        // x starts at y's value.
        {"variables of one conjunct of INIT", "x:0..3;y:0..3;u:0..1#x=y&y=2&u=0#1=1:x=x;1=1:u=1##AG(x=2)", 1, "x y"},
        // A relation of a body constrains x by y.
        {"a relation of a body", "x:0..3;y:0..3;u:0..1#x=0&y=2#1=1:x=*&x<y;1=1:u=1##AG(x<2)", 1, "x y"},
        // Dropping u would turn u's step into a step that may repeat for
        // ever: A F and E G see that.
        {"a property that steps without change can alter", "x:0..1;u:0..3#x=0&u=0#x=0:x=1;u<3:u=u+1##AF(x=1)", 1,
         "x u"},
        {"...with fairness, any property", "x:0..1;u:0..3#x=0&u=0#x=0:x=1;u<3:u=u+1#x=1#AG(x{1)", 1, "x u"},
        {"...unless every step touches the cone", "x:0..1;u:0..3#x=0&u=0#x=0:x=1;1=1:x=x##AF(x=1)", 1, "x"},
        // The part of INIT on a variable outside the cone stays only where
        // it may hold in no state of the variable's range.
        {"a conjunct that no value of the range meets", "x:0..3;y:0..1;u:0..1#x=1&y=2&u=0#1=1:x=x;1=1:u=1##AG(x=0)",
         1, "x y"},
        {"a value the bits hold past the range", "x:0..3;y:0..2#x=1&y=3#1=1:x=x;1=1:y=y##AG(x=0)", 1, "x y"},
        {"two conjuncts on one variable", "x:0..3;y:0..3#x=1&y=0&y=1#1=1:x=x;1=1:y=y##AG(x=0)", 1, "x y"},
        {"a conjunct over two variables", "x:0..3;y:0..3;z:0..1#x=1&y<z#1=1:x=x;1=1:y=y##AG(x=0)", 1, "x y z"},
        {"a relation of a number and a variable outside", "x:0..3;y:0..3#x=1&0>y#1=1:x=x;1=1:y=y##AG(x=0)", 1,
         "x y"},
        {"...and the variables the kept one brings in", "x:0..3;y:0..1;z:0..3#x=1&y=2#1=1:x=x;1=1:y=z##AG(x=0)", 1,
         "x y z"},
        {"conjuncts that some value meets are dropped",
         "x:0..3;y:0..2;z:0..3;u:0..1;v:0..1#x=1&y=2&1<z&u!=0&v{0#1=1:x=x;1=1:y=z##AG(x=0)", 1, "x"},
        {"E U and A R are decided by reachability",
         "x:0..1;u:0..3#x=0&u=0#x=0:x=1;u<3:u=u+1##!(E(x=0U!(x=1)))&A(x=1R!(x=2))", 1, "x"},
    };
    for (const ccase &c : cases) {
        tree *p = program(c.text);
        DEPanalysis(p, c.k);
        EXPECT_EQ(names(VARof(p)), c.kept) << c.what;
        treefree(p);
    }
}

TEST(Cone, PrunedRelationsBecomeTrue)
{
    tree *p = program("x:0..3;y:0..3;z:0..3#x=0&y=1&z=0#x<3&y=1:x=y;z<3:z=z+1&x=x##AG(x<3);AG(z<2|x=1)");
    std::vector<tree *> trans = elements(TRANSof(p));
    DEPanalysis(p, 1);
    EXPECT_EQ(names(VARof(p)), "x y");
    EXPECT_EQ(W(INITof(p)), "((Vx=0)&(Vy=1))");
    // The transition nodes stay those of the list (the process table shares
    // them); z's step keeps only the frames of the cone.
    ASSERT_EQ(elements(TRANSof(p)), trans);
    EXPECT_EQ(W(trans[0]), "(((Vx<3)&(Vy=1)):((Ox=Vy)&(Oy=Vy)))");
    EXPECT_EQ(W(trans[1]), "(^:((Ox=Vx)&(Oy=Vy)))");
    EXPECT_EQ(W(SPECof(p)), "(AG(Vx<3);AG^)");
    EXPECT_EQ(DEPsomeninlist(SPECof(p), VARof(p)), 0);
    tree *f = T("Vz<2|Ox=1");
    EXPECT_EQ(DEPsomeninlist(f, VARof(p)), 1);
    EXPECT_EQ(W(DEPsimplify2(f, VARof(p))), "(^|(Ox=1))");
    treefree(f);
    treefree(p);
}

// ---------------------------------------------------------------------------
// The dependency order

// A matrix with D[x][v] = 1 for each pair given.
depmatrix links(int n, const std::vector<std::pair<int, int>> &pairs)
{
    depmatrix m(n);
    for (auto [x, v] : pairs)
        m.add(x, v, 1, 0);
    return m;
}

TEST(Order, Weights)
{
    // 0 - 1 - 2, and 3 alone but related to itself.
    depmatrix m = links(4, {{0, 1}, {2, 1}, {3, 3}});
    // w0: each related ordered pair adds its both() to both ends.
    // (0,1),(1,0): 1 each -> w0(0) = 2, w0(1) = 2 + 2 = 4, w0(2) = 2;
    // (3,3): 2 -> w0(3) = 4.
    // w: w0(i) + 2 * sum of w0 over related m (3 with itself).
    EXPECT_EQ(DEPcalcweight(m), (std::vector<int64_t>{2 + 8, 4 + 4 + 4, 2 + 8, 4 + 8}));
}

TEST(Order, RelatedVariablesComeFirst)
{
    tree *p = program("x:0..1;y:0..3;z:0..3#x=0#1=1:y=z;1=1:z=y;1=1:x=1##AG(x{1)");
    DEPanalysis(p, 0);
    EXPECT_EQ(names(VARof(p)), "y z x");
    treefree(p);
}

TEST(Order, TheRefinementAndItsWeightExchange)
{
    struct ocase {
        const char *what;
        std::vector<int> order;
        std::vector<int64_t> w;
        depmatrix m;
        std::vector<int> refined;
    };
    const ocase cases[] = {
        // place 1: 2 scores against 0, 1 does not
        {"the higher score takes the place", {0, 1, 2}, {3, 2, 1}, links(3, {{0, 2}}), {0, 2, 1}},
        // place 1: both score the same against 0; 2 weighs more: it takes the
        // place, whose score counts as 1 from then on
        {"equal scores, higher weight", {0, 1, 2}, {9, 1, 5}, links(3, {{0, 1}, {0, 2}}), {0, 2, 1}},
        // ... and a later candidate scoring above 1 takes it over again
        {"after a weight exchange",
         {0, 1, 2, 3},
         {9, 1, 5, 0},
         links(4, {{0, 1}, {0, 2}, {0, 3}}),
         {0, 3, 2, 1}},
        // a candidate that scores less still wins on weight when the place
        // scores above 0
        {"lower score, higher weight", {0, 1, 2, 3}, {9, 1, 5, 0}, links(4, {{0, 1}, {1, 2}}), {0, 2, 1, 3}},
        {"no score, no exchange", {0, 1, 2}, {9, 1, 5}, links(3, {}), {0, 1, 2}},
    };
    for (const ocase &c : cases) {
        std::vector<int> order = c.order;
        std::vector<int64_t> w = c.w;
        DEPrefine(order, w, c.m);
        EXPECT_EQ(order, c.refined) << c.what;
    }
}

// The refinement with every score taken from dweight, as the order is
// defined.
void refinebyscore(std::vector<int> &order, std::vector<int64_t> &w, const depmatrix &m)
{
    int n = (int)order.size();
    for (int p = 1; p < n; p++) {
        int64_t best = dweight(p, order[size_t(p)], order, m);
        for (int q = p + 1; q < n; q++) {
            int64_t t = dweight(p, order[size_t(q)], order, m);
            if (best < t) {
                std::swap(order[size_t(p)], order[size_t(q)]);
                std::swap(w[size_t(p)], w[size_t(q)]);
                best = t;
            } else if (best != 0 && w[size_t(q)] > w[size_t(p)]) {
                std::swap(order[size_t(p)], order[size_t(q)]);
                std::swap(w[size_t(p)], w[size_t(q)]);
                best = 1;
            }
        }
    }
}

TEST(Order, RandomMatricesAgreeWithTheScoreDefinition)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; round++) {
        int n = 1 + int(rng() % 12);
        depmatrix m(n);
        for (int x = 0; x < n; x++)
            for (int v = 0; v < n; v++)
                m.add(x, v, rng() % 5 == 0 ? int(rng() % 3) : 0, rng() % 7 == 0 ? 1 : 0);
        std::vector<int> order((size_t)n);
        for (int i = 0; i < n; i++)
            order[size_t(i)] = i;
        std::vector<int64_t> w = DEPcalcweight(m);
        DEPsort(order, w);
        for (size_t i = 1; i < w.size(); i++)
            ASSERT_GE(w[i - 1], w[i]);
        std::vector<int> expect = order;
        std::vector<int64_t> wexpect = w;
        refinebyscore(expect, wexpect, m);
        DEPrefine(order, w, m);
        ASSERT_EQ(order, expect) << "round " << round;
        EXPECT_EQ(DEPorder(m), order);
    }
}

// ---------------------------------------------------------------------------
// The variable-order file

TEST(OrderFile, NamesOfTheLines)
{
    tree *declared = T("x:0..3;b[0..2][0..4]:0..1;a[1..3]:0..1;p_x_2.c[0..3]:0..1");
    struct ncase {
        const char *line;
        const char *name;
    };
    const ncase cases[] = {
        {"x", "x"},
        {"b[1][3]", "b_x_8"},
        {"b[2][0]", "b_x_10"},
        {"a[2]", "a_x_2"},
        {"p[2].c[1]", "p_x_2.c_x_1"},  // no array p: the first bracket is flattened
        {"nosuch", "nosuch"},
    };
    for (const ncase &c : cases)
        EXPECT_EQ(var_order_vn(c.line, declared, 1), c.name) << c.line;
    EXPECT_FATAL(var_order_vn("q[1].s", declared, 4), "^q\\[1\\]\\.s\n" + fatalre("varfile 1"));
    std::string longname(59, 'q');
    EXPECT_FATAL(var_order_vn(longname + "[1][2]", declared, 3),
                 "^in varfile:\nline 3: " + longname + "_x_1\\[2\\] longer than 63 characters\n" +
                     fatalre("label length"));
    treefree(declared);
}

TEST(OrderFile, ListedVariablesFirst)
{
    filetest::scratchdir dir;
    struct fcase {
        const char *file;
        const char *order;
        std::string printed;
    };
    const fcase cases[] = {
        {"z\nx\n", "z x y a_x_0 a_x_1", ""},
        {"z\nx", "z x y a_x_0 a_x_1", ""},  // the last line lacks its newline
        {"a[1]\nw\ny\nz\ny\n", "a_x_1 y z x a_x_0", "in varfile:\nw\nin varfile:\ny named twice\n"},
        {"", "x y z a_x_0 a_x_1", ""},
    };
    for (const fcase &c : cases) {
        prg *p = static_cast<prg *>(std::calloc(1, sizeof(prg)));
        p->VLIST = T("x:0..1;y:0..1;z:0..1;a[0..1]:0..1");
        p->PROG = program("x:0..1;y:0..1;z:0..1;a[0..1]:0..1#x=0#1=1:x=1##AG(x{1)");
        tree *var = VARof(p->PROG);
        std::string path = dir.write("ord", c.file);
        std::string out = filetest::printed([&] { EXPECT_EQ(var_order(p, path.c_str()), 1); });
        EXPECT_EQ(names(VARof(p->PROG)), c.order) << c.file;
        EXPECT_EQ(VARof(p->PROG), var) << "the list keeps its first node";
        EXPECT_EQ(out, c.printed) << c.file;
        treefree(p->PROG);
        treefree(p->VLIST);
        std::free(p);
    }
}

TEST(OrderFile, MissingFile)
{
    prg *p = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    p->PROG = program("x:0..1#x=0#1=1:x=1##AG(x{1)");
    std::string out = filetest::printed([&] { EXPECT_EQ(var_order(p, "no/such/ord"), 0); });
    EXPECT_EQ(out, "ERROR:      no/such/ord not found\n");
    treefree(p->PROG);
    std::free(p);
}

} // namespace

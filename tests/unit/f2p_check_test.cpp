// The check modes: the procedure-check driver (assumption declarations,
// INIT, the two transitions, property 1 in every shape of the property
// part) and the array-bounds check (bound conditions of bodies and guards,
// the error transitions in their order, the flag and property 1, modules
// and procedures).
#include "cli/main.h"
#include "text/mod.h"
#include "text/prep.h"
#include "base/tree.h"
#include "loadtest.h"
#include "program/f2p.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using loadtest::section;
using treetest::T;
using treetest::W;

// The merged program of a module list (the main module's property part
// normalised as the loader does it).
tree *merged(textmodule *modules)
{
    prg *program = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    return PROGmerge(modules, program);
}

/* ---------------------------------------------------------------------
   Procedure under assumptions
   --------------------------------------------------------------------- */

TEST(F2pCheck, CleanAssumptionTakesOutDeclarations)
{
    tree *A = T("1=1;n:0..10;n{5;m:0..3");
    tree *second = A->right->left;
    tree *decls = AGcleanassumption(A);
    EXPECT_EQ(W(decls), "((n:0..10);(m:0..3))");
    // replaced in place, the node records kept
    EXPECT_EQ(W(A), "((1=1);((1=1);((n{5);(1=1))))");
    EXPECT_EQ(A->right->left, second);
    tree *none = T("1=1;x{2");
    EXPECT_EQ(AGcleanassumption(none), nullptr);
    EXPECT_EQ(W(none), "((1=1);(x{2))");
}

const char *PROCEDURE = "PROCEDUREf(v,w)k:0..1;#k=0#k=0:v=1&k=1;k=1:ret_=1;#1=1;v:0..2;w:0..1;v{w#1=1;v=1";

TEST(F2pCheck, ProcedureDriverReplacesTheMain)
{
    textmodule *m = PROGtxt2modules(std::string("KRMx:0..3;#x=0#x=0:x=1;#AG(x{3)") + PROCEDURE);
    ASSERT_EQ(AGcheckmodule(m, "f"), 1);
    tree *P = merged(m);
    EXPECT_EQ(W(section(P, 0)), "((x:0..3);((v:0..2);((w:0..1);(pc_x_:0..1))))");
    EXPECT_EQ(W(section(P, 1)), "((1=1);((1=1);((1=1);((v{w);(pc_x_=0)))))");
    EXPECT_EQ(W(section(P, 2)), "(((pc_x_=0):((f:(v|w))&(pc_x_=1)));((pc_x_=1):(pc_x_=1)))");
    EXPECT_EQ(W(section(P, 4)), "(AG(1=1);AG(x{3))");
    // the procedure itself keeps its assumption declarations
    EXPECT_EQ(W(m->next->PROG->right->right->right->left), "((1=1);((v:0..2);((w:0..1);(v{w))))");
}

TEST(F2pCheck, ProcedureDriverPropertyFirstInEveryShape)
{
    // the raw property part: none, a list, fairness only, fairness and
    // properties; the fairness list stays as it was
    struct {
        const char *main;
        const char *fairness;
        const char *spec;
    } cases[] = {
        {"KRMx:0..3;#x=0#x=0:x=1;", "", "AG(1=1)"},
        {"KRMx:0..3;#x=0#x=0:x=1;#AG(x{3);EF(x=1)", "", "(AG(1=1);(AG(x{3);EF(x=1)))"},
        {"KRMx:0..3;#x=0#x=0:x=1;#1=0;x=1", "(x=1)", "AG(1=1)"},
        {"KRMx:0..3;#x=0#x=0:x=1;#1=0;x=1;x=0#AG(x{3)", "((x=1);(x=0))", "(AG(1=1);AG(x{3))"},
    };
    for (auto &c : cases) {
        textmodule *m = PROGtxt2modules(std::string(c.main) + PROCEDURE);
        ASSERT_EQ(AGcheckmodule(m, "f"), 1) << c.main;
        tree *P = merged(m);
        EXPECT_EQ(W(section(P, 3)), c.fairness) << c.main;
        EXPECT_EQ(W(section(P, 4)), c.spec) << c.main;
    }
}

TEST(F2pCheck, ProcedureWithoutAssumptionsOrMissing)
{
    // no assumption and guarantee part: no assumptions, INIT is pc_x_ = 0
    textmodule *m = PROGtxt2modules("KRMx:0..3;#x=0#x=0:x=1;PROCEDUREg()#1=1#1=1:ret_=1;");
    ASSERT_EQ(AGcheckmodule(m, "g"), 1);
    tree *P = merged(m);
    EXPECT_EQ(W(section(P, 0)), "((x:0..3);(pc_x_:0..1))");
    EXPECT_EQ(W(section(P, 1)), "(pc_x_=0)");
    EXPECT_EQ(W(section(P, 2)), "(((pc_x_=0):((g:1)&(pc_x_=1)));((pc_x_=1):(pc_x_=1)))");

    // no PROCEDURE of that name (a MODULE does not count): unchanged
    textmodule *n = PROGtxt2modules(std::string("KRMx:0..3;#x=0#x=0:x=1;") + PROCEDURE);
    std::string before = W(n->PROG);
    EXPECT_EQ(AGcheckmodule(n, "g"), 0);
    EXPECT_EQ(AGcheckmodule(n, "k"), 0);
    EXPECT_EQ(W(n->PROG), before);
}

TEST(F2pCheck, ProcedureCheckOfAProcessModelIsFatal)
{
    textmodule *m = PROGtxt2modules(std::string("KRMx:0..3;#x=0#p:m();MODULEm()#1=1#x=0:x=1;") + PROCEDURE);
    EXPECT_EXIT(AGcheckmodule(m, "f"), ::testing::ExitedWithCode(0), "^AGcheckmodule error\n$");
}

/* ---------------------------------------------------------------------
   Array bounds
   --------------------------------------------------------------------- */

TEST(F2pCheck, BoundConditions)
{
    tree *var = T("a[0..3]:0..7;b[2..5]:0..1;c[3]:0..1;m[0..2][1..4]:0..1;x:0..7;i:0..7");
    struct {
        const char *formula;
        const char *keep;
        const char *dropped;  // the formula after the drop mode
    } cases[] = {
        {"x=a[i]", "((0{i)&(i{3))", "^"},
        {"(a[i+1]>2)&(x=1)", "((0{(i+1))&((i+1){3))", "(^&(x=1))"},
        {"(a[i]=b[x])|(x<2)", "(((0{i)&(i{3))&((2{x)&(x{5)))", "(^|(x<2))"},
        // the first bracket of a multi-dimensional reference
        {"m[i][x]=1", "((0{i)&(i{2))", "^"},
        // arithmetic, "!" and ":" are not looked into; channel operations,
        // undeclared arrays and plain names have no bounds
        {"x=a[i]+1", "", "(x=(a[i]+1))"},
        {"!(a[i]=1)", "", "!(a[i]=1)"},
        {"f:a[i]", "", "(f:a[i])"},
        {"c[.]@x", "", "(c[.]@x)"},
        {"z[i]=x", "", "(z[i]=x)"},
        {"x=i", "", "(x=i)"},
    };
    for (auto &c : cases) {
        tree *f = T(c.formula);
        tree *kept = arraygetbound(f, var, 1);
        EXPECT_EQ(W(kept), c.keep) << c.formula;
        EXPECT_EQ(W(f), W(T(c.formula))) << "keep changes nothing: " << c.formula;
        tree *d = arraygetbound(f, var, 0);
        EXPECT_EQ(W(d), c.keep) << c.formula;
        EXPECT_EQ(W(f), c.dropped) << c.formula;
    }
}

TEST(F2pCheck, ErrorTransitionsOfBodiesAndGuards)
{
    tree *var = T("a[0..3]:0..7;i:0..7;x:0..7");
    tree *list = T("i<7:i=i+1;(a[i]>2)&(x=0):x=a[i];!(x=1):x=a[i+1]");
    tree *e = arraychecktrans(list, var, 'V');
    std::vector<std::string> got;
    for (tree *t = e; t; t = std::strcmp(t->label, ";") == 0 ? t->right : nullptr)
        got.push_back(W(std::strcmp(t->label, ";") == 0 ? t->left : t));
    // last made first: the third transition's body (its guard reads no
    // array), then the second's guard and body
    std::vector<std::string> want = {
        "((!(x=1)&((0>(i+1))|((i+1)>3))):(err_x_=1))",
        "(((^&(x=0))&((0>i)|(i>3))):(err_x_=1))",
        "((((a[i]>2)&(x=0))&((0>i)|(i>3))):(err_x_=1))",
    };
    EXPECT_EQ(got, want);
    // the transitions themselves are unchanged
    EXPECT_EQ(W(list), "(((i<7):(i=(i+1)));((((a[i]>2)&(x=0)):(x=a[i]));(!(x=1):(x=a[i+1]))))");

    // a procedure's error transitions also end it
    tree *p = arraychecktrans(T("1=1:x=a[i]"), var, 'P');
    EXPECT_EQ(W(p), "(((1=1)&((0>i)|(i>3))):((err_x_=1)&(ret_=1)))");
    EXPECT_EQ(arraychecktrans(T("1=1:x=i"), var, 'V'), nullptr);
}

TEST(F2pCheck, ArrayCheckOfTheModules)
{
    // main transitions and a PROCEDURE: both get error transitions; the flag
    // joins VAR and INIT, its property comes first
    textmodule *m = PROGtxt2modules("KRMa[0..3]:0..7;i:0..7;#i=0;a[0]=0#i<7:a[i]=1;#1=0;i=0#AG(i{7)"
                                    "PROCEDUREf()#1=1#1=1:i=a[i];");
    ASSERT_EQ(arraycheckmodule(m), 1);
    tree *P = merged(m);
    EXPECT_EQ(W(section(P, 0)), "((a[0..3]:0..7);((i:0..7);(err_x_:0..1)))");
    EXPECT_EQ(W(section(P, 1)), "((i=0)&((a[0]=0)&(err_x_=0)))");
    EXPECT_EQ(W(section(P, 2)), "(((i<7):(a[i]=1));(((i<7)&((0>i)|(i>3))):(err_x_=1)))");
    EXPECT_EQ(W(section(P, 3)), "(i=0)");
    EXPECT_EQ(W(section(P, 4)), "(AG(err_x_=0);AG(i{7))");
    EXPECT_EQ(W(m->next->PROG->right->right->left),
              "(((1=1):(i=a[i]));(((1=1)&((0>i)|(i>3))):((err_x_=1)&(ret_=1))))");

    // a module of a process model reading a global array; the process list
    // of the main module is left alone
    textmodule *pm = PROGtxt2modules("KRMa[0..3]:0..7;#a[0]=0#p:m(1);MODULEm(k)#1=1#1=1:a[k]=0;");
    ASSERT_EQ(arraycheckmodule(pm), 1);
    EXPECT_EQ(W(pm->PROG->right->right->left), "(p:(m:1))");
    tree *Q = merged(pm);
    EXPECT_EQ(W(section(Q, 2)), "(((1=1):(a[1]=0));(((1=1)&((0>1)|(1>3))):(err_x_=1)))");
    EXPECT_EQ(W(section(Q, 4)), "AG(err_x_=0)");

    // no array reference: nothing changes, no flag
    textmodule *none = PROGtxt2modules("KRMa[0..3]:0..7;i:0..7;#i=0#i<7:i=i+1;#AG(i{7)");
    std::string before = W(none->PROG);
    EXPECT_EQ(arraycheckmodule(none), 0);
    EXPECT_EQ(W(none->PROG), before);
}

/* ---------------------------------------------------------------------
   The loader's step
   --------------------------------------------------------------------- */

using loadtest::loadfile;

TEST(F2pCheck, LoaderReportsTheProcedureInTheName)
{
    const std::string model = "KRM m\nVAR\n  x : 0..3;\nINIT\n  x = 0\nTRANS\n  x = 0 : f(x);\nSPEC\n  AG(x <= 3)\n"
                              "PROCEDURE f(v)\nINIT\n  TRUE\nTRANS\n  TRUE : v := 1 & RETURN;\n"
                              "ASSUMPTION\n  v : 0..3\nGUARANTEE\n  v = 1\n";
    char name[16] = "f";
    ggbdata *g = loadfile(model, -2, name);
    EXPECT_EQ(name[0], 8);
    proc *p = g->prg->procs[0];
    ASSERT_EQ(p->ntrans, 2);
    EXPECT_EQ(W(p->trans[0]), "((pc_x_=0):(pc_x_=1))");
    EXPECT_EQ(W(p->calls[0]), "(f:v)");
    EXPECT_EQ(W(section(g->prg->PROG, 0)), "((x:0..3);((v:0..3);(pc_x_:0..1)))");

    char other[16] = "g";
    loadfile(model, -2, other);
    EXPECT_EQ(other[0], 7);
}

} // namespace

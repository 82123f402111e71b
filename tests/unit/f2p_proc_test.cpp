// Procedure programs: instances and their names, the normal and summary
// forms, the caller's variables in the caller's final order, and the
// guarantee as a relation between the states before and after a call.
#include "fataltest.h"
#include "program/f2p.h"
#include "symbolic/dmc.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using treetest::T;
using treetest::W;

// A procedure with a local, its return, an assumption (with a declaration)
// and a guarantee.
const char *MODEL = "KRMa:0..3;b:0..1;#a=0#b=0:f(a)&b=1;"
                    "PROCEDUREf(v)x:0..1;#x=0#x=0:v=1&x=1;x=1:ret_=1;#1=1;v:0..2;v{1#1=1;v=1";

// The names of a declaration list, blank-separated.
std::string names(tree *var)
{
    std::string s;
    for (tree *d : treetest::elements(var))
        s += std::string(s.empty() ? "" : " ") + d->left->label;
    return s;
}

tree *section(tree *P, int k) { return *PROGsection(P, k); }

TEST(ProcedurePrograms, InstancesHaveTheirOwnLocalsAndReturnFlags)
{
    textmodule *m = PROGtxt2modules(MODEL);
    tree *call = T("f:a");
    tree *V = T("a:0..3;b:0..1");
    tree *P0 = procedurecreate(call, m, V, -1);
    tree *P1 = procedurecreate(call, m, V, -1);
    // The instance number is run-wide: read it off the first instance.
    std::string first = section(P0, 0)->right->right->left->left->label;  // f_x_NNN.x
    ASSERT_EQ(first.substr(0, 4), "f_x_");
    int n = std::stoi(first.substr(4, 3));
    char i0[16], i1[16];
    std::snprintf(i0, sizeof i0, "%03d", n);
    std::snprintf(i1, sizeof i1, "%03d", n + 1);
    EXPECT_EQ(names(section(P0, 0)), std::string("a b f_x_") + i0 + ".x ret_x_" + i0);
    EXPECT_EQ(names(section(P1, 0)), std::string("a b f_x_") + i1 + ".x ret_x_" + i1);
    // Formals replaced by the actual, "ret_" by the instance's flag; the
    // last level is empty; the call is left as it was.
    EXPECT_EQ(W(section(P0, 2)), std::string("(((f_x_") + i0 + ".x=0):((a=1)&(f_x_" + i0 + ".x=1)));((f_x_" + i0 +
                                     ".x=1):(ret_x_" + i0 + "=1)))");
    EXPECT_EQ(W(P0->right->right->right), ";");
    EXPECT_EQ(W(call), "(f:a)");
    EXPECT_EQ(W(V), "((a:0..3);(b:0..1))");

    // Any other mode summarises: only the caller's variables, the
    // assumption without its declaration and the guarantee as conjunctions.
    tree *S = procedurecreate(call, m, V, 0);
    EXPECT_EQ(names(section(S, 0)), "a b");
    EXPECT_EQ(W(S->right->right->right), "(((1=1)&((1=1)&(a{1)));((1=1)&(a=1)))");
}

TEST(ProcedurePrograms, WithoutBothSectionsTheNormalFormServes)
{
    // Only one section: nothing tells assumption from guarantee.
    textmodule *m = PROGtxt2modules("KRMa:0..3;#a=0#a=0:f(a);PROCEDUREf(v)#1=1#1=1:ret_=1;#1=1;v=1");
    tree *P = procedurecreate(T("f:a"), m, T("a:0..3"), 0);
    EXPECT_EQ(W(P->right->right->right), ";");
    EXPECT_FATAL(procedurecreate(T("g:a"), m, T("a:0..3"), 0), fatalre("module"));
}

TEST(ProcedurePrograms, CallerVariablesFollowTheFinalList)
{
    // The declared list has the array; the final list has its elements in
    // another order, lost the pruned c and gained p_id_.
    tree *vlist = T("a[0..1]:0..3;c:0..1;go:0..1");
    tree *final = T("go:0..1;a_x_1:0..3;a_x_0:0..3;p_id_:0..0");
    EXPECT_EQ(W(PROCcallervars(vlist, final)), "((a[0..1]:0..3);((go:0..1);(p_id_:0..0)))");

    // prog2prg numbers the caller's variables in the final order, the
    // procedure's own ones after them, the return flag last.
    textmodule *m = PROGtxt2modules("KRMa[0..1]:0..3;go:0..1;#go=0#go=0:f(a[1])&go=1;"
                                    "PROCEDUREf(v)k:0..1;#k=0#k=0:v=1&k=1;k=1:ret_=1;");
    tree *P = procedurecreate(T("f:a[1]"), m, PROCcallervars(vlist, final), -1);
    prg *p = prog2prg(P, m, final);
    std::string ret = names(section(P, 0));
    ret = ret.substr(ret.rfind(' ') + 1);
    EXPECT_EQ(ret.substr(0, 6), "ret_x_");
    std::string own = ret.substr(6);
    EXPECT_EQ(names(section(P, 0)), "go a_x_1 a_x_0 p_id_ f_x_" + own + ".k " + ret);
    EXPECT_EQ(p->BOOLN, 1 + 2 + 2 + 1 + 1 + 1);
    EXPECT_EQ(p->PURETRANS, 0);
    // The actual a[1] reads the element a_x_1 of the caller.
    EXPECT_NE(W(section(P, 2)).find("Oa_x_1"), std::string::npos) << W(section(P, 2));
}

TEST(ProcedurePrograms, GuaranteeSpeaksOfBeforeAndAfter)
{
    tree *G = T("Vx=1&(P:Vx=0)");
    AGrewritevo(G);
    EXPECT_EQ(W(G), "((Ox=1)&(Vx=0))");
    EXPECT_FATAL(AGrewritevo(T("Vx=1&(Q:Vx=0)")), fatalre("AGrewritevo P"));

    // Every caller variable the guarantee does not name keeps its value.
    tree *E = AGaddeq(T("Ox=1"), T("x:0..3;y:0..1;a[0..1]:0..3"));
    EXPECT_EQ(W(E), "((Ox=1)&(((^&(Oy=Vy))&(Oa_x_0=Va_x_0))&(Oa_x_1=Va_x_1)))");
}

} // namespace

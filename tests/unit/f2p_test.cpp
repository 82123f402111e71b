// Loading a model: the module split, for-guards, instance copies, process
// numbering, merging, nested guards, the process table with its identity
// invariant and the call split, "running" fairness, and the loader as a
// whole on model files.
#include "cli/main.h"
#include "text/mod.h"
#include "text/prep.h"
#include "base/tree.h"
#include "fataltest.h"
#include "loadtest.h"
#include "program/f2p.h"
#include "treetest.h"
#include "formula/label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using loadtest::section;
using treetest::elements;
using treetest::T;
using treetest::W;

// The program of a preprocessed text, as f2p0 makes it without the text
// layer: modules, for-guards, merge, nested guards, INIT as a conjunction,
// table repair and call split, "running" fairness.
struct loaded {
    textmodule *modules;
    prg *program;
};

loaded load(const std::string &text)
{
    loaded l;
    l.modules = PROGtxt2modules(text);
    for (textmodule *m = l.modules; m; m = m->next)
        PROGreplacefor(m->PROG->right);
    l.program = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    l.program->PROG = PROGmerge(l.modules, l.program);
    for (tree *t : elements(section(l.program->PROG, 2)))
        PROGreplacecolon(t, l.modules);
    treedopostvoid(section(l.program->PROG, 1), PROGreplacesemiand);
    ggbtssplitt(l.program, l.modules);
    fnessaddprog(l.program);
    return l;
}

/* ---------------------------------------------------------------------
   Modules of the preprocessed text
   --------------------------------------------------------------------- */

TEST(F2pModules, MainModuleShapes)
{
    struct {
        const char *text;
        const char *prog;
    } cases[] = {
        {"KRMx:0..7;#x=0#x<7:x=x+1;#AG(x{7)", "((x:0..7)#((x=0)#(((x<7):(x=(x+1)))#AG(x{7))))"},
        // "MAIN" works as the keyword too
        {"MAINx:0..1;#x=0#x=0:x=1;", "((x:0..1)#((x=0)#(((x=0):(x=1))#)))"},
        // an empty INIT is true; without properties the third level is wrapped
        {"KRMx:0..1;##x=0:x=1;", "((x:0..1)#((1=1)#(((x=0):(x=1))#)))"},
        // FAIRNESS and SPEC stay raw in the module record
        {"KRMx:0..1;#x=0#x=0:x=1;#1=0;x=1#AGx=0", "((x:0..1)#((x=0)#(((x=0):(x=1))#(((1=0);(x=1))#AG(x=0)))))"},
    };
    for (auto &c : cases) {
        textmodule *m = PROGtxt2modules(c.text);
        EXPECT_EQ(W(m->PROG), c.prog) << c.text;
        EXPECT_EQ(m->TYPE, 'V');
        EXPECT_EQ(m->PAR, nullptr);
        EXPECT_EQ(m->next, nullptr);
    }
}

TEST(F2pModules, SectionsAndHeaders)
{
    // MODULE sections: the process list is rewritten, p:m() reads p:m:1.
    textmodule *m = PROGtxt2modules(
        "KRMt:0..1;#t=0#p:m(t,1);q:n();#AG(t{1)MODULEm(a,b)s:0..1;#s=0#s=0&a=b:s=1;MODULEn()#1=1#t=1:t=0;");
    EXPECT_EQ(W(m->PROG), "((t:0..1)#((t=0)#(((p:(m:(t|1)));(q:(n:1)))#AG(t{1))))");
    ASSERT_NE(m->next, nullptr);
    EXPECT_EQ(m->next->TYPE, 'M');
    EXPECT_EQ(W(m->next->PAR), "(m:(a|b))");
    EXPECT_EQ(W(m->next->PROG), "((s:0..1)#((s=0)#((((s=0)&(a=b)):(s=1))#)))");
    ASSERT_NE(m->next->next, nullptr);
    EXPECT_EQ(W(m->next->next->PAR), "(n:1)");
    EXPECT_EQ(W(m->next->next->PROG), "#((1=1)#(((t=1):(t=0))#))");
    EXPECT_EQ(m->next->next->next, nullptr);

    // A PROCEDURE after the main module: the main module keeps its
    // transitions (flag 1), the procedure its header.
    textmodule *p = PROGtxt2modules("KRMx:0..1;#x=0#x=0:f(x)&x=1;PROCEDUREf(v)#1=1#v=0:v=1;#1=1;v{1#1=1;v=1");
    EXPECT_EQ(W(p->PROG), "((x:0..1)#((x=0)#(((x=0):((f:x)&(x=1)))#)))");
    ASSERT_NE(p->next, nullptr);
    EXPECT_EQ(p->next->TYPE, 'P');
    EXPECT_EQ(W(p->next->PAR), "(f:v)");
    EXPECT_EQ(W(p->next->PROG), "#((1=1)#(((v=0):(v=1))#(((1=1);(v{1))#((1=1);(v=1)))))");
}

TEST(F2pModules, BadTextsAreFatal)
{
    EXPECT_EXIT(PROGtxt2modules("KXMx:0..1;"), ::testing::ExitedWithCode(0),
                "^KRM must be specified at the beginning of the input file\\. error\n$");
    EXPECT_EXIT(PROGtxt2modules(""), ::testing::ExitedWithCode(0), "KRM must be specified");
    // a header without ")", without a name, or with something else than
    // names in its brackets; the header is shown
    EXPECT_EXIT(PROGtxt2modules("KRMx:0..1;#x=0#x=0:x=1;MODULEm"), ::testing::ExitedWithCode(0),
                "^module header: m\nmodule header error\n$");
    EXPECT_EXIT(PROGtxt2modules("KRMx:0..1;#x=0#x=0:x=1;MODULE(a)#1=1"), ::testing::ExitedWithCode(0),
                "^module header: \\(a\\)#1=1\nmodule header error\n$");
    EXPECT_EXIT(PROGtxt2modules("KRMx:0..1;#x=0#x=0:x=1;MODULEm(a+1)#1=1"), ::testing::ExitedWithCode(0),
                "module header error\n$");
}

TEST(F2pModules, TransitionsAreGuardAndAction)
{
    // Transition lists of the main module, a MODULE and a PROCEDURE; the
    // process list of a main module that MODULE sections follow is none.
    for (const char *text : {"KRMx:0..1;#x=0#x=0:x=1;x=1:x=0;", "KRMx:0..1;#x=0#", "KRMx:0..1;#x=0##AGx=0",
                             "KRMt:0..1;#t=0#p:m(t);#AG(t{1)MODULEm(a)s:0..1;#s=0#s=0:a=1;",
                             "KRMx:0..1;#x=0#x=0:f(x);PROCEDUREf(v)#1=1#v=0:v=1;ret_=0:ret_=1;"}) {
        textmodule *m = PROGtxt2modules(text);
        PROGchecktrans(m);
    }
    const struct {
        const char *text, *err;
    } bad[] = {
        {"KRMx:0..1;#x=0#x=0:x=1;x=0x=1;", "the main section: x=0x=1"},
        {"KRMt:0..1;#t=0#p:m(t);MODULEm(a)s:0..1;#s=0#s=0&a=1;", "MODULE m: s=0&a=1"},
        {"KRMx:0..1;#x=0#x=0:f(x);PROCEDUREf(v)#1=1#v=0:v=1;!(v=1)&(v=0|v=1);", "PROCEDURE f: !v=1&(v=0|v=1)"},
        // the brackets the text needs, and no others
        {"KRMx:0..7;#x=0#(x-1)-1=x*(x+1);", "the main section: (x-1)-1=x*(x+1)"},
    };
    for (const auto &b : bad) {
        textmodule *m = PROGtxt2modules(b.text);
        std::string re;
        for (char c : "transition without guard and action in " + std::string(b.err)) {
            if (std::strchr("()*+|!", c))
                re += '\\';
            re += c;
        }
        EXPECT_EXIT(PROGchecktrans(m), ::testing::ExitedWithCode(0), "^" + re + "\nSyntax error\n$") << b.text;
    }
    // Path quantifiers and temporal operators speak of paths, not of a step.
    for (const char *text : {"KRMx:0..1;#x=0#AG(x=0):x=1;", "KRMx:0..1;#x=0#x=0:x=1Ux=0;", "KRMx:0..1;#x=0#x=0:!EX(x=1);"}) {
        textmodule *m = PROGtxt2modules(text);
        EXPECT_EXIT(PROGchecktrans(m), ::testing::ExitedWithCode(0),
                    "^transition with a temporal operator in the main section: .*\nSyntax error\n$")
            << text;
    }
    // Transitions in INIT (the TRANS keyword lost), in any module.
    for (const char *text : {"KRMx:0..1;#x=0x<1:x=1;#AGx=0", "KRMt:0..1;#t=0#p:m(t);MODULEm(a)#a=0a=0:a=1;#1=0;running"}) {
        textmodule *m = PROGtxt2modules(text);
        EXPECT_EXIT(PROGchecktrans(m), ::testing::ExitedWithCode(0),
                    "^transition in the INIT part of .*\nSyntax error\n$")
            << text;
    }
    // A for-guard standing for a whole transition expands into no
    // transition; a long text is cut.
    textmodule *f = PROGtxt2modules("KRMx:0..1;#x=0#foriin[0..1]:x=i:x=1;");
    PROGreplacefor(f->PROG->right);
    EXPECT_EXIT(PROGchecktrans(f), ::testing::ExitedWithCode(0),
                "in the main section: \\(\\^&\\(x=0:x=1\\)\\)&\\(x=1:x=1\\)\nSyntax error\n$");
    std::string sum = "x";
    for (int i = 0; i < 100; i++)
        sum += "&x";
    textmodule *l = PROGtxt2modules("KRMx:0..1;#x=0#x=" + sum + ";");
    EXPECT_EXIT(PROGchecktrans(l), ::testing::ExitedWithCode(0),
                "in the main section: x=" + sum.substr(0, PROGTRANSTEXTMAX - 2) + " \\.\\.\\.\nSyntax error\n$");
}

TEST(F2pModules, NumbersAreReadWhole)
{
    // Whole numbers, also in index texts; a clock's constants with fraction
    // parts or as fractions; the range an assumption declares.
    for (const char *text : {"KRMx:0..3;a[0..3]:0..1;#x=0&a[0]=0#x<3:x=x+1;a[x+1]=0:a[02]=1;#AG(x{3)",
                             "KRMt:clock;on:0..1;#on=0#on=0&t}1.5:on=1&t=0;on=1&1/3<t:on=0;#on=0:t{0.25;#AG(on=0)",
                             "KRMx:0..1;#x=0#x=0:f(x)&x=1;PROCEDUREf(v)k:0..3;#k=0#v=0:v=1;#1=1;v:0..2;v{1#1=1;v=1",
                             "KRMx:0..1;#x=0#x=0:x=1;#AG(x<2x)"}) {
        textmodule *m = PROGtxt2modules(text);
        PROGchecknumbers(m->PROG, m);
    }
    const struct {
        const char *text, *line, *tag;  // the model text, the line before the tag, the tag
    } bad[] = {
        {"KRMx:0..3;#x=0#x=0:x=1;#AG(x<1.5)", "not a whole number: 1.5 in x<1.5", "Syntax"},
        {"KRMx:0..3;#x=0#x<2..3:x=1;", "not a whole number: 2..3 in x<2..3", "Syntax"},
        {"KRMx:0..3;#x=2.0.1#x=0:x=1;", "not a whole number: 2.0.1 in x=2.0.1", "Syntax"},
        {"KRMa[0..3]:0..1;#a[0]=0#a[0]=0:a[1.]=1;", "not a whole number: 1. in a[1.]=1", "Syntax"},
        {"KRMa[0..3]:0..1;#a[0]=0#a[b[2x]]=0:a[1]=1;", "not a whole number: 2x in a[b[2x]]=0", "Syntax"},
        // a number for a whole part; a number beside a variable that is no clock
        {"KRMx:0..3;#x=0#x=0:x=1;#1.5", "not a whole number: 1.5", "Syntax"},
        {"KRMt:clock;y:0..3;#t=0#y<1.5:t=0;", "not a whole number: 1.5 in y<1.5", "Syntax"},
        {"KRMt:clock;#t=0#t<1.5.5:t=0;", "not a clock constant: 1.5.5 in t<1.5.5", "syntax of fractals"},
        {"KRMt:clock;#t=0#2.5/3<t:t=0;", "not a clock constant: 2.5 in 2.5/3<t", "syntax of fractals"},
        // a procedure scales no clock; the ranges it declares are whole
        {"KRMt:clock;#t=0#t=0:f(t);PROCEDUREf(v)#1=1#v<0.5:v=1;", "not a whole number: 0.5 in v<0.5", "Syntax"},
        {"KRMx:0..1;#x=0#x=0:f(x);PROCEDUREf(v)#1=1#v=0:v=1;#1=1;v:0..2.5#1=1;v=1", "unknown type: 0..2.5", "type"},
        {"KRMx:0..1;#x=0#x=0:f(x);PROCEDUREf(v)k:0..1x;#k=0#v=0:v=1;", "unknown type: 0..1x", "type"},
    };
    for (const auto &b : bad) {
        textmodule *m = PROGtxt2modules(b.text);
        // the line as a regex: fatalre escapes it with the tag
        std::string re = fatalre(std::string(b.line) + "\n" + b.tag);
        EXPECT_EXIT(PROGchecknumbers(m->PROG, m), ::testing::ExitedWithCode(0), "^" + re) << b.text;
    }
}

/* ---------------------------------------------------------------------
   For-guards
   --------------------------------------------------------------------- */

TEST(F2pFor, GuardsExpandInPlace)
{
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"foriin[1..3]:x[i]=0", "(((^&(x[1]=0))&(x[2]=0))&(x[3]=0))"},
        {"foriin[2..2]:x[i]=i", "(^&(x[2]=2))"},
        {"foriin[3..1]:x[i]=0", "^"},
        // the guard without a left operand
        {":fortin[0..1]:y=t", "((^&(y=0))&(y=1))"},
        // nested loops, and a loop inside a formula
        {"forkin[0..1]:forjin[0..1]:a[k][j]=0", "((^&((^&(a[0][0]=0))&(a[0][1]=0)))&((^&(a[1][0]=0))&(a[1][1]=0)))"},
        {"x=1&(foriin[0..1]:b[i]=1)", "((x=1)&((^&(b[0]=1))&(b[1]=1)))"},
        // the loop variable is replaced inside every label (no word test)
        {"foriin[0..0]:index=i", "(^&(0ndex=0))"},
        // not a loop: no "in[" in the label
        {"format:x=1", "(format:(x=1))"},
    };
    for (auto &c : cases) {
        tree *t = T(c.in);
        tree *root = t;
        PROGreplacefor(t);
        EXPECT_EQ(W(t), c.out) << c.in;
        EXPECT_EQ(t, root);
        treefree(t);
    }
}

/* ---------------------------------------------------------------------
   Instances
   --------------------------------------------------------------------- */

TEST(F2pInstance, LocalsAndFormals)
{
    struct {
        const char *module;    // MODULE section text after the keyword
        const char *instance;  // process item as the loader reads it
        const char *body;
    } cases[] = {
        // a local becomes p.s, formals take the actuals
        {"m(a,b)s:0..1;#s=0#s=0&a=b:s=1;", "p:m:t|1", "((p.s:0..1)#((p.s=0)#((((p.s=0)&(t=1)):(p.s=1))#)))"},
        // an actual may be any expression
        {"m(a)x:0..1;#x=0#x=a:x=1;", "p:m:y+1", "((p.x:0..1)#((p.x=0)#(((p.x=(y+1)):(p.x=1))#)))"},
        // arrays: a local array keeps its index part, an array formal takes
        // the actual's name, and index texts are renamed and parenthesised
        {"m(buf[],i)a[0..3]:0..1;#a[0]=0#a[i]=buf[i+1]:a[i+1]=1;", "p:m:q|k",
         "((p.a[0..3]:0..1)#((p.a[0]=0)#(((p.a[k]=q[(k+1)]):(p.a[(k+1)]=1))#)))"},
        {"m(buf[])#1=1#buf[0]=1:buf[1]=0;", "p:m:q[]", "#((1=1)#(((q[0]=1):(q[1]=0))#))"},
        // a name is whole: s does not match s1 or ss; an actual is not
        // renamed again
        {"m(a)s:0..1;#s=0#s1=ss:s=a;", "p:m:s", "((p.s:0..1)#((p.s=0)#(((s1=ss):(p.s=s))#)))"},
        // no parameters: the number 1 on both sides
        {"m()s:0..1;#s=0#s=0:s=1;", "p:m:1", "((p.s:0..1)#((p.s=0)#(((p.s=0):(p.s=1))#)))"},
    };
    for (auto &c : cases) {
        textmodule *mod = static_cast<textmodule *>(std::calloc(1, sizeof(textmodule)));
        PROGgetmodule(c.module, mod, 6);
        tree *inst = T(c.instance);
        tree *body = treecopyreplace(inst, mod);
        EXPECT_EQ(W(body), c.body) << c.module;
        treefree(body);
        treefree(inst);
    }
}

TEST(F2pInstance, MissingModuleAndLongNames)
{
    textmodule *mod = static_cast<textmodule *>(std::calloc(1, sizeof(textmodule)));
    PROGgetmodule("m()s:0..1;#s=0#s=0:s=1;", mod, 6);
    tree *other = T("p:n:1");
    EXPECT_EXIT(treecopyreplace(other, mod), ::testing::ExitedWithCode(0), "^module error\n$");
    tree *notitem = T("p");
    EXPECT_EXIT(treecopyreplace(notitem, mod), ::testing::ExitedWithCode(0), "^module error\n$");

    // A generated name past 63 characters is an error, not a cut name.
    tree *fits = T(std::string(61, 'p') + ":m:1");
    tree *body = treecopyreplace(fits, mod);
    EXPECT_EQ(W(section(body, 0)), "(" + std::string(61, 'p') + ".s:0..1)");
    tree *toolong = T(std::string(62, 'p') + ":m:1");
    EXPECT_EXIT(treecopyreplace(toolong, mod), ::testing::ExitedWithCode(0), "^label length error\n$");
    tree *node = treecompose("x", nullptr, nullptr);
    EXPECT_EXIT(PROGsetlabel(node, "%s_x_%i", std::string(60, 'a').c_str(), 12), ::testing::ExitedWithCode(0),
                "^label length error\n$");
}

TEST(F2pInstance, ProcessNumberReplacesPid)
{
    struct {
        const char *label;
        const char *out;
    } cases[] = {
        {"pid", "012"},      {"x_pid", "x_012"},         {"a.pid", "a.012"},     {"pidx", "pidx"},
        {"pid_y", "pid_y"},  {"xpidpid", "xpidpid"},     {"x_pid_pid", "x_pid_012"}, {"pi", "pi"},
        {"rapid", "rapid"},  {"stupid_x", "stupid_x"},
    };
    for (auto &c : cases) {
        tree *t = treecompose("=", treecompose(c.label, nullptr, nullptr), treenum(1));
        replacepid1(t, "012", "pid");
        EXPECT_STREQ(t->left->label, c.out) << c.label;
        treefree(t);
    }
    // Another name is replaced only where it is the whole label.
    tree *t = T("me=x_me");
    replacepid1(t, "7", "me");
    EXPECT_EQ(W(t), "(7=x_me)");
    treefree(t);
}

/* ---------------------------------------------------------------------
   Fairness and property parts
   --------------------------------------------------------------------- */

TEST(F2pMerge, RawFairnessAndPropertyParts)
{
    struct {
        const char *raw;
        const char *normalised;
    } cases[] = {
        {"(1=0;a;b)#AGp", "((a;b)#AGp)"},
        {"1=0;a", "(a#)"},
        {"AGp;EFq", "#(AGp;EFq)"},
        {"", "#"},
    };
    for (auto &c : cases) {
        tree *n = specmergeg1(T(c.raw));
        EXPECT_EQ(W(n), c.normalised) << c.raw;
        treefree(n);
    }
    // Joining: lists appended, "running" of process 3 made (p_id_ = 3).
    tree *joined = specmerge(specmergeg1(T("(1=0;f)#AGp")), T("(1=0;running)#EFq"), 3);
    EXPECT_EQ(W(joined), "((f;(p_id_=3))#(AGp;EFq))");
    treefree(joined);
}

TEST(F2pMerge, InstancesJoinedIntoOneProgram)
{
    loaded l = load("KRMt:0..1;#t=0#p:m(t,1);q:m(t,0);#AG(t{1)MODULEm(a,b)s:0..1;#s=0#s=0&a=b:s=1;s=1:s=0;");
    tree *P = l.program->PROG;
    EXPECT_EQ(W(P), "(((t:0..1);((p.s:0..1);(q.s:0..1)))#((((t=0)&(p.s=0))&(q.s=0))#"
                    "(((((p.s=0)&(t=1)):(p.s=1));(((p.s=1):(p.s=0));((((q.s=0)&(t=0)):(q.s=1));((q.s=1):(q.s=0)))))"
                    "##AG(t{1))))");
    ASSERT_EQ(l.program->PRCNT, 2);
    EXPECT_EQ(l.program->procs[2], nullptr);
    // The table entries are the very elements of TRANS, process by process
    // (the last one of process 1 was turned into a list node by the join
    // and repaired).
    std::vector<tree *> trans = elements(section(P, 2));
    ASSERT_EQ(trans.size(), 4u);
    for (int k = 0; k < 2; k++) {
        ASSERT_EQ(l.program->procs[k]->ntrans, 2);
        for (int j = 0; j < 2; j++)
            EXPECT_EQ(l.program->procs[k]->trans[j], trans[2 * k + j]) << k << " " << j;
        EXPECT_EQ(l.program->procs[k]->trans[2], nullptr);
    }
    // A rewrite through the table is seen in TRANS.
    std::strcpy(l.program->procs[0]->trans[1]->right->right->label, "7");
    EXPECT_EQ(W(elements(section(P, 2))[1]), "((p.s=1):(p.s=7))");
}

TEST(F2pMerge, PropertiesOfMainOnlyAndMergedModels)
{
    // A main-only model without SPEC keeps an empty SPEC; one process.
    loaded flat = load("KRMx:0..1;#x=0#x=0:x=1;x=1:x=0;");
    EXPECT_EQ(section(flat.program->PROG, 4), nullptr);
    EXPECT_EQ(flat.program->PRCNT, 1);
    EXPECT_EQ(flat.program->procs[0]->ntrans, 2);
    EXPECT_EQ(flat.program->procs[1], nullptr);

    // A merged model without any SPEC gets 1=1; properties of the modules
    // follow the main ones, instance by instance.
    loaded none = load("KRMt:0..1;#t=0#p:m();MODULEm()#1=1#t=0:t=1;");
    EXPECT_EQ(W(section(none.program->PROG, 4)), "(1=1)");
    loaded some = load("KRMt:0..1;#t=0#p:m();q:m();#AGt{1MODULEm()#1=1#t=0:t=1;#EFt=pid");
    EXPECT_EQ(W(section(some.program->PROG, 4)), "(AG(t{1);(EF(t=000);EF(t=001)))");
}

TEST(F2pMerge, RunningFairness)
{
    // "running" in a module: p_id_ = k for instance k, p_id_ declared over
    // all processes, set to 0 initially and by every transition of process k
    // to k.
    loaded l = load("KRMx:0..1;y:0..1;#x=0&y=0#a:f(x);b:f(y);#AGAFx=1MODULEf(v)#1=1#v=0:v=1;v=1:v=0;#1=0;running");
    tree *P = l.program->PROG;
    EXPECT_EQ(W(section(P, 3)), "((p_id_=0);(p_id_=1))");
    EXPECT_EQ(W(section(P, 0)), "((x:0..1);((y:0..1);(p_id_:0..1)))");
    EXPECT_EQ(W(section(P, 1)), "((p_id_=0)&((((x=0)&(y=0))&(1=1))&(1=1)))");
    EXPECT_EQ(W(l.program->procs[0]->trans[0]), "((x=0):((p_id_=0)&(x=1)))");
    EXPECT_EQ(W(l.program->procs[1]->trans[1]), "((y=1):((p_id_=1)&(y=0)))");

    // "running" of the main module is true, and then no p_id_ is needed.
    loaded main = load("KRMx:0..1;#x=0#x=0:x=1;#1=0;running;x=1#AGx=0");
    EXPECT_EQ(W(section(main.program->PROG, 3)), "((1=1);(x=1))");
    EXPECT_EQ(W(section(main.program->PROG, 0)), "(x:0..1)");

    // Without the fourth level there is nothing to check fairness on.
    tree *bad = T("VAR#INIT#TRANS");
    EXPECT_EXIT(fnesscheck(bad), ::testing::ExitedWithCode(0), "^checkfness error\n$");
}

TEST(F2pMerge, TooManyProcesses)
{
    std::string items;
    for (int i = 0; i <= 1000; i++)
        items += "p" + std::to_string(i) + ":m();";
    std::string head = "KRMt:0..1;#t=0#";
    std::string tail = "MODULEm()#1=1#t=0:t=1;";
    loaded ok = load(head + items.substr(0, items.rfind("p1000")) + tail);
    EXPECT_EQ(ok.program->PRCNT, 1000);
    EXPECT_EXIT(load(head + items + tail), ::testing::ExitedWithCode(0), "^process count error\n$");
}

/* ---------------------------------------------------------------------
   Nested guards and the call split
   --------------------------------------------------------------------- */

TEST(F2pTable, NestedGuardsFlattenInPlace)
{
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a=1:b=1:x=1", "(((a=1)&(b=1)):(x=1))"},
        {"a=1:b=1:c=1:x=1", "(((a=1)&((b=1)&(c=1))):(x=1))"},
        {"a=1:x=1", "((a=1):(x=1))"},
        // a PROCEDURE call as the body is no nested guard
        {"a=1:f(x)", "((a=1):(f:x))"},
        {"a=1:b=1:f(x,y)", "(((a=1)&(b=1)):(f:(x|y)))"},
    };
    textmodule *proc = static_cast<textmodule *>(std::calloc(1, sizeof(textmodule)));
    PROGgetmodule("f(v)#1=1#v=0:v=1;", proc, 9);
    for (auto &c : cases) {
        tree *t = T(c.in);
        tree *root = t;
        PROGreplacecolon(t, proc);
        EXPECT_EQ(W(t), c.out) << c.in;
        EXPECT_EQ(t, root);
        treefree(t);
    }
}

TEST(F2pTable, CallsSplitOffTransitions)
{
    loaded l = load("KRMx:0..1;y:0..1;#x=0#x=0:f(x)&y=1&x=1;x=1:f(y);y=1:g(x)&x=0;"
                    "PROCEDUREf(v)#1=1#v=0:ret_=1;");
    proc *p = l.program->procs[0];
    ASSERT_EQ(p->ntrans, 3);
    // the leading conjunct goes to calls, the rest stays
    EXPECT_EQ(W(p->trans[0]), "((x=0):((y=1)&(x=1)))");
    EXPECT_EQ(W(p->calls[0]), "(f:x)");
    // a body that is a call as a whole becomes true
    EXPECT_EQ(W(p->trans[1]), "((x=1):^)");
    EXPECT_EQ(W(p->calls[1]), "(f:y)");
    // g is no PROCEDURE
    EXPECT_EQ(W(p->trans[2]), "((y=1):((g:x)&(x=0)))");
    EXPECT_EQ(p->calls[2], nullptr);
    EXPECT_EQ(p->calls[3], nullptr);
    // the table still sees the TRANS elements
    std::vector<tree *> trans = elements(section(l.program->PROG, 2));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(p->trans[i], trans[i]);
}

TEST(F2pTable, AppendedProcessesComeLast)
{
    loaded l = load("KRMt:0..1;#t=0#p:m();q:m();MODULEm()#1=1#t=0:t=1;");
    ggbdata model{};
    model.prg = l.program;
    tree *extra = T("t=1:t=0;1=1:t=t");
    std::vector<tree *> added = elements(extra);
    addtrs2ggb(&model, extra);
    ASSERT_EQ(l.program->PRCNT, 3);
    EXPECT_EQ(l.program->procs[3], nullptr);
    proc *p = l.program->procs[2];
    ASSERT_EQ(p->ntrans, 2);
    EXPECT_EQ(p->trans[0], added[0]);
    EXPECT_EQ(p->trans[1], added[1]);
    EXPECT_EQ(p->calls[0], nullptr);
    std::vector<tree *> trans = elements(section(l.program->PROG, 2));
    ASSERT_EQ(trans.size(), 4u);
    EXPECT_EQ(trans[2], added[0]);
    EXPECT_EQ(trans[3], added[1]);
    // the join left the last entry of process 2 on a list node; the split
    // pass puts it back on the element
    EXPECT_NE(l.program->procs[1]->trans[0], trans[1]);
    ggbtssplitt(l.program, l.modules);
    EXPECT_EQ(l.program->procs[1]->trans[0], trans[1]);
}

/* ---------------------------------------------------------------------
   The loader on model files
   --------------------------------------------------------------------- */

using loadtest::loadfile;

TEST(F2pLoader, ModelFileToProgram)
{
    ggbdata *g = loadfile("KRM m\nVAR\n  x : 0..3;\n  t : clock;\nINIT\n  x = 0; t = 0\n"
                          "TRANS\n  x < 3 : x := x + 1 & t := 0;\n  x = 3 : t >= 1 : x := 0;\n"
                          "SPEC\n  AG(x <= 3)\n");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->STRING, nullptr);
    EXPECT_NE(std::strstr(g->FILE, "/m.krm"), nullptr);
    EXPECT_EQ(g->bprg, nullptr);
    prg *p = g->prg;
    tree *P = p->PROG;
    // the INIT list is one conjunction, the nested guard is flattened, the
    // clock process comes last
    EXPECT_EQ(W(section(P, 1)), "(((x=0)&(t=0))&(t=0))");
    ASSERT_EQ(p->PRCNT, 2);
    EXPECT_EQ(W(p->procs[0]->trans[1]), "(((x=3)&(t}1)):(x=0))");
    EXPECT_EQ(p->procs[1]->ntrans, 2);
    EXPECT_EQ(W(p->VLIST), "((x:0..3);(t:0..2))");
    // Every table entry is the TRANS element in the same place.
    std::vector<tree *> trans = elements(section(P, 2));
    ASSERT_EQ(trans.size(), 4u);
    size_t i = 0;
    for (int k = 0; k < p->PRCNT; k++)
        for (int j = 0; j < p->procs[k]->ntrans; j++)
            EXPECT_EQ(p->procs[k]->trans[j], trans[i++]) << k << " " << j;
}

} // namespace

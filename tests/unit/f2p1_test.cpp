// Rewriting passes of the integer program tree: frame completion with its
// log lines, next-state and V/C marking, constants, "-1", "*" and relations
// in bodies (with the channel count conditions), and the whole f2p1 on
// programs in the shape the loader leaves them, checked against what every
// transition is meant to do on every pair of states.
#include "program/f2p1.h"

#include "intprg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace intprg;

/* ---------------------------------------------------------------------
   Frame completion
   --------------------------------------------------------------------- */

TEST(F2p1Frame, BodiesCompletedInVarOrderWithTheirLogLines)
{
    struct Case {
        const char *body;
        const char *completed;
        const char *log;
    };
    const Case cases[] = {
        {"y=x+1", "((x=x)&((y=(x+1))&(z=z)))", "diff 0; eq 1; replaced 1;\n"},
        // A conjunct that constrains no variable is dropped and the old body logged.
        {"1=1&y=2", "((x=x)&((y=2)&(z=z)))", "diff 1; eq 2; replaced 1;\n((1 = 1 )& (y = 2 ))\n"},
        {"z=1&x=2&y=3", "((x=2)&((y=3)&(z=1)))", "diff 0; eq 3; replaced 3;\n"},
        {"x=1|x=2", "(((x=1)|(x=2))&((y=y)&(z=z)))", "diff 0; eq 1; replaced 1;\n"},
        // Any relation counts as the variable's conjunct.
        {"x<y&z=*", "((x<y)&((y=y)&(z=)))", "diff 0; eq 2; replaced 2;\n"},
        // Assignments to different variables under "|" are taken apart.
        {"x=1|y=2", "((x=1)&((y=2)&(z=z)))", "diff -1; eq 1; replaced 2;\n"},
        // The constant true of a call-only body holds no assignment.
        {"^", "((x=x)&((y=y)&(z=z)))", "diff 1; eq 1; replaced 0;\n^ \n"},
        {"!(x=1)&y=1", "((x=x)&((y=1)&(z=z)))", "diff 1; eq 2; replaced 1;\n(! (x = 1 )& (y = 1 ))\n"},
    };
    for (const Case &c : cases) {
        tree *var = T("x:0..3;y:0..3;z:0..3");
        tree *t = T(std::string("g=1:") + c.body);
        std::string log = logged([&] { PROGaddeq(t, var); });
        EXPECT_EQ(W(t->right), c.completed) << c.body;
        EXPECT_EQ(log, std::string("\nREPLACED VARIABLES\n") + c.log) << c.body;
        EXPECT_EQ(W(t->left), "(g=1)");
        treefree(t);
        treefree(var);
    }
}

TEST(F2p1Frame, ArraysMatchByNameAndUnwrittenArraysGetARangeReference)
{
    tree *var = T("a[0..3]:0..1;x:0..1");
    tree *list = T("x=0:a[i]=1&a[2]=0;^:x=1;junk");
    tree *second = elements(list)[1];
    std::string log = logged([&] { PROGaddeq(list, var); });
    EXPECT_EQ(W(list), "(((x=0):(((a[i]=1)&(a[2]=0))&(x=x)));((^:((a[0..3]=a[0..3])&(x=1)));junk))");
    // The transition node itself is kept: a process table sharing it sees the change.
    EXPECT_EQ(elements(list)[1], second);
    EXPECT_EQ(log, "\nREPLACED VARIABLES\ndiff 0; eq 2; replaced 2;\ndiff 0; eq 1; replaced 1;\n");
    treefree(list);
    treefree(var);
}

TEST(F2p1Frame, NoLogWithoutTheMainLogAndMalformedInputIsFatal)
{
    FILE *saved = qeblog;
    qeblog = nullptr;
    tree *var = T("x:0..1");
    tree *t = T("g:x=1");
    PROGaddeq(t, var);
    EXPECT_EQ(W(t), "(g:(x=1))");
    qeblog = saved;
    treefree(t);
    treefree(var);

    EXPECT_EXIT(PROGaddeq(T("g:x=1"), T("x:0..1;y")), ::testing::ExitedWithCode(0), "read error");
    EXPECT_EXIT(PROGaddeq_modify(T("(x=x)|(y=y)"), T("x=1")), ::testing::ExitedWithCode(0),
                "modify error");
}

/* ---------------------------------------------------------------------
   Next-state and V/C marking, constants
   --------------------------------------------------------------------- */

TEST(F2p1Marking, AssignmentTargetsOfBodiesGetO)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"x=1:y=x&x=y+1", "((x=1):((Oy=x)&(Ox=(y+1))))"},  // guards are not entered
        {"g:x=1|!(y=2)", "(g:((Ox=1)|!(Oy=2)))"},
        {"g:1=x&x<y", "(g:((1=x)&(x<y)))"},
        {"a:x=1;b:y=2", "((a:(Ox=1));(b:(Oy=2)))"},
    };
    for (const Case &c : cases) {
        tree *t = T(c.in);
        PROGaddnext(t);
        EXPECT_EQ(W(t), c.out) << c.in;
        treefree(t);
    }
}

TEST(F2p1Marking, DeclaredNamesGetVUndeclaredOnesBecomeTheirNumber)
{
    tree *var = T("x:0..1;y[0..3]:0..1;p0.st:0..2");
    tree *t = T("(x=k7&y[i]=1&p0.st=ab12c3):(Ox=Q&Oy[2]=5)");
    PROGaddvc(t, var);
    EXPECT_EQ(W(t), "(((Vx=Ck7)&((Vy[i]=1)&(Vp0.st=Cab12c3))):((Ox=Q)&(Oy[2]=5)))");
    std::string log = logged([&] { PROGreplaceconstants(t); });
    EXPECT_EQ(W(t), "(((Vx=7)&((Vy[i]=1)&(Vp0.st=12))):((Ox=Q)&(Oy[2]=5)))");
    EXPECT_EQ(log, "\nREPLACED CONSTANTS: Ck7\n\nREPLACED CONSTANTS: Cab12c3\n");
    treefree(t);
    treefree(var);
}

TEST(F2p1Marking, NamesWithoutMeaningAndOverlongNamesAreFatal)
{
    EXPECT_EXIT(
        {
            tree *t = T("cnt=1");
            PROGaddvc(t, T("x:0..1"));
            PROGreplaceconstants(t);
        },
        ::testing::ExitedWithCode(0), "undeclared error");
    std::string name(63, 'v');
    EXPECT_EXIT(PROGaddvc(T(name + "=1"), T(name + ":0..1")), ::testing::ExitedWithCode(0),
                "label length error");
}

TEST(F2p1Marking, TheDeadlockTransitionIsMarkedOnItsOwn)
{
    tree *var = T("x:0..1;y:0..3");
    tree *t = T("!(x=1|y=2):(x=x&y=y)");
    PROGaddnextv(t, 1, var);
    EXPECT_EQ(W(t), "(!((Vx=1)|(Vy=2)):((Ox=Vx)&(Oy=Vy)))");
    tree *u = T("x=1:y=y");
    PROGaddnextv(u, 0, var);
    EXPECT_EQ(W(u), "((Vx=1):(Vy=Vy))");
    treefree(t);
    treefree(u);
    treefree(var);
}

/* ---------------------------------------------------------------------
   "-1", "*" and relations in bodies
   --------------------------------------------------------------------- */

TEST(F2p1Maximum, MinusOneIsTheUpperBoundOfTheLeftVariable)
{
    tree *var = T("x:0..5;w:i4;a_x_0:0..6;a_x_1:0..6");
    struct Case {
        const char *in;
        int ism1;
        const char *out;
    };
    const Case cases[] = {
        {"Ox=-1", 1, "(Ox=5)"},
        {"Vx<-1", 1, "(Vx<5)"},
        {"Vw}-1", 1, "(Vw}15)"},
        {"VxB-1&Ox{-1", 0, "((VxB5)&(Ox{5))"},
        {"Ox=(Vx-1)", 0, "(Ox=(Vx-1))"},  // a binary minus is left alone
        {"Ox=-2", 0, "(Ox=-2)"},
    };
    for (const Case &c : cases) {
        tree *t = T(c.in);
        EXPECT_EQ(PROGism1(t), c.ism1) << c.in;
        PROGreplacem1(t, var);
        EXPECT_EQ(W(t), c.out) << c.in;
        treefree(t);
    }
    // An array element: the selection's elements all have the array's type.
    tree *r = treecompose("=", PROGarray1var("Oa[Vi]", 0, 1), T("-1"));
    PROGreplacem1(r, var);
    EXPECT_EQ(W(r), "((((Vi=0)NOa_x_0)M((Vi=1)NOa_x_1))=6)");
    treefree(r);
    EXPECT_EXIT(PROGreplacem1(T("(Vx+1)=-1"), var), ::testing::ExitedWithCode(0), "maximum error");
    EXPECT_EXIT(PROGreplacem1(T("Vq=-1"), var), ::testing::ExitedWithCode(0), "maximum error");
    treefree(var);
}

TEST(F2p1Body, StarIsTheRangeAndRelationsConstrainTheNextState)
{
    tree *var = T("x:2..6;y:0..6;a_x_0:1..3;a_x_1:1..3");
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"g:Ox=*", "(g:((2{Ox)&(Ox{6)))"},
        {"g:Oy=*&Ox=Vx", "(g:((Oy{6)&(Ox=Vx)))"},
        // A relation in a body speaks of the next state; in a guard of the current one.
        {"(Vx<Vy):(Vx<Vy)", "((Vx<Vy):(Ox<Oy))"},
        {"g:Vx<(Vy+1)&Oy=Vy", "(g:((Ox<(Vy+1))&(Oy=Vy)))"},
        {"g:!(VxBVy)|(Vx}3)&(Vy{Vx)", "(g:(!(OxBOy)|((Ox}3)&(Oy{Ox))))"},
        {"g:Ox=Vy", "(g:(Ox=Vy))"},
        {"a:Vx>1;b:Vy>1", "((a:(Ox>1));(b:(Oy>1)))"},
    };
    for (const Case &c : cases) {
        tree *t = T(c.in);
        bool body = std::string(c.in).find(':') == std::string::npos;
        EXPECT_EQ(PROGisstar(t), std::string(c.in).find("=*") != std::string::npos && body);
        PROGreplacestarORcond(t, var, body ? 1 : 0);
        EXPECT_EQ(W(t), c.out) << c.in;
        treefree(t);
    }
    // a[i] := * constrains the selected next element.
    tree *star = treecompose("=", PROGarray1var("Oa[Vi]", 0, 1), treecompose("", nullptr, nullptr));
    EXPECT_EQ(PROGisstar(star), 1);
    PROGreplacestarORcond(star, var, 1);
    EXPECT_EQ(W(star), "((1{(((Vi=0)NOa_x_0)M((Vi=1)NOa_x_1)))&((((Vi=0)NOa_x_0)M((Vi=1)NOa_x_1)){3))");
    treefree(star);
    EXPECT_EXIT(PROGreplacestarORcond(T("g:Oq=*"), var, 0), ::testing::ExitedWithCode(0),
                "star error");
    treefree(var);
}

TEST(F2p1Body, ChannelCountConditionsStayOnTheCurrentState)
{
    const char *body = "g:(Vc_x_<2)&(Vq_x_>0)&(Vc_x_>0)&(Vd_x_<1)";
    // The counter stands right before the channel's slots: as an array, or
    // as element variables once the array is flattened.
    for (const char *var : {"q_x_:0..2;r:0..1;c_x_:0..2;c[0..1]:0..3;d_x_:0..1;d[0..0]:0..1",
                            "q_x_:0..2;r:0..1;c_x_:0..2;c_x_0:0..3;c_x_1:0..3;d_x_:0..1;d_x_0:0..1"}) {
        tree *v = T(var);
        tree *t = T(body);
        PROGreplacestarORcond(t, v, 0);
        // q_x_ is no channel counter: its relation constrains the next state.
        EXPECT_EQ(W(t), "(g:((Vc_x_<2)&((Oq_x_>0)&((Vc_x_>0)&(Vd_x_<1)))))") << var;
        treefree(t);
        treefree(v);
    }
}

/* ---------------------------------------------------------------------
   The whole of f2p1
   --------------------------------------------------------------------- */

TEST(F2p1Program, Counter)
{
    tree *p = T("x:0..7#x=0#x<7:x=x+1;x=7:x=0##AG(x{7);AF(x=7);AG(AF(x=0));EF(x=5);AG(!(x<7))");
    tree *t1 = elements(TRANSof(p))[0];
    std::string log = logged([&] { f2p1(p); });
    EXPECT_EQ(W(p), "((x:0..7)#((Vx=0)#((((Vx<7):(Ox=(Vx+1)));((Vx=7):(Ox=0)))##(AG(Vx{7);(AF(Vx=7);"
                    "(AGAF(Vx=0);(EF(Vx=5);AG(Vx}7))))))))");
    EXPECT_EQ(elements(TRANSof(p))[0], t1);
    EXPECT_EQ(log, "\nREPLACED VARIABLES\ndiff 0; eq 1; replaced 1;\ndiff 0; eq 1; replaced 1;\n");
    treefree(p);
}

TEST(F2p1Program, MutexInItsMergedForm)
{
    // Two instances of a module user(id, t) over a shared turn, merged.
    tree *p = T("turn:0..1;p0.st:0..2;p1.st:0..2#turn=0&p0.st=0&p1.st=0#"
                "p0.st=0:p0.st=1;p0.st=1&turn=0:p0.st=2;p0.st=2:p0.st=0&turn=1-0;"
                "p1.st=0:p1.st=1;p1.st=1&turn=1:p1.st=2;p1.st=2:p1.st=0&turn=1-1#"
                "#AG(!(p0.st=2&p1.st=2));AG(!(p0.st=1)|AF(p0.st=2));AG(turn=0)");
    std::vector<tree *> before = elements(TRANSof(p));
    logged([&] { f2p1(p); });
    std::vector<tree *> trans = elements(TRANSof(p));
    ASSERT_EQ(trans, before);
    EXPECT_EQ(W(VARof(p)), "((turn:0..1);((p0.st:0..2);(p1.st:0..2)))");
    EXPECT_EQ(W(INITof(p)), "((Vturn=0)&((Vp0.st=0)&(Vp1.st=0)))");
    EXPECT_EQ(W(SPECof(p)), "(AG((Vp0.stB2)|(Vp1.stB2));(AG((Vp0.stB1)|AF(Vp0.st=2));AG(Vturn=0)))");
    EXPECT_EQ(W(trans[2]), "((Vp0.st=2):((Oturn=1)&((Op0.st=0)&(Op1.st=Vp1.st))))");
    const std::vector<std::string> names = {"turn", "p0.st", "p1.st"};
    for (int k = 0; k < 2; k++) {
        std::string st = k ? "p1.st" : "p0.st";
        auto step = [&](int64_t from, int64_t to, int64_t needturn, int64_t newturn) {
            return [=](const intstate &s) {
                if (s.at(st) != from || (needturn >= 0 && s.at("turn") != needturn))
                    return std::vector<intstate>{};
                intstate n = with(s, {{st, to}});
                if (newturn >= 0)
                    n["turn"] = newturn;
                return std::vector<intstate>{n};
            };
        };
        checktransition(trans[3 * k], names, 0, 2, step(0, 1, -1, -1));
        checktransition(trans[3 * k + 1], names, 0, 2, step(1, 2, k, -1));
        checktransition(trans[3 * k + 2], names, 0, 2, step(2, 0, -1, 1 - k));
    }
    treefree(p);
}

TEST(F2p1Program, ArrayModelWithChoiceMaximumAndNextStateRelations)
{
    tree *p = T("a[0..2]:0..3;i:0..3;x:1..3#i=0&a[0]=0#"
                "a[i]=1:a[i]=2;"
                "i<3:x=a[(i+1)%3]&i=i+1;"
                "1=1:a[i]=*;"
                "x=-1:a[0]=-1&x<i;"
                "##AG(a[1]{3)");
    logged([&] { f2p1(p); });
    EXPECT_EQ(W(VARof(p)), "((a_x_0:0..3);((a_x_1:0..3);((a_x_2:0..3);((i:0..3);(x:1..3)))))");
    EXPECT_EQ(W(INITof(p)), "((Vi=0)&(Va_x_0=0))");
    EXPECT_EQ(W(SPECof(p)), "AG(Va_x_1{3)");
    std::vector<tree *> trans = elements(TRANSof(p));
    ASSERT_EQ(trans.size(), 4u);
    const std::vector<std::string> names = {"a_x_0", "a_x_1", "a_x_2", "i", "x"};
    auto el = [](int64_t i) { return "a_x_" + std::to_string(i); };
    // a[i] = 1 : a[i] := 2 -- an index outside 0..2 reads 0 and writes nothing.
    checktransition(trans[0], names, 0, 3, [&](const intstate &s) {
        int64_t i = s.at("i");
        if (i > 2 || s.at(el(i)) != 1)
            return std::vector<intstate>{};
        return std::vector<intstate>{with(s, {{el(i), 2}})};
    });
    // i < 3 : x := a[(i+1)%3] & i := i+1 -- the array keeps all its elements.
    checktransition(trans[1], names, 0, 3, [&](const intstate &s) {
        int64_t i = s.at("i");
        if (i >= 3)
            return std::vector<intstate>{};
        return std::vector<intstate>{with(s, {{"x", s.at(el((i + 1) % 3))}, {"i", i + 1}})};
    });
    // a[i] := * -- any value of the element type, here 0..3.
    // Outside 0..2 the selection reads 0, which is in range: a step that
    // changes nothing.
    checktransition(trans[2], names, 0, 3, [&](const intstate &s) {
        int64_t i = s.at("i");
        if (i > 2)
            return std::vector<intstate>{s};
        std::vector<intstate> r;
        for (int64_t v = 0; v <= 3; v++)
            r.push_back(with(s, {{el(i), v}}));
        return r;
    });
    // x = -1 : a[0] := -1 & x < i -- the maxima 3 and 3; next x below next i.
    checktransition(trans[3], names, 0, 3, [&](const intstate &s) {
        std::vector<intstate> r;
        if (s.at("x") != 3)
            return r;
        for (int64_t x = 0; x <= 3; x++)
            if (x < s.at("i"))
                r.push_back(with(s, {{"a_x_0", 3}, {"x", x}}));
        return r;
    });
    treefree(p);
}

TEST(F2p1Program, ChannelModelKeepsItsCountConditionsOnTheCurrentState)
{
    // ch[2] : 0..3 after the channel pass: the counter, two slots, a send
    // of `sent` and a receive into `got`.
    tree *p = T("ch_x_:0..2;ch[0..1]:0..3;sent:0..3;got:0..3#"
                "ch[1]=0&ch[0]=0&ch_x_=0&sent=0&got=0#"
                "sent<3:((ch_x_<2)&((ch_x_=ch_x_+1)&(ch[ch_x_]=sent)))&sent=sent+1;"
                "1=1:(ch_x_>0)&((ch_x_=ch_x_-1)&((got=ch[0])&(ch[0]=ch[1])))"
                "##AG(got{sent)");
    logged([&] { f2p1(p); });
    EXPECT_EQ(W(VARof(p)), "((ch_x_:0..2);((ch_x_0:0..3);((ch_x_1:0..3);((sent:0..3);(got:0..3)))))");
    std::vector<tree *> trans = elements(TRANSof(p));
    ASSERT_EQ(trans.size(), 2u);
    const std::vector<std::string> names = {"ch_x_", "ch_x_0", "ch_x_1", "sent", "got"};
    checktransition(trans[0], names, 0, 3, [](const intstate &s) {
        int64_t k = s.at("ch_x_");
        if (s.at("sent") >= 3 || k >= 2)
            return std::vector<intstate>{};
        return std::vector<intstate>{with(
            s, {{"ch_x_", k + 1}, {"ch_x_" + std::to_string(k), s.at("sent")}, {"sent", s.at("sent") + 1}})};
    });
    checktransition(trans[1], names, 0, 3, [](const intstate &s) {
        int64_t k = s.at("ch_x_");
        if (k == 0)
            return std::vector<intstate>{};
        return std::vector<intstate>{
            with(s, {{"ch_x_", k - 1}, {"got", s.at("ch_x_0")}, {"ch_x_0", s.at("ch_x_1")}})};
    });
    treefree(p);
}

TEST(F2p1Program, ProcedureProgramsAndProgramsWithoutFairnessOrTransitions)
{
    // A procedure program ends in an empty ";" pair; a program may have no
    // transitions at all.
    tree *p = T("x:0..1;ret_x_000:0..1#x=0#x=0:x=1&ret_x_000=1#s");
    treefree(p->right->right->right);
    p->right->right->right = treecompose(";", nullptr, nullptr);
    logged([&] { f2p1(p); });
    EXPECT_EQ(W(p), "(((x:0..1);(ret_x_000:0..1))#((Vx=0)#(((Vx=0):((Ox=1)&(Oret_x_000=1)))#;)))");
    treefree(p);
    tree *q = treecompose("#", T("x:0..1"),
                          treecompose("#", T("x=0"), treecompose("#", nullptr, treecompose("#", nullptr, nullptr))));
    logged([&] { f2p1(q); });
    EXPECT_EQ(W(q), "((x:0..1)#((Vx=0)###))");
    treefree(q);
}

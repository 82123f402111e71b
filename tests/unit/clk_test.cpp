// Types and discrete clocks: fractions of decimal numbers, the common time
// unit and the scaled constants, clock ranges, time conditions, the clock
// process, and the checked arithmetic.
#include "base/tree.h"
#include "program/clk.h"
#include "program/f2p.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using treetest::T;
using treetest::W;

TEST(ClkFraction, DecimalsToFifthPlace)
{
    struct {
        float x;
        const char *fraction;
    } cases[] = {
        {0.5f, "(1/2)"},   {2.0f, "(2/1)"},     {0.25f, "(1/4)"},           {0.1f, "(1/10)"},
        {1.15f, "(23/20)"}, {0.000001f, "(0/1)"}, {0.0f, "(0/1)"},           {3.14159f, "(314159/100000)"},
        {40.0f, "(40/1)"},
    };
    for (auto &c : cases) {
        tree *f = fractal(c.x);
        EXPECT_EQ(W(f), c.fraction) << c.x;
        treefree(f);
    }
    EXPECT_EQ(gcd(12, 18), 6);
    EXPECT_EQ(gcd(0, 5), 5);
    EXPECT_EQ(gcd(0, 0), 0);
    EXPECT_EQ(gcd(100000, 200000000000000LL), 100000);
}

TEST(ClkConstants, DecimalsAreReadWhole)
{
    for (const char *ok : {"0", "2", "007", "1.5", "0.25", "12.000"})
        EXPECT_TRUE(clkdecimal(ok)) << ok;
    for (const char *bad : {"", ".5", "1.", "1.5.5", "0.5x", "2x", "1..2", "1.5e1", "-1", "1 5"})
        EXPECT_FALSE(clkdecimal(bad)) << bad;
    for (const char *type : {"clock", "clock8", "clock12"})
        EXPECT_TRUE(clktype(type)) << type;
    for (const char *type : {"clocks", "clock8x", "myclock", "0..3"})
        EXPECT_FALSE(clktype(type)) << type;
}

TEST(ClkConstants, DenominatorsThenScaledValues)
{
    tree *t = T("x}0.5&x{2&y=3&4<x");
    // factor 3: 1/2, 2/1 and 4/1 get the denominators 6, 3, 3
    EXPECT_EQ(clkcheckcst("x", t, 3), 6);
    EXPECT_EQ(W(t), "((x}(1/6))&((x{(2/3))&((y=3)&((4/3)<x))))");
    // time unit 1/6: 1, 4 and 8
    EXPECT_EQ(clkcheckcst("x", t, -6), 8);
    EXPECT_EQ(W(t), "((x}1)&((x{4)&((y=3)&(8<x))))");
    // below prefix operators too; without any comparison the results are 1
    tree *p = T("AG!(x{1/4)");
    EXPECT_EQ(clkcheckcst("x", p, 1), 4);
    EXPECT_EQ(clkcheckcst("x", p, -4), 1);
    EXPECT_EQ(W(p), "AG!(x{1)");
    tree *none = T("y=1");
    EXPECT_EQ(clkcheckcst("x", none, 5), 1);
    EXPECT_EQ(clkcheckcst("x", none, -5), 1);
    treefree(t);
    treefree(p);
    treefree(none);
}

TEST(ClkTypes, RangesOfCharAndIntegerTypes)
{
    tree *P = T("a:i4;b:char;c:i0;d:i31;e:0..3;f:boolean#1=1#1=1:1=1;");
    EXPECT_EQ(clkcheckvlist(P), nullptr);
    EXPECT_EQ(W(*PROGsection(P, 0)),
              "((a:0..15);((b:0..127);((c:0..0);((d:0..2147483647);((e:0..3);(f:boolean))))))");
    treefree(P);
}

TEST(ClkProcess, OneClockWithHalvesAndTwos)
{
    // Constants 0.5 and 2: fractions 1/2 and 2/1, time unit 1/2, constants
    // 1 and 4, range 0..5.  The FAIRNESS items a : b are time conditions:
    // they leave FAIRNESS as !a | b, the clock in b one tick ahead.
    tree *P = T("t:clock;on:0..1;#on=0#on=0&t}2:on=1&t=0;on=1&t}0.5:on=0&t=0;"
                "#on=0:t{2;on=1:t{0.5#AG(!(on=1)|t{0.5)");
    tree *clock = clkcheckvlist(P);
    EXPECT_EQ(W(P), "(((t:0..5);(on:0..1))#(((on=0)&(t=0))#"
                    "(((((on=0)&(t}4)):((on=1)&(t=0)));(((on=1)&(t}1)):((on=0)&(t=0))))#"
                    "#AG(!(on=1)|(t{1)))))");
    EXPECT_EQ(W(clock), "((!(t{4):(t=t));"
                        "(((((onB0)|((t+1){4))&((onB1)|((t+1){1)))&(t{4)):(t=(((t{4)N(t+1))M((t=5)Nt)))))");
    treefree(P);
    treefree(clock);
}

TEST(ClkProcess, SeveralClocks)
{
    struct {
        const char *program;
        const char *after;
        const char *clock;
    } cases[] = {
        // 1/3 and 0.25: time unit 1/12, constants 4 and 3
        {"x:clock;y:clock;#x=0#x}1/3:x=0;y}0.25:y=0;",
         "(((x:0..5);(y:0..4))#(((x=0)&((x=0)&(y=0)))#(((x}4):(x=0));((y}3):(y=0)))))",
         "((!((x{4)|(y{3)):((x=x)&(y=y)));(((x{4)|(y{3)):((x=(((x{4)N(x+1))M((x=5)Nx)))&"
         "(y=(((y{3)N(y+1))M((y=4)Ny))))))"},
        // a clock compared with nothing: M = 1
        {"c:clock;x:0..1;#x=0#x=0:x=1;", "(((c:0..2);(x:0..1))#(((x=0)&(c=0))#((x=0):(x=1))))",
         "((!(c{1):(c=c));((c{1):(c=(((c{1)N(c+1))M((c=2)Nc)))))"},
        // a factor: x counts in units of 2, so its constant 1 stays 1 while
        // y's becomes 2
        {"x:clock2;y:clock;#x=0&y=0#x<1:x=0;y<1:y=0;",
         "(((x:0..2);(y:0..3))#((((x=0)&(y=0))&((x=0)&(y=0)))#(((x<1):(x=0));((y<2):(y=0)))))", nullptr},
        // other fairness constraints stay, in their order
        {"x:clock;#x=0#x}1:x=0;#q=1;p=0:x{1;r=1#AGq=1",
         "((x:0..2)#(((x=0)&(x=0))#(((x}1):(x=0))#(((q=1);(r=1))#AG(q=1)))))",
         "((!(x{1):(x=x));((((pB0)|((x+1){1))&(x{1)):(x=(((x{1)N(x+1))M((x=2)Nx)))))"},
    };
    for (auto &c : cases) {
        tree *P = T(c.program);
        tree *clock = clkcheckvlist(P);
        EXPECT_EQ(W(P), c.after) << c.program;
        if (c.clock) {
            EXPECT_EQ(W(clock), c.clock) << c.program;
        }
        treefree(P);
        treefree(clock);
    }
}

TEST(ClkProcess, BadClocksAreFatal)
{
    struct {
        const char *program;
        const char *error;
    } cases[] = {
        {"x:clock;y:0..1;#x=0#x<y:x=0;", "^syntax of fractals error\n$"},
        {"x:clock;#x=0#x<1/0:x=0;", "^syntax of fractals error\n$"},
        {"x:clock;#x=0#x<0.5/2:x=0;", "^syntax of fractals error\n$"},
        // a number that only begins as a decimal is none
        {"x:clock;#x=0#x<1.5.5:x=0;", "^syntax of fractals error\n$"},
        {"x:clock;#x=0#x<0.5x:x=0;", "^syntax of fractals error\n$"},
        {"x:clock;#x=0#x=x:x=0;", "^syntax of fractals error\n$"},
        {"x:clock0;#x=0#x<1:x=0;", "^clock factor error\n$"},
        // the time unit 1/(65536*65537) does not fit an int
        {"x:clock;#x=0#x<1/65536:x=0;x<1/65537:x=0;", "^clock overflow error\n$"},
        {"x:clock;#x=0#x<2147483647:x=0;", "^clock overflow error\n$"},
        {"x:clock;#x=0#x<99999999999999999999:x=0;", "^clock overflow error\n$"},
        {"x:i32#1=1#1=1:1=1;", "^range bound error\n$"},
    };
    for (auto &c : cases) {
        tree *P = T(c.program);
        EXPECT_EXIT(clkcheckvlist(P), ::testing::ExitedWithCode(0), c.error) << c.program;
        treefree(P);
    }
}

TEST(ClkHelpers, ListsAndSubstitution)
{
    tree *l = T("a;b;(x;y);c");
    list2cn(l);
    EXPECT_EQ(W(l), "(a&(b&((x;y)&c)))");
    treefree(l);

    tree *t = T("x+x*y=x1");
    tree *e = T("x+1");
    treesubstitute(t, "x", e);
    EXPECT_EQ(W(t), "(((x+1)+((x+1)*y))=x1)");
    treefree(t);
    treefree(e);
}

} // namespace

// The macro table: definitions and their folding, the built-in keywords and
// the expansion pass.
#include "driver/prep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static int evaltext(const std::string &text, int n)
{
    std::string copy = text;
    tree *t = string2tree(copy.data());
    int v = eval(t, cleft, cright, n);
    treefree(t);
    return v;
}

static std::string expand(const std::string &text) { return stringkstring(text, cleft, cright, clen, cc, 1 << 20); }

TEST(Macros, CommandLineDefinitionsFold)
{
    repinit();
    EXPECT_EQ(cleft.capacity(), 0u) << "nothing is allocated up front";
    for (const char *d : {"N=4", "M=N*2", "K=x+1", "L=M-N", "Z=N/0", "P=-5", "Q = 3", "", "I=int"})
        repadddef(d);
    ASSERT_EQ(cc, 8);
    const char *expected[8][2] = {{"N", "4"}, {"M", "8"},   {"K", "x+1"}, {"L", "4"},
                                  {"Z", "N/0"}, {"P", "-5"}, {"Q", " 3"}, {"I", "int"}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(cleft[i], expected[i][0]) << i;
        EXPECT_EQ(cright[i], expected[i][1]) << i;
        EXPECT_EQ(clen[i], static_cast<int>(cleft[i].size()));
    }
    repfree();
    EXPECT_EQ(cc, 0);
}

TEST(Macros, Evaluation)
{
    repinit();
    repadddef("N=4");
    repadddef("T=TRUE");
    repadddef("W=2147483647");  // (A, B, E, F, G, R, U, X are operators)
    struct {
        const char *text;
        int value;
    } cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"N", 4},
        {"N*N+1", 17},
        {"10/3", 3},
        {"10%3", 1},
        {"7-2-1", 6},        // right grouping: 7-(2-1)
        {"(7-2)-1", 4},
        {"x", -1},
        {"N+x", -1},
        {"T", -1},           // the replacement does not begin with a digit
        {"N/0", -1},
        {"N%0", -1},
        {"W", 2147483647},
        {"W+1", -1},         // outside the signed 32-bit range
        {"65536*65536", -1},
        {"(65536*65536)/65536", -1},  // no intermediate value leaves the range
        {"(0-W)-1", -2147483648},
        {"3-4", -1},         // the failure value itself
        {"3-4+2", -3},
        {"99999999999", -1},
        {"-5", -1},          // a prefix minus never folds
    };
    for (auto &c : cases)
        EXPECT_EQ(evaltext(c.text, cc), c.value) << c.text;
    EXPECT_EQ(evaltext("N", 0), -1) << "only the first n entries count";
    EXPECT_EQ(eval(nullptr, cleft, cright, cc), -1);
    repfree();
}

TEST(Macros, DefinitionText)
{
    repinit();
    // a backslash continues the definition on the next line
    std::string text = "P=1+\\\n2\nQ=P*3\nS=Q+y";
    EXPECT_EQ(repgetdef(text, 0, 0), 7);
    EXPECT_EQ(cright[0], "3");
    EXPECT_EQ(repgetdef(text, 8, 1), 5);
    EXPECT_EQ(cleft[1], "Q");
    EXPECT_EQ(cright[1], "9");
    EXPECT_EQ(repgetdef(text, 14, 2), 5);
    EXPECT_EQ(cright[2], "Q+y");
    EXPECT_EQ(cc, 0) << "repgetdef does not count the entry";
    // blanks between the name and "=" are skipped, blanks after it stay
    EXPECT_EQ(repgetdef("S_1 x = 2", 0, 3), 9);
    EXPECT_EQ(cleft[3], "S_1");
    EXPECT_EQ(clen[3], 3);
    EXPECT_EQ(cright[3], " 2");
    // only the entries before i take part in the folding
    repgetdef("D=P+1", 0, 0);
    EXPECT_EQ(cright[0], "P+1");
    EXPECT_EXIT(repgetdef("N 4", 0, 0), ::testing::ExitedWithCode(0), "^missing = in DEFINE error\n$");
    repfree();
}

TEST(Macros, BuiltinKeywordsOnASmallText)
{
    repinit();
    repbuiltin();
    ASSERT_EQ(cc, 82);
    EXPECT_EQ(cleft[16], "'A'");
    EXPECT_EQ(cright[16], "65");
    EXPECT_EQ(cleft[81], "'\\n'");
    EXPECT_EQ(cright[81], "10");
    EXPECT_EQ(cleft[80], "' '");
    EXPECT_EQ(cright[80], "32");

    struct {
        const char *text, *expected;
    } cases[] = {
        {"TRUESTATE", "TRUESTATE"},
        {"TRUE;", "1=1 ;"},
        {"a!=b", "aB b"},
        {"x:=3", "x= 3"},
        {"c='A'", "c=65 "},
        {"c='\\n';d=' '", "c=10  ;d=32 "},
        {"VAR x", "    x"},
        {"INIT\tx=0", "#   \tx=0"},
        {"FAIRNESS p", "#1=0;    p"},
        {"RETURN", "ret_=1"},
        {"x<=y>=z", "x{ y} z"},
        {"_TRUE x1TRUE TRUE_", "_1=1  x1TRUE TRUE_"},  // words begin at a letter
        {"3'a'", "397 "},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(expand(c.text), c.expected) << c.text;
    repfree();
}

TEST(Macros, CommandLineEntriesComeFirst)
{
    repinit();
    repadddef("TRUE=0");
    repadddef("N=2");
    repbuiltin();
    // an enumeration constant after the built-in entries
    repset(cc, "idle", 4, "0");
    cc++;
    EXPECT_EQ(expand("TRUE & N = idle & Nx & N_1"), "0    & 2 = 0    & Nx & N_1");
    // only the first n entries are used
    EXPECT_EQ(stringkstring("TRUE N", cleft, cright, clen, 1, 100), "0    N");
    EXPECT_EQ(stringkstring("TRUE N", cleft, cright, clen, 0, 100), "TRUE N");
    repfree();
}

TEST(Macros, Limits)
{
    repinit();
    repset(REPMAX - 1, "a", 1, "b");
    EXPECT_EQ(cleft.size(), static_cast<size_t>(REPMAX));
    EXPECT_EXIT(repset(REPMAX, "a", 1, "b"), ::testing::ExitedWithCode(0), "^macro table full error\n$");
    repfree();

    repinit();
    cc = REPMAX;
    EXPECT_EXIT(repadddef("N=1"), ::testing::ExitedWithCode(0), "^macro table full error\n$");
    cc = 0;
    repset(0, "x", 1, std::string(REPMAX - 1, 'y'));
    EXPECT_EXIT(repset(0, "x", 1, std::string(REPMAX, 'y')), ::testing::ExitedWithCode(0),
                "^macro entry too long error\n$");
    EXPECT_EXIT(repadddef("N=" + std::string(REPMAX, '1')), ::testing::ExitedWithCode(0),
                "^macro entry too long error\n$");

    // an expansion past its limit stops instead of growing without bound
    cc = 1;
    EXPECT_EQ(stringkstring("x", cleft, cright, clen, cc, REPMAX).size(), static_cast<size_t>(REPMAX - 1));
    EXPECT_EXIT(stringkstring("x x", cleft, cright, clen, cc, REPMAX), ::testing::ExitedWithCode(0),
                "^stringkstring error\n$");
    repfree();
}

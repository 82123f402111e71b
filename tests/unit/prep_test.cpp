// The macro table (definitions and their folding, the built-in keywords, the
// expansion pass) and the preprocessing passes over the model text.
#include "text/prep.h"

#include "base/util.h"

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

/* ---------------------------------------------------------------------
   Preprocessing passes
   --------------------------------------------------------------------- */

static std::string compressed(std::string t)
{
    stringcompress(t, ' ', ' ');
    return t;
}

// The enumeration pass on a fresh table with the given command-line entries.
static std::string enumpass(const std::string &text, std::vector<std::string> defs = {})
{
    repinit();
    for (const std::string &d : defs)
        repadddef(d);
    return PREPreplaceENUM(text);
}

TEST(PrepEnum, ExactTextAndReleasedTable)
{
    // the model name is blanked, keywords keep the length they had
    EXPECT_EQ(enumpass("KRM m\nVAR\n s : {idle, busy};\nINIT s=idle\nTRANS s!=busy : s:=busy;"),
              "KRM      \n s : 0..1;\n#    s=0   \n#     sB 1    : s= 1   ;");
    EXPECT_TRUE(cleft.empty());
    EXPECT_EQ(cc, 0);
}

TEST(PrepEnum, Passes)
{
    struct {
        const char *text;
        std::vector<std::string> defs;
        const char *expected;  // blanks removed
    } cases[] = {
        {"KRM e\nVAR s : {idle, busy, done};\nINIT s=idle\nTRANS s=busy : s:=done;", {},
         "KRMs:0..2;#s=0#s=1:s=2;"},
        {"VAR x : {on}; y : 0..1;", {}, "x:0..0;y:0..1;"},
        {"VAR x : {};", {}, "x:0..-1;"},
        {"VAR x : { a ,\n\tb ,c\n};", {}, "x:0..2;"},
        // the first enumeration gives a shared value its number
        {"VAR a : {x, y}; b : {y, z};\nINIT a=y & b=z", {}, "a:0..1;b:0..1;#a=1&b=1"},
        // command-line names come first
        {"VAR a : {x, y};\nINIT a=y", {"y=7"}, "a:0..1;#a=7"},
        // a record's field list is not an enumeration
        {"VAR r : record { a : 0..1; b : 0..7 }; s : {p, q};\nINIT s=q", {},
         "r:record{a:0..1;b:0..7};s:0..1;#s=1"},
        // the scan of a VAR section ends at the word INIT, not at a capital
        // I inside a name
        {"VAR xI : {p, q};", {}, "xI:0..1;"},
        {"VAR x : 0..1; INIT x=0 & y = {p}", {}, "x:0..1;#x=0&y={p}"},
        // every VAR section is scanned
        {"VAR a : {p, q};\nINIT a=p\nPROC x : m();\nSPEC a=q\nMODULE m()\nVAR b : {r, s};\nINIT b=s", {},
         "a:0..1;#a=0#x:m();#a=1MODULEm()b:0..1;#b=1"},
        // a DEFINE section before the first VAR: entries, the section blanked
        {"KRM m\nDEFINE\nN=4\nM=N*2\nVAR x : 0..M;", {}, "KRMx:0..8;"},
        // a replacement is expanded with the entries before it
        {"VAR n : 0..1;\nINIT n=next", {"base=x", "next=base+1"}, "n:0..1;#n=x+1"},
        {"VAR c : 0..127;\nINIT c='a' & TRUE", {}, "c:0..127;#c=97&1=1"},
        {"", {}, ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(compressed(enumpass(c.text, c.defs)), c.expected) << c.text;
}

TEST(PrepEnum, ArrayedProcessStatements)
{
    struct {
        const char *text;
        std::vector<std::string> defs;
        const char *expected;  // blanks removed
    } cases[] = {
        {"KRM\nVAR x : 0..1;\nINIT x=0\nPROC\n p[0..1] : m(x);\n q[3] : m(x, 1);\n r : m(x);\nSPEC AG(p[1].s=0 & q[3].s=1)",
         {}, "KRMx:0..1;#x=0#p_x_0:m(x);p_x_1:m(x);q_x_3:m(x,1);r:m(x);#AG(p_x_1.s=0&q_x_3.s=1)"},
        // an empty range stays as it is
        {"VAR x : 0..1;\nINIT x=0\nPROC\n p[2..1] : m(x);\nSPEC AG(p[1].s=0)", {},
         "x:0..1;#x=0#p[2..1]:m(x);#AG(p[1].s=0)"},
        // transitions of a flat model are items too; only an indexed guard expands
        {"VAR x : 0..1;\nINIT x=0\nTRANS\n x=0 : x:=1;\n x=1 : x:=0;", {}, "x:0..1;#x=0#x=0:x=1;x=1:x=0;"},
        // the for-form arrives through a macro
        {"VAR t : 0..1;\nINIT t=0\nPROC\n PS;", {"PS=fornin[1..2]:q[n]:m(t,n)"},
         "t:0..1;#t=0#q_x_1:m(t,1);q_x_2:m(t,2);"},
        // a pattern stands for its whole word only: an item glued to the next
        // one is not replaced
        {"VAR t : 0..1;\nINIT t=0\nPROC\n PS;", {"PS=p[0..1]:m(t);r:m(t)"},
         "t:0..1;#t=0#p[0..1]:m(t);r:m(t);"},
    };
    for (auto &c : cases)
        EXPECT_EQ(compressed(enumpass(c.text, c.defs)), c.expected) << c.text;
}

TEST(PrepEnum, Limits)
{
    // the expanded text may grow 16-fold at most
    std::string sum90, sum100;
    for (int i = 0; i < 45; i++)
        sum90 += "y+";
    sum100 = sum90 + "y+y+y+y+y+";
    EXPECT_EQ(compressed(enumpass("VAR X;", {"X=" + sum90})), sum90 + ";");
    EXPECT_EXIT(enumpass("VAR X;", {"X=" + sum100}), ::testing::ExitedWithCode(0), "^stringkstring error\n$");
    // an enumeration without its closing brace
    EXPECT_EXIT(enumpass("VAR x : {a, b;"), ::testing::ExitedWithCode(0), "^getTXTuntilchar error\n$");
    // an arrayed statement is kept as a macro pattern of at most 1023 characters
    std::string args;
    for (int i = 0; i < 340; i++)
        args += ",x1";
    std::string item = "p[0..1]:m(x0" + args + ");";
    ASSERT_GT(item.size(), PREPITEMMAX);
    EXPECT_EXIT(enumpass("a#b#" + item), ::testing::ExitedWithCode(0), "^process item too long error\n$");
    item = "p[0..1]:m(x0" + args.substr(0, 999) + ");";
    ASSERT_LE(item.size(), PREPITEMMAX);
    EXPECT_EQ(compressed(enumpass("a#b#" + item)).substr(0, 12), "a#b#p_x_0:m(");
    // a transition longer than that is no arrayed statement and passes
    std::string guard = "x=0";
    for (int i = 0; i < 400; i++)
        guard += "&x=0";
    EXPECT_EQ(enumpass("a#b#" + guard + ":x=1;"), "a#b#" + guard + ":x=1;");
}

TEST(PrepArrayed, OneItem)
{
    struct {
        const char *item;
        const char *out;
        std::vector<std::string> entries;  // pattern=replacement from index 1
    } cases[] = {
        {"p[0..2]:m(x)", "p_x_0:m(x);p_x_1:m(x);p_x_2:m(x);", {"p[0]=p_x_0", "p[1]=p_x_1", "p[2]=p_x_2"}},
        {"p[3]:m(x,y+1)", "p_x_3:m(x,y+1);", {"p[3]=p_x_3"}},
        {"p[0..1]:m()", "p_x_0:m();p_x_1:m();", {"p[0]=p_x_0", "p[1]=p_x_1"}},
        {"p[2..1]:m(x)", "", {}},
        {"p:m(x)", "", {}},
        {":m(x)", "", {}},
        {"foriin[1..2]:q[i]:m(i)", "q_x_1:m(1);q_x_2:m(2);", {"q[1]=q_x_1", "q[2]=q_x_2"}},
        // the loop variable is replaced inside every label of the call
        {"fortin[0..1]:q[t]:m(turn,t)", "q_x_0:m(0urn,0);q_x_1:m(1urn,1);", {"q[0]=q_x_0", "q[1]=q_x_1"}},
        // a guard that is one indexed name reads as an arrayed item
        {"b[1]:x=1", "b_x_1:=;", {"b[1]=b_x_1"}},
    };
    for (auto &c : cases) {
        repinit();
        std::string text = c.item;
        tree *t = string2tree(text.data());
        std::string out = "old";
        int r = REPforp1(t, out);
        treefree(t);
        EXPECT_EQ(out, c.out) << c.item;
        EXPECT_EQ(r != 0, !out.empty()) << c.item;
        ASSERT_EQ(cc, static_cast<int>(c.entries.size())) << c.item;
        for (int i = 1; i <= cc; i++)
            EXPECT_EQ(cleft[i] + "=" + cright[i], c.entries[i - 1]) << c.item;
        repfree();
    }

    for (const char *bad : {"x", "x=1", ";", "foriin[1..2]:q[j]:m(i)", "foriin[1..2]:m(i)", "foriin[1..2]:q"}) {
        repinit();
        std::string text = bad;
        tree *t = string2tree(text.data());
        std::string out;
        EXPECT_EXIT(REPforp1(t, out), ::testing::ExitedWithCode(0), "^REPforp1 error\n$") << bad;
        treefree(t);
        repfree();
    }
}

TEST(PrepArrayed, ItemsOfTheThirdSection)
{
    repinit();
    std::string text = "v#i#\n  p[0..1] : m(x);\tr:m(y);\n  q[5]:n()#p[1]";
    EXPECT_EQ(REPforp(text), 5);
    const char *entries[5][2] = {{"p[0..1] : m(x);", "p_x_0:m(x);p_x_1:m(x);"},
                                 {"p[0]", "p_x_0"},
                                 {"p[1]", "p_x_1"},
                                 {"q[5]:n()", "q_x_5:n();"},
                                 {"q[5]", "q_x_5"}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(cleft[i], entries[i][0]);
        EXPECT_EQ(clen[i], static_cast<int>(cleft[i].size()));
        EXPECT_EQ(cright[i], entries[i][1]);
    }
    // fewer than two "#": nothing to read
    cc = 0;
    EXPECT_EQ(REPforp("v#p[0..1]:m(x);"), 0);
    // an empty item
    EXPECT_EXIT(REPforp("v#i# ;"), ::testing::ExitedWithCode(0), "^REPforp1 error\n$");
    // Without a MODULE section the items are transitions: one that is no
    // ":" node is left to the loader; in a process list it is fatal.
    cc = 0;
    EXPECT_EQ(REPforp("v#i#x=0:x=1;\n  x = 1  x = 0;#AGx{1\nPROCEDURE f(v)"), 0);
    EXPECT_EXIT(REPforp("v#i#p:m();\n  p[0..1];#AGx{1\nMODULE m()"), ::testing::ExitedWithCode(0), "^REPforp1 error\n$");
    repfree();
}

TEST(PrepStep, Notation)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"STEP3", "s_p=3"},       {"STEP", "s_p"},         {"STEP x", "s_p= x"},
        {"STEP=1", "s_p=1"},      {"STEP := 1", "s_p := 1"},
        {"STEP;STEP2:x=1", "s_p;s_p=2:x=1"}, {"STE", "STE"}, {"", ""},
        // STEP is a word: inside a longer word it is left alone
        {"aSTEPb", "aSTEPb"},     {"mySTEP=1", "mySTEP=1"}, {"STEPx", "STEPx"}, {"STEP_1", "STEP_1"},
    };
    for (auto &c : cases) {
        std::string t = c.text;
        PREPreplaceSTEP(t);
        EXPECT_EQ(t, c.expected) << c.text;
    }
}

TEST(PrepRecord, Declarations)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"VAR x : 0..1;", "VAR x : 0..1;"},
        {"VAR\n\tr : record { a : 0..1; b : 0..7 };\n\tx : 0..1;\n# r.a=0 & r.b=x",
         "VAR\n\tr_a:0..1;r_b:0..7;x : 0..1;\n# r_a=0 & r_b=x"},
        {"\tq[0..3] : record { s : 0..1 };\n# q[i].s=1 & q[2].s=0", "\tq_s[0..3]:0..1;# q_s[i]=1 & q_s[2]=0"},
        // two records, one per round; a use before the declaration stays
        {"p.a=1; p : record {a:0..1}; q : record {b:boolean}; p.a=q.b",
         "p.a=1; p_a:0..1;q_b:boolean;p_a=q_b"},
        // items that are not "field : type" are passed over
        {"r:record{a:0..1;junk;b:1};r.b", "r_a:0..1;r_b:1;r_b"},
        {"r : record { };x", "x"},
        {"my_rec : record { a : 0..1 }; my_rec.a", "my_rec_a:0..1;my_rec_a"},
        {"p1.r : record { a : 0..1 }; p1.r.a", "p1.r_a:0..1;p1.r_a"},
    };
    for (auto &c : cases)
        EXPECT_EQ(PREPreplaceRECORD(c.text), c.expected) << c.text;

    EXPECT_EXIT(PREPreplaceRECORD("r : record;"), ::testing::ExitedWithCode(0),
                "^record without field list error\n$");
    EXPECT_EXIT(PREPreplaceRECORD("r : record { a : 0..1;"), ::testing::ExitedWithCode(0),
                "^record without field list error\n$");
    EXPECT_EXIT(PREPreplaceRECORD("x; : record { a : 0..1 };"), ::testing::ExitedWithCode(0),
                "^record without name error\n$");
    // "record" is a word: a name that holds it is no record
    EXPECT_EQ(PREPreplaceRECORD("recorder := 1; r : 0..1 {"), "recorder := 1; r : 0..1 {");
    EXPECT_EQ(PREPreplaceRECORD("recordx : 0..1; x_record = 1"), "recordx : 0..1; x_record = 1");
    EXPECT_EXIT(PREPreplaceRECORD("r record { a : 0..1 };"), ::testing::ExitedWithCode(0),
                "^record without name error\n$");
    EXPECT_EXIT(PREPreplaceRECORD("r : record { : 0..1 };"), ::testing::ExitedWithCode(0),
                "^record field without name or type error\n$");
}

TEST(PrepRecord, Uses)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"r.a", "r_a"},
        {"(r.a+r.b)", "(r_a+r_b)"},
        {"r[i].a=1", "r_a[i]=1"},
        {"r[a[1]].b", "r_b[a[1]]"},
        {"ar.a x_r.a 2r.a", "ar.a x_r.a 2r.a"},
        {".r.a Rr.a", ".r_a Rr_a"},
        {"r[i] r", "r[i] r"},
        {"rx.a", "rx.a"},
    };
    for (auto &c : cases) {
        std::string t = c.text;
        EXPECT_EQ(PREPreplaceRECORD1(t, "r"), c.expected) << c.text;
    }
}

TEST(PrepTuple, Assignments)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"(a,b)=(1,2);", "a=1&b=2    ;"},
        {"(x, y) =  (y+1, 0);", "x=y+1& y= 0       ;"},
        {"g:(a,b)=(1,2)&c=3;", "g:a=1&b=2    &c=3;"},
        {"(a,b,c)=(1,2)&", "a=1&b=2      &"},
        {"(a,b)=((1+2),f(3));", "a=(1+2)&b=f(3)    ;"},
        // not tuple assignments
        {"x = 1;", "x = 1;"},
        {"f(a, b) = c;", "f(a, b) = c;"},
        {"(a, b) = (1);", "(a, b) = (1);"},
        {"a = (1, 2);", "a = (1, 2);"},
        {"(a,b)=(1,2)", "(a,b)=(1,2)"},  // no delimiter after it
        {"(a,b)=(1&2,3);", "(a,b)=(1&2,3);"},
        {"x=(a,b)=(1,2);", "x=a=1&b=2    ;"},
    };
    for (auto &c : cases) {
        std::string t = c.text;
        PREPreplaceASSEQ(t);
        EXPECT_EQ(t, c.expected) << c.text;
    }
    std::string t = "(a,b)=(1,2,3);";
    EXPECT_EXIT(PREPreplaceASSEQ(t), ::testing::ExitedWithCode(0), "^too few names in tuple assignment error\n$");
}

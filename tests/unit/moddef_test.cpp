// Text scanners, substitution primitives, list splitters and the whole-text
// passes of the model text layer (comments, DEFINE, process-instance names,
// enumerations, for-loops).
#include "text/moddef.h"
#include "fataltest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

const std::size_t npos = std::string::npos;

// ---- Substitution primitives ------------------------------------------------

struct SubCase {
    const char *text, *pattern, *replacement;
    bool whole;
    const char *expected;
    bool changed;
};

TEST(ModdefSubstitution, Table)
{
    const SubCase cases[] = {
        // whole words: '.' is no word character; x1 and _x are other words
        {"x+inst.x+x1+_x", "x", "1", true, "1+inst.1+x1+_x", true},
        {"y+z", "x", "1", true, "y+z", false},
        {"xx", "x", "1", true, "xx", false},
        {"x", "x", "long", true, "long", true},
        // the pattern's own edge characters are not tested
        {"s : {a, b};", "{a, b}", "0..1", true, "s : 0..1;", true},
        {"p[1].s+p[1]x", "p[1]", "p_x_1", true, "p_x_1.s+p[1]x", true},
        {"abc", "", "z", true, "abc", false},
        // plain substitution: left to right, no overlap, no rescanning
        {"aaa", "aa", "b", false, "ba", true},
        {"abab", "ab", "abab", false, "abababab", true},
        {"x1", "x", "y", false, "y1", true},
        {"abc", "d", "e", false, "abc", false},
        {"abc", "", "z", false, "abc", false},
    };
    for (const SubCase &c : cases) {
        TXTpass r = c.whole ? rmDEFone(c.text, c.pattern, c.replacement)
                            : rmREPanyone(c.text, c.pattern, c.replacement);
        EXPECT_EQ(r.text, c.expected) << c.text << " / " << c.pattern;
        EXPECT_EQ(r.changed, c.changed) << c.text << " / " << c.pattern;
    }
}

TEST(ModdefSubstitution, LongReplacementUsedOften)
{
    // A 40-character value put in 1000 times makes the text twenty times longer.
    const std::string value(40, 'v');
    std::string text;
    for (int i = 0; i < 1000; i++)
        text += i ? ",N" : "N";
    TXTpass r = rmDEFone(text, "N", value);
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.text.size(), 1000 * 40 + 999u);
    EXPECT_EQ(r.text.substr(0, 42), value + "," + value.substr(0, 1));
}

TEST(ModdefSubstitution, GrowthPastTheTextLimitIsFatal)
{
    const std::string text(1000, 'x');
    const std::string rep(2000, 'y');
    EXPECT_EXIT(rmREPanyone(text, "x", rep), ::testing::ExitedWithCode(0), "^" + fatalre("model text too long"));
    // A text already past the limit may still be substituted when it does not grow.
    std::string big(MODTEXTMAX + 10, 'a');
    big[5] = 'x';
    TXTpass r = rmREPanyone(big, "x", "b");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.text.size(), big.size());
}

TEST(ModdefSearch, Table)
{
    struct {
        const char *text, *pattern;
        std::size_t expected;
    } cases[] = {
        {"abcbc", "bc", 1}, {"abc", "", npos}, {"ab", "abc", npos}, {"abc", "d", npos}, {"myVAR", "VAR", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(move2word(c.text, c.pattern), c.expected) << c.text;
    EXPECT_TRUE(isArray("a[1]"));
    EXPECT_FALSE(isArray("a_x_1"));
}

// ---- Scanners ------------------------------------------------------------------

TEST(ModdefScanners, LineCopy)
{
    struct {
        const char *text;
        const char *expected;
        std::size_t end;
    } cases[] = {
        {"abc\\\ndef", "abcdef", 8},
        {"abc\ndef", "abc", 3},
        {"abc", "abc", 3},
        {"a\\\n\nb", "a", 3},       // a line feed after the continuation ends the line
        {"a\\", "a", 2},            // a backslash at the very end
        {"a\\x", "a", 3},
        {"a\\xyz\n", "ayz", 5},     // backslash and its follower dropped, the rest kept
    };
    for (const auto &c : cases) {
        std::string out = "old";
        EXPECT_EQ(getTXTline(c.text, 0, out), c.end) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(ModdefScanners, AtomVarWordAtomicp)
{
    const std::string t = " \t p1.x[2]=0 & q";
    std::string out;
    EXPECT_EQ(getTXTatom(t, 0, out), 5u);
    EXPECT_EQ(out, "p1");
    EXPECT_EQ(getTXTvar(t, 0, out), 7u);
    EXPECT_EQ(out, "p1.x");
    EXPECT_EQ(getTXTword(t, 0, out), 10u);
    EXPECT_EQ(out, "p1.x[2]");
    EXPECT_EQ(getTXTatom(t, 12, out), 13u);   // the blank is skipped, "&" is no atom
    EXPECT_EQ(out, "");

    const std::string g = "(p1.state=0)&(x>1)";
    EXPECT_EQ(getTXTatomicp(g, g.find("state=0"), out), 11u);
    EXPECT_EQ(out, "p1.state=0");
    getTXTatomicp(g, 1, out);   // the first character of the run
    EXPECT_EQ(out, "p1.state=0");
    getTXTatomicp("ab", 0, out);
    EXPECT_EQ(out, "ab");
}

TEST(ModdefScanners, DelimiterCopy)
{
    struct {
        const char *text;
        char delim;
        const char *expected;
        std::size_t end;
    } cases[] = {
        {"a,(b,c)),d", ')', "a,(b,c)", 8},
        {"x{;};y", ';', "x{;}", 5},
        {"a[;]", ';', "a[", 3},       // square brackets do not count
        {"(a)", ')', "(a)", 3},       // end reached, but the text ends with the delimiter
        {"a;", ';', "a", 2},
    };
    for (const auto &c : cases) {
        std::string out, out2;
        EXPECT_EQ(getTXTuntilchar(c.text, 0, out, c.delim), c.end) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(getTXTuntilcharorend(c.text, 0, out2, c.delim), c.end) << c.text;
        EXPECT_EQ(out2, c.expected) << c.text;
    }
    std::string out;
    EXPECT_EQ(getTXTuntilcharorend("abc", 1, out, ';'), 3u);
    EXPECT_EQ(out, "bc");
    EXPECT_EXIT(getTXTuntilchar("abc", 0, out, ';'), ::testing::ExitedWithCode(0), "^" + fatalre("getTXTuntilchar"));
    EXPECT_EXIT(getTXTuntilchar("", 0, out, ';'), ::testing::ExitedWithCode(0), "^" + fatalre("getTXTuntilchar"));
}

TEST(ModdefScanners, KeywordCopy)
{
    struct {
        const char *text;
        int k;
        const char *expected;
    } cases[] = {
        {"x INIT y PROCEDURE z", 2, "x INIT y "},
        {"x INIT y PROCEDURE z", 10, "x "},
        {"VAR x MODULE m", 1, "VAR x "},
        {"ab myVAR c", 10, "ab myVAR c"},   // keywords are whole words only
        {"a VARb INIT_ c\nSPEC", 10, "a VARb INIT_ c\n"},
        {"x INIT y PROCEDUREs z", 2, "x INIT y PROCEDUREs z"},
        {"no keyword", 10, "no keyword"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(getTXTuntilkeys(c.text, 0, out, c.k), std::string(c.expected).size()) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
    EXPECT_STREQ(keywords[7], "FAIRNESS");
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(klengths[i], (int32_t)std::string(keywords[i]).size());
}

// ---- List splitters -----------------------------------------------------------------

TEST(ModdefSplitters, AnyList)
{
    struct {
        const char *text;
        std::vector<std::string> items;
    } cases[] = {
        {"a; b(c;d);  ", {"a", "b(c;d)"}},
        {"  a ;b", {"a ", "b"}},
        {"a;;b", {"a", "", "b"}},
        {"{x;y};z", {"{x;y}", "z"}},
        {"", {""}},
        {"  ", {""}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> items{"stale"};
        EXPECT_EQ(getTXTanylist(c.text, items, ';'), (int)c.items.size()) << c.text;
        EXPECT_EQ(items, c.items) << c.text;
    }
}

TEST(ModdefSplitters, StrictList)
{
    std::vector<std::string> items;
    EXPECT_EQ(getTXTanyliststrict("x : 0..3; y : boolean;\n", items, ';'), 2);
    EXPECT_EQ(items, (std::vector<std::string>{"x : 0..3", "y : boolean"}));
    EXPECT_EXIT(getTXTanyliststrict("x : 0..3; y : boolean", items, ';'), ::testing::ExitedWithCode(0),
                "^" + fatalre("getTXTuntilchar"));
}

TEST(ModdefSplitters, WordAndAtomLists)
{
    std::vector<std::string> items;
    EXPECT_EQ(getTXTwordlist("a, b[], c.d", items, ','), 3);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b[]", "c.d"}));
    EXPECT_EQ(getTXTwordlist(" a , b ) rest", items, ','), 2);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(getTXTatomlist("idle , busy,done ", items, ','), 3);
    EXPECT_EQ(items, (std::vector<std::string>{"idle", "busy", "done"}));

    // The rest of the text after the offending character goes to standard output.
    EXPECT_FATAL(getTXTwordlist("a b", items, ','), "^\nmissing delimeter word-list error\n$");
    EXPECT_FATAL(getTXTwordlist("a b c", items, ','), "^ c\nmissing delimeter word-list error\n$");
    EXPECT_FATAL(getTXTatomlist("a.b, c", items, ','), "^b, c\nmissing delimeter atom-list error\n$");
}

TEST(ModdefJoin, BracketsBothSides)
{
    EXPECT_EQ(joinTXT("a", '&', "b"), "(a)&(b)");
    EXPECT_EQ(joinTXT(joinTXT("a", '&', "b"), '|', "c"), "((a)&(b))|(c)");
    EXPECT_EQ(joinTXT("", '&', ""), "()&()");
}

// ---- Whole file -------------------------------------------------------------------------

TEST(ModdefFile, DropsOnlyAFinalLineFeed)
{
    const std::string dir = testing::TempDir();
    struct {
        std::string content, expected;
    } cases[] = {
        {"SPEC AG(x=1)\n", "SPEC AG(x=1)"},
        {"SPEC AG(x=1)", "SPEC AG(x=1)"},
        {"a\r\n", "a\r"},
        {"\n", ""},
        {"", ""},
    };
    int i = 0;
    for (const auto &c : cases) {
        const std::string path = dir + "/moddef_file_" + std::to_string(i++) + ".krm";
        {
            std::ofstream f(path, std::ios::binary);
            f << c.content;
        }
        EXPECT_EQ(MODfile2string(path), c.expected) << i;
        std::remove(path.c_str());
    }
    // A NUL byte would cut the model short wherever it is read as a C string.
    const std::string nul = dir + "/moddef_file_nul.krm";
    {
        std::ofstream f(nul, std::ios::binary);
        f << std::string("a\0b\n", 4);
    }
    EXPECT_EXIT(MODfile2string(nul), ::testing::ExitedWithCode(0), "offset 1\nNUL byte error\n$");
    std::remove(nul.c_str());
    EXPECT_EQ(MODfile2string(dir + "/moddef_no_such_file.krm"), "");
    EXPECT_EQ(MODfile2string(dir), "");   // a directory reads as nothing
}

// ---- Comments ---------------------------------------------------------------------------

TEST(ModdefComments, Table)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"x := 1; // set x\n// second comment\ny", "x := 1;         \n                 \ny"},
        {"/* a */VAR", "       VAR"},
        {"a/* x\ny */b", "a         b"},
        {"/* a *//* b */c", "              c"},
        {"a//b", "a   "},
        {"a / b * c", "a / b * c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rmCOM(c.text), c.expected) << c.text;
    // A comment that never closes is an error, "/*/" not closing itself.
    for (const char *open : {"x /* a", "a/*/b"})
        EXPECT_EXIT(rmCOM(open), ::testing::ExitedWithCode(0), "never closed.*\ncomment error\n$") << open;
}

// ---- DEFINE -------------------------------------------------------------------------------

TEST(ModdefDefine, Table)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"DEFINE\nN = 4\nVAR x : 0..N; NN : 0..1;", "      \n     \nVAR x : 0..4; NN : 0..1;"},
        // a DEFINE after the first VAR is not a DEFINE section
        {"VAR x : 0..N;\nDEFINE N = 4\n", "VAR x : 0..N;\nDEFINE N = 4\n"},
        // the value runs to the end of the line
        {"DEFINE N = 4 VAR x : 0..N;", "             VAR x : 0..4 VAR x : 0..N;;"},
        // no brackets added; a value may use earlier names
        {"DEFINE\nN = 3+1\nA = 2\nB = A+1\nVAR 2*N B", "      \n       \n     \n       \nVAR 2*3+1 2+1"},
        // backslash continuation, blanks after "=" (line feeds too) skipped
        {"DEFINE\nV =\n a+\\\nb\nVAR V", "      \n   \n    \n \nVAR a+b"},
        {"DEFINE\nVAR x", "      \nVAR x"},
        {"KRM m\nVAR x", "KRM m\nVAR x"},
        {"DEFINE\np.x[1] = 7\nVAR p.x[1]", "      \n          \nVAR 7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rmDEF(c.text), c.expected) << c.text;

    std::vector<std::string> names, values;
    EXPECT_EQ(getdefinitions("DEFINE\nA = 1\nB= x y ;\nVAR", names, values), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(values, (std::vector<std::string>{"1", "x y ;"}));
}

TEST(ModdefDefine, LongValueUsedOften)
{
    std::string text = "DEFINE\nV = " + std::string(40, 'v') + "\nVAR ";
    for (int i = 0; i < 1000; i++)
        text += "V,";
    std::string r = rmDEF(text);
    EXPECT_EQ(r.size(), text.size() + 39 * 1000);
    EXPECT_EQ(r.find("V,"), npos);
}

TEST(ModdefDefine, Errors)
{
    EXPECT_EXIT(rmDEF("DEFINE\nN 3\nVAR x"), ::testing::ExitedWithCode(0), "^" + fatalre("missing = in DEFINE"));
    EXPECT_EXIT(rmDEF("DEFINE\nN"), ::testing::ExitedWithCode(0), "^" + fatalre("missing = in DEFINE"));

    std::string many = "DEFINE\n";
    for (int i = 0; i < 4096; i++)
        many += "d" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    std::vector<std::string> names, values;
    EXPECT_EQ(getdefinitions(many + "VAR", names, values), 4096);
    EXPECT_EXIT(getdefinitions(many + "x = 1\nVAR", names, values), ::testing::ExitedWithCode(0),
                "^" + fatalre("DEFINE table full"));

    const std::string value(4095, '7');
    EXPECT_EQ(getdefinitions("DEFINE\nN = " + value + "\nVAR", names, values), 1);
    EXPECT_EXIT(getdefinitions("DEFINE\nN = " + value + "7\nVAR", names, values), ::testing::ExitedWithCode(0),
                "^" + fatalre("DEFINE entry too long"));
}

// ---- Process-instance names ------------------------------------------------------------

TEST(ModdefProcessNames, Table)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"KRM m\nVAR x : 0..1;\nPROC p[1] : m(x); p[2] : m(y);\nSPEC AG(p[1].s=0 | p[2].s=1 | p[12].s=0)\n"
         "MODULE m(a)",
         "KRM m\nVAR x : 0..1;\nPROC p_x_1 : m(x); p_x_2 : m(y);\nSPEC AG(p_x_1.s=0 | p_x_2.s=1 | p[12].s=0)\n"
         "MODULE m(a)"},
        {"PROC\n  q[2][3]:m(); r:m();\nSPEC q[2][3].x", "PROC\n  q_x_2_x_3:m(); r:m();\nSPEC q_x_2_x_3.x"},
        // the instance name ends at any blank
        {"PROC p[1]\t: m(x);\nSPEC p[1].s", "PROC p_x_1\t: m(x);\nSPEC p_x_1.s"},
        // a PROC after the first MODULE is not the main PROC part
        {"MODULE m VAR s PROC p[1] : m();", "MODULE m VAR s PROC p[1] : m();"},
        {"VAR x", "VAR x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rmPDEF(c.text), c.expected) << c.text;
}

// ---- Enumerations ----------------------------------------------------------------------------

TEST(ModdefEnumerations, Table)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"VAR s : {idle, busy};\nTRANS s=busy : s:=idle;", "VAR s : 0..1;\nTRANS s=1 : s:=0;"},
        // a constant two enumerations share gets its number in the later one
        {"VAR a : {x, y}; b : {y, z};\nINIT a=y & b=y & x=z", "VAR a : 0..1; b : 0..1;\nINIT a=0 & b=0 & 0=1"},
        // a record's field list is no enumeration
        {"VAR r : record { a : 0..1; b : 0..7 }; s : {on, off};\nINIT s=off & r.a=0",
         "VAR r : record { a : 0..1; b : 0..7 }; s : 0..1;\nINIT s=1 & r.a=0"},
        {"VAR q[0..3] : record{ s : 0..1 };\nINIT q[0].s=0", "VAR q[0..3] : record{ s : 0..1 };\nINIT q[0].s=0"},
        // constants are replaced in every section and module; every VAR part is read
        {"KRM m\nVAR g : 0..1;\nINIT g=0\nPROC p:m();\nSPEC AG(p.s!=busy)\nMODULE m\nVAR s : {idle,busy};\n"
         "TRANS s=idle : s:=busy;",
         "KRM m\nVAR g : 0..1;\nINIT g=0\nPROC p:m();\nSPEC AG(p.s!=1)\nMODULE m\nVAR s : 0..1;\n"
         "TRANS s=0 : s:=1;"},
        // braces after INIT are not types
        {"VAR x : 0..1;\nINIT {a, b}", "VAR x : 0..1;\nINIT {a, b}"},
        {"VAR s : {on};\nINIT s=on", "VAR s : 0..0;\nINIT s=0"},
        {"TRANS x:=1;", "TRANS x:=1;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rmENUM(c.text), c.expected) << c.text;
}

TEST(ModdefEnumerations, Errors)
{
    EXPECT_FATAL(rmENUM("VAR s : {a b};"), "^\nmissing delimeter atom-list error\n$");
    EXPECT_EXIT(rmENUM("VAR s : {a, b;\nINIT s=a"), ::testing::ExitedWithCode(0), "^" + fatalre("getTXTuntilchar"));

    std::string body;
    for (int i = 0; i < 4096; i++)
        body += (i ? ",c" : "c") + std::to_string(i);
    std::vector<std::string> pats, reps;
    EXPECT_EXIT(getENUMdefinitions("VAR s : {" + body + "};", pats, reps), ::testing::ExitedWithCode(0),
                "^" + fatalre("ENUM table full"));
    std::string longtype = "VAR s : {" + std::string(4094, 'a') + "};";
    EXPECT_EXIT(getENUMdefinitions(longtype, pats, reps), ::testing::ExitedWithCode(0),
                "^" + fatalre("ENUM entry too long"));
}

// ---- For-loops ---------------------------------------------------------------------------------

TEST(ModdefFor, Expansions)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"INIT for (i :[0..2]) {x[i]=0}", "INIT ((x[0]=0)&(x[1]=0))&(x[2]=0)"},
        {"TRANS for (i:[1..2]) { c[i]=0 : c[i]:=1; }", "TRANS  c[1]=0 : c[1]:=1;  c[2]=0 : c[2]:=1; "},
        {"for (p : {a, b}) {p.x=1}", "(a.x=1)&(b.x=1)"},
        {"for (i:[0..1]) {for (j:[0..1]) {m[i][j]=0}}",
         "((m[0][0]=0)&(m[0][1]=0))&((m[1][0]=0)&(m[1][1]=0))"},
        // an outer concatenation around an inner conjunction
        {"for (i:[0..1]) {g : x[i]:=for (j:[0..1]) {y[j]=i};}",
         "g : x[0]:=(y[0]=0)&(y[1]=0);g : x[1]:=(y[0]=1)&(y[1]=1);"},
        {"for (i:[2..2]) {x[i]=0}", "x[2]=0"},
        {"for (i:[..1]) {y=i}", "(y=0)&(y=1)"},
        {"for (i:[0..1]) {xi=i}", "(xi=0)&(xi=1)"},
        {"for(i:[ 0.. 1 ]){v}", "(v)&(v)"},
        // list values skip their leading blanks, keep trailing ones; brackets nest
        {"for (v : { f(a,b) , {c} }) {v}", "(f(a,b) )&({c} )"},
        // identical statements are expanded by one step
        {"A for (i:[0..1]) {z=i} B for (i:[0..1]) {z=i}", "A (z=0)&(z=1) B (z=0)&(z=1)"},
        // two different loops
        {"for (i:[0..1]) {a=i} | for (k : {u}) {k}", "(a=0)&(a=1) | u"},
        // upper bound below lower bound: the statement expands to nothing
        {"INIT x=0 & for (i:[3..1]) {y[i]=0}!", "INIT x=0 & !"},
        {"PROC for (i:[0..2]) { p[i] : node(i); }", "PROC  p[0] : node(0);  p[1] : node(1);  p[2] : node(2); "},
        {"no loop here", "no loop here"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rmFOR(c.text), c.expected) << c.text;
}

TEST(ModdefFor, UnreplacedStatementStopsExpansion)
{
    TXTpass r = rmFOR1("no loop");
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.text, "no loop");
    // "for" inside a word is no loop; the loops after it expand.
    EXPECT_EQ(rmFOR("xfor (i:[0..1]) {a} for (j:[0..1]) {b}"), "xfor (i:[0..1]) {a} (b)&(b)");
    for (const char *name : {"before = 1", "format & formula", "platform", "information", "for_x"})
        EXPECT_EQ(rmFOR(name), name);
    // A closing brace glued to a word character: that loop and every later
    // one stay.
    const char *glued = "for (i:[0..1]) {a}x for (j:[0..1]) {b}";
    r = rmFOR1(glued);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(rmFOR(glued), glued);
    // One step expands the first statement only.
    r = rmFOR1("for (i:[0..1]) {a} for (j:[0..1]) {b}");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.text, "(a)&(a) for (j:[0..1]) {b}");
}

TEST(ModdefFor, JoinMatchesRepeatedJoinTXT)
{
    std::vector<std::string> values;
    std::string joined;
    for (int n = 1; n <= 5; n++) {
        values.push_back(std::to_string(n));
        joined = n == 1 ? "b=1" : joinTXT(joined, '&', "b=" + std::to_string(n));
        EXPECT_EQ(expandfor("b=i", "i", values), joined);
        EXPECT_EQ(expandfor("b:=i;", "i", values).size(), 5u * n);
    }
    EXPECT_EQ(expandfor("b=i", "i", {}), "");
}

TEST(ModdefFor, MalformedStatements)
{
    struct {
        const char *text, *tag;
    } cases[] = {
        {"x for", "FOR"},
        {"for (i [0..1]) {a}", "FOR:"},
        {"for (i : [0..2]) {a}", "FOR{"},
        {"for (i: x) {a}", "FOR{"},
        {"for (i:[0..1]) a", "FOR{"},
        {"for (i:[0 ..1]) {a}", "FOR.."},
        {"for (i:[-1..1]) {a}", "FOR.."},
        {"for (i:[0..1 ) {a}", "FOR]"},
        {"for (i:[0..-1]) {a}", "FOR]"},
        {"for (i:[0..1] {a}", "FOR)"},
        {"for (i:{a, b) {x}", "FOR)"},
        {"for (i:{a, b", "getTXTuntilchar"},
        {"for (i:[0..1]) {a", "getTXTuntilchar"},
        {"for (i:[0..1]) {for x}", "FOR"},   // a malformed inner loop
    };
    for (const auto &c : cases)
        EXPECT_EXIT(rmFOR(c.text), ::testing::ExitedWithCode(0), "^" + fatalre(c.tag)) << c.text;
}

TEST(ModdefFor, Limits)
{
    std::string list;
    for (int i = 0; i < 1024; i++)
        list += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(rmFOR("for (v:{" + list + "}) {v:}").size(), list.size() + 1);   // ',' becomes ':'
    EXPECT_EXIT(rmFOR("for (v:{" + list + ",x}) {v:}"), ::testing::ExitedWithCode(0),
                "^" + fatalre("FOR too many values"));

    const std::string var(1023, 'v');
    EXPECT_EQ(rmFOR("for (" + var + ":[0..1]) {" + var + "}"), "(0)&(1)");
    EXPECT_EXIT(rmFOR("for (" + var + "w:[0..1]) {a}"), ::testing::ExitedWithCode(0),
                "^" + fatalre("FOR variable too long"));
}

TEST(ModdefFor, LengthCap)
{
    // Within the cap: 80000 copies of "x[i]:=0;".
    std::string big = rmFOR("TRANS for (i:[0..79999]) {x[i]:=0;}");
    EXPECT_EQ(big.size(), 6u + 10 * 8 + 90 * 9 + 900 * 10 + 9000 * 11 + 70000 * 12);
    EXPECT_EQ(big.substr(big.size() - 12), "x[79999]:=0;");
    // One expansion past the cap; a range with more values than the cap holds
    // characters; two identical statements that pass the cap only together.
    EXPECT_EXIT(rmFOR("for (i:[0..99999]) {x[i]=0 & y[i]=1}"), ::testing::ExitedWithCode(0),
                "^" + fatalre("FOR text too long"));
    EXPECT_EXIT(rmFOR("for (i:[0..4000000000]) {}"), ::testing::ExitedWithCode(0), "^" + fatalre("FOR text too long"));
    EXPECT_EXIT(rmFOR("for (i:[0..99999999999999999999999]) {x}"), ::testing::ExitedWithCode(0),
                "^" + fatalre("FOR text too long"));
    const std::string loop = "for (i:[0..59999]) {x[i]=0}";
    EXPECT_EXIT(rmFOR(loop + " " + loop), ::testing::ExitedWithCode(0), "^" + fatalre("FOR text too long"));
}

// ---- Checks -----------------------------------------------------------------

TEST(ModdefChecks, NestingDepth)
{
    // The three kinds count together; closing brackets without an opening
    // one are the parser's to report and do not lower the count below 0.
    std::string deepest;
    for (int i = 0; i < MODNESTMAX; i++)
        deepest += "([{"[i % 3];
    checknesting(deepest);
    checknesting(")]}\n" + deepest + "x" + std::string(MODNESTMAX, ')') + deepest);
    EXPECT_EXIT(checknesting("VAR\n  x : 0..1;\nSPEC\n  AG" + deepest + "("), ::testing::ExitedWithCode(0),
                "^brackets nested deeper than 1000 levels at line 4\n" + fatalre("nesting depth"));
    // A for-loop nest deeper than the limit stops before it is expanded.
    std::string loops;
    for (int i = 0; i < MODNESTMAX; i++)
        loops += "for (i:[0..0]) {";
    EXPECT_EXIT(checknesting(loops + "x=0" + std::string(MODNESTMAX, '}')), ::testing::ExitedWithCode(0),
                "^brackets nested deeper than 1000 levels at line 1\n" + fatalre("nesting depth"));
}

} // namespace

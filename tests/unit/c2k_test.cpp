// The KRC translator: the parse records of program and specification texts,
// the model, listing and log that the translation writes, the assertion
// file's entries and copy, whole-identifier replacement, syntax errors and
// the limits of the records.
#include "translator/c2k.h"
#include "fataltest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A statement tree as kw<text>(left)else(right); a sequence as {a;b;}; an
// empty node as ".".
std::string dump(const stm *n)
{
    if (!n)
        return "-";
    if (n->kw == ";") {
        std::string s = "{";
        for (; n && n->kw == ";"; n = n->right)
            s += dump(n->left) + ";";
        return s + "}";
    }
    if (n->kw.empty())
        return ".";
    std::string s = n->kw;
    if (!n->text.empty())
        s += "<" + n->text + ">";
    if (n->left)
        s += "(" + dump(n->left) + ")";
    if (n->right)
        s += "else(" + dump(n->right) + ")";
    return s;
}

std::string dump(const std::vector<var> &vs)
{
    std::string s;
    for (const var &v : vs)
        s += "[" + v.type + " " + v.name + "=" + v.value + (v.scope ? std::string("/") + v.scope : "") + "]";
    return s;
}

// Every function record of a parsed program, one line each.
std::string parsed(const std::string &text)
{
    std::string s;
    for (fun *f = file2fun(text); f->next; f = f->next)
        s += f->type + "|" + f->name + "|" + dump(f->params) + "|" + dump(f->vars) + "|" + dump(f->body) + "\n";
    return s;
}

c2kout translated(const std::string &text, const std::string &fsp = "")
{
    std::vector<fun *> entries = file2fsp(fsp);
    c2kout out;
    c2fun(file2fun(text), entries, out);
    return out;
}

} // namespace

TEST(C2kParse, Records)
{
    struct {
        const char *program, *records;
    } cases[] = {
        // A prototype leaves no record; globals after a function go into the
        // first record with scope 1; blanks after a token stay in it.
        {"int f(int x);\nint main() { int y; y = 1; }\nint a, b = 3;\n",
         "int|main||[int y=/0][int a=/1][int b =3/1]|{=<y = 1>;}\n"},
        {"char s[4] = \"abc\";\nint main () { }\n", "int|main ||[char s[4] =\"abc\"/1]|.\n"},
        // a quoted parenthesis does not close the condition
        {"int main() { while (s != \")\") x = 1; }", "int|main|||{while<(s != \")\")>(=<x = 1>);}\n"},
        {"int main() { switch (x) { case 1: y = 1; break; default: y = 2; } }",
         "int|main|||{switch<(x)>({case<1>({=<y = 1>;break;});default({=<y = 2>;});});}\n"},
        // "case" inside a longer word ends the case body
        {"int main() { switch (x) { case 1: showcase = 1; } }",
         "int|main|||{switch<(x)>({case<1>({=<show>;});case<= 1; } }>(.);});}\n"},
        {"int main() { if (a) b = 1; else b = 2; }", "int|main|||{if<(a)>(=<b = 1>)else(=<b = 2>);}\n"},
        // a missing ';' before '}' ends the statement there; a nested
        // declaration is an expression statement
        {"int main() { x = 1 }", "int|main|||{=<x = 1 >;}\n"},
        {"int main() { { int y; } }", "int|main|||{{=<int y>;};}\n"},
        {"#include <x>\nint main() { } /* c */\n// end", "int|main|||.\n"},
        {"int main() { }\n#end", "int|main|||.\n"},
        {"f(a, char b) while (x) { }", "|f|[ a=][char b=]||while<(x)>(.)\n"},
        {"int main() { return; tamel_assertion(\"x=1\"); break }", "int|main|||{return;tamel_assertion<(\"x=1\")>;break;}\n"},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(parsed(c.program), c.records) << c.program;
}

TEST(C2kParse, SpecificationEntries)
{
    std::vector<fun *> e = file2fsp("// specs\nFUNCTION r= f(x, y) ASSUMPTION x>0; GUARANTEE r==x+1;\n"
                                    "FUNCTION s =g() GUARANTEE s==0;\nrest");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->type, "r");
    EXPECT_EQ(e[0]->name, "f");
    EXPECT_EQ(dump(e[0]->params), "[ x=][ y=]");
    EXPECT_EQ(dump(e[0]->body), "{ASSUMPTION;=<x>0>;GUARANTEE;=<r==x+1>;}");
    EXPECT_EQ(e[1]->type, "s ");
    EXPECT_EQ(dump(e[1]->body), "{GUARANTEE;=<s==0>;=<rest>;}");
    EXPECT_TRUE(file2fsp("").empty());
}

TEST(C2kParse, SyntaxErrors)
{
    EXPECT_FATAL(file2fun("int a }"), "^UNKNOWN 2 }\n$");
    EXPECT_FATAL(file2fun("int a, b"), "^UNKNOWN 2 \n$");
    EXPECT_FATAL(file2fun("int main { x(); }"), "^UNKNOWN 3 \\{ x\\(\\); }\n$");
    EXPECT_FATAL(file2fun("int f(int a = 1) { }"), "^UNKNOWN 4 = 1\\) \\{ }\n$");
    EXPECT_FATAL(file2fsp("FUNCTION r f(x) ASSUMPTION"), "^UNKNOWN 7 \\(x\\) ASSUMPTION\n$");
}

TEST(C2kTranslate, ModelLines)
{
    struct {
        const char *program, *lines;
    } cases[] = {
        // a procedure: parameters, return and the RETURN end value
        {"int main() { } int f(int a) { return a; }",
         "KRM\tmain\nVAR\n\tpc:\t0..0;\nINIT\n\tpc=0;\nTRANS\n\tpc=0:\t(pc):=(0);\nSPEC\n\n"
         "PROCEDURE f(par_a,return_val)\nVAR\n\ta:\tint;\n\tpc:\t0..1;\nINIT\n\ta=par_a;\n\tpc=0;\nTRANS\n"
         "\tpc=0:\t(pc,return_val):=(1,a)&RETURN;\n\tpc=1:\t(pc):=(1)&RETURN;\n"},
        // a prototype, "main ()" (not the name main) and a global after it
        {"int f(int x);\nint main () { }\nint g = 2;\n",
         "\nPROCEDURE main (return_val)\nVAR\n\tg :\tint;\n\tpc:\t0..0;\nINIT\n\tg =2;\n\tpc=0;\nTRANS\n"
         "\tpc=0:\t(pc):=(0)&RETURN;\n"},
        {"int main() { int b; if (a) b = 1; else b = 2; b = 3; }",
         "\tb:\tint;\n\tpc:\t0..5;\nINIT\n\tb=0;\n\tpc=0;\nTRANS\n"
         "\tpc=0&((a)):\t(pc):=(1);\n\tpc=1:\t(pc,b ):=(4, 1);\n\tpc=0&!((a)):\t(pc):=(2);\n"
         "\tpc=2:\t(pc,b ):=(4, 2);\n\tpc=4:\t(pc,b ):=(5, 3);\n\tpc=5:\t(pc):=(5);\nSPEC\n"},
        {"int main() { if (c) { } else { y=1; } }",
         "TRANS\n\tpc=0&((c)):\t(pc):=(3);\n\tpc=0&!((c)):\t(pc):=(1);\n\tpc=1:\t(pc,y):=(3,1);\n\tpc=3:\t(pc):=(3);\n"},
        // branches and loop bodies without counter values: an if goes on to
        // its next, an empty loop stays at its test
        {"int main() { while (a) { if (b) { } } while (c) { } if (d) x=1; else { } }",
         "TRANS\n\tpc=0&((a)):\t(pc):=(1);\n\tpc=1&((b)):\t(pc):=(0);\n\tpc=1&!((b)):\t(pc):=(0);\n"
         "\tpc=0&!((a)):\t(pc):=(2);\n\tpc=2&((c)):\t(pc):=(2);\n\tpc=2&!((c)):\t(pc):=(3);\n"
         "\tpc=3&((d)):\t(pc):=(4);\n\tpc=4:\t(pc,x):=(6,1);\n\tpc=3&!((d)):\t(pc):=(6);\n\tpc=6:\t(pc):=(6);\n"},
        {"int main() { while (a) { if (b) break; continue; } }",
         "TRANS\n\tpc=0&((a)):\t(pc):=(1);\n\tpc=1&((b)):\t(pc):=(2);\n\tpc=2:\t(pc):=(4);\n"
         "\tpc=1&!((b)):\t(pc):=(3);\n\tpc=3:\t(pc):=(0);\n\tpc=0&!((a)):\t(pc):=(4);\n\tpc=4:\t(pc):=(4);\n"},
        // "==" loses its first character before the split at the first '='
        {"int main() { y = x == 1; }", "TRANS\n\tpc=0:\t(pc,y ):=(1, x  = 1);\n"},
        // calls take the assigned variable last; getc is any value
        {"int main() { x=f(a,b); x=g( ); x=getc(f); f(x); }",
         "TRANS\n\tpc=0:\tf(a,b,x)&(pc):=(1);\n\tpc=1:\tg( x)&(pc):=(2);\n\tpc=2:\t(pc,x):=(3,*);\n\tpc=3:\t(pc):=(4);\n"},
        // main's return ends the program without a result
        {"int main() { if (a) return 1; x = 2; }",
         "TRANS\n\tpc=0&((a)):\t(pc):=(1);\n\tpc=1:\t(pc):=(3);\n\tpc=0&!((a)):\t(pc):=(2);\n\tpc=2:\t(pc,x ):=(3, 2);\n"},
        {"int f(int a) { return; }", "TRANS\n\tpc=0:\t(pc):=(1)&RETURN;\n"},
        {"int main() { int v[3] = {4, x}; char s[3]; char t[4] = \"ab\"; int u[0]; }",
         "VAR\n\tv[0..2]:\tint;\n\ts[0..2]:\tchar;\n\tt[0..3]:\tchar;\n\tu[0..-1]:\tint;\n\tpc:\t0..0;\nINIT\n"
         "\tv[0]=4;\n\tv[1]=0;\n\tv[2]=0;\n\ts[0]=0;\n\ts[1]=0;\n\ts[2]=0;\n\tt[0]='a';\n\tt[1]='b';\n\tt[2]=0;\n"
         "\tt[3]=0;\n\tpc=0;\n"},
        {"int main() { tamel_assertion(\"x=0\"); x = 1; }", "\tpc=1:\t(pc):=(1);\nSPEC\n\tAG(!(pc=0)|(x=0));\n"},
        // every assertion is registered: bare bodies and branches at the
        // test, loops that are not translated at their value, assertions
        // after the last statement at its start, and those of functions
        // after main
        {"int main() { while (a) tamel_assertion(\"w\"); if (b) tamel_assertion(\"t\"); "
         "else tamel_assertion(\"e\"); for (;;) tamel_assertion(\"f\"); x = 1; tamel_assertion(\"end\"); }\n"
         "int f() { x = 2; tamel_assertion(\"p\"); }",
         "\tpc=0&((a)):\t(pc):=(0);\n\tpc=0&!((a)):\t(pc):=(1);\n\tpc=1&((b)):\t(pc):=(3);\n"
         "\tpc=1&!((b)):\t(pc):=(3);\n\tpc=6:\t(pc,x ):=(7, 1);\n\tpc=7:\t(pc):=(7);\nSPEC\n"
         "\tAG(!(pc=0)|(w));\n\tAG(!(pc=1)|(t));\n\tAG(!(pc=1)|(e));\n\tAG(!(pc=3)|(f));\n"
         "\tAG(!(pc=6)|(end));\n\tAG(!(pc=0)|(p));\n\n"
         "PROCEDURE f(return_val)\n"},
    };
    for (auto &c : cases) {
        std::string model = translated(c.program).krm;
        EXPECT_NE(model.find(c.lines), std::string::npos) << c.program << "\n---\n" << model;
    }
}

TEST(C2kTranslate, ListingAndLog)
{
    c2kout out = translated("int main() { if (a == 1) b = 1; else { b = 2; } for (;;) x = 1; f(x); }");
    EXPECT_EQ(out.krc, "/**********************************************/\n"
                       "\tint main()\n"
                       "\t{\n"
                       "pc=0:\tif ((a  = 1))\n"
                       "pc=1:\tb = 1;\n"
                       "pc=0:\telse \t\t\t/* !((a == 1)) */\n"
                       "\t{\n"
                       "pc=2:\tb = 2;\n"
                       "\t}\n"
                       "pc=8:\tf(x);\n"
                       "\t}\n");
    EXPECT_EQ(out.log, "IGNORED: for\nIGNORED: f(x)\n");
}

TEST(C2kTranslate, SpecificationSections)
{
    const char *fsp = "FUNCTION r= f(x) ASSUMPTION x>0; GUARANTEE r==x+1;\nFUNCTION q= f() GUARANTEE q;";
    std::string model = translated("int main() { }\nint f(int a) { return a+1; }", fsp).krm;
    EXPECT_NE(model.find("\tpc=1:\t(pc):=(1)&RETURN;\nASSUMPTION\n\tpar_a:int;\n\treturn_val:int;\n\tpar_a>0;\n"
                         "GUARANTEE\n\tpar_a=P(par_a);\n\treturn_val =par_a+1;\n"),
              std::string::npos)
        << model;
    // fewer entry parameters than the function has: only the pairs that
    // exist are replaced; a function without an entry gets no sections
    model = translated("int main() { }\nint f(int a, int b) { }\nint g(int c) { }",
                       "FUNCTION r= f(x) GUARANTEE r==x+b;")
                .krm;
    EXPECT_NE(model.find("GUARANTEE\n\tpar_a=P(par_a);\n\tpar_b=P(par_b);\n\treturn_val =par_a+b;\n\nPROCEDURE g"),
              std::string::npos)
        << model;
    EXPECT_EQ(model.find("ASSUMPTION"), std::string::npos);
}

TEST(C2kTranslate, ReplaceWholeIdentifiers)
{
    struct {
        const char *text, *name, *replacement, *expected;
    } cases[] = {
        {"a+b", "abc", "X", "a+b"},
        {"x+xy+x", "x", "p", "p+xy+p"},
        {"r==x+1", "r", "return_val", "return_val==x+1"},
        {"a_x+x_a+1x+(x)", "x", "p", "a_x+x_a+1x+(p)"},
        {"x", "", "p", "x"},
    };
    for (auto &c : cases) {
        std::string t = c.text;
        replacestring(t, c.name, c.replacement);
        EXPECT_EQ(t, c.expected) << c.text << " / " << c.name;
    }
}

TEST(C2kAssertions, Entries)
{
    std::vector<spentry> e = spget("12: x > 0 && y == 1;\nno colon 5\nx: a\nl3: a||b\n7:\ta = 1\n\n5 a: b: c");
    std::vector<std::pair<int, std::string>> got;
    for (auto &x : e)
        got.push_back({x.line, x.formula});
    std::vector<std::pair<int, std::string>> want = {{12, "x>0&y=1"}, {0, "a"}, {3, "a|b"}, {7, "a=1"}, {5, "b:c"}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(spget("").empty());
}

TEST(C2kAssertions, CopyWithAssertions)
{
    // two entries of one line in file order, an entry past the last line
    // dropped, the last line's missing line end kept
    std::vector<spentry> e = {{3, "a=1"}, {9, "z"}, {3, "b"}, {4, "c"}};
    EXPECT_EQ(spput("a\nb\nx=a;\nd", e),
              "a\nb\ntamel_assertion(\"a=1\");\ntamel_assertion(\"b\");\nx=a;\ntamel_assertion(\"c\");\nd");
    EXPECT_EQ(spput("", e), "");
    // the copy's assertion sits at the counter value of the line it precedes
    std::string model = translated(spput("int main() {\nint a=1; int x;\nx=a;\n}\n", spget("3: a==1"))).krm;
    EXPECT_NE(model.find("SPEC\n\tAG(!(pc=0)|(a=1));\n"), std::string::npos) << model;
}

TEST(C2kLimits, RecordTextsAndNesting)
{
    const std::string a128(128, 'a'), a1024(1024, 'a');
    const std::string err = "^ERROR:      ";
    EXPECT_FATAL(file2fun("int " + a128 + ";"), err + "name longer than 127 characters: a{40}\\.\\.\\.\n" + fatalre("c2k"));
    EXPECT_FATAL(file2fun("int x = " + a1024 + ";"), err + "initialiser longer than 1023 characters");
    EXPECT_FATAL(file2fun("int main() { x=" + a1024 + "; }"), err + "statement text longer than 1023 characters");
    EXPECT_FATAL(file2fun("int main() { case 1: " + std::string(4094, 'x') + " }"),
                 err + "case body or specification entry with its braces longer than 4095 characters");
    // the function's own brace is no statement
    EXPECT_FATAL(file2fun("int main() " + std::string(1002, '{')), err + "statements nested deeper than 1000\n");
    EXPECT_FATAL(file2fsp("FUNCTION " + std::string(16, 'r') + "= f() GUARANTEE r;"),
                 err + "result name longer than 15 characters");

    // right at the limits: accepted
    EXPECT_EQ(file2fun("int " + std::string(127, 'a') + ";")->vars[0].name.size(), 127u);
    std::string nested = std::string(1000, '{') + ".";
    for (int i = 0; i < 1000; i++)
        nested += ";}";
    EXPECT_EQ(parsed("int main() " + std::string(1001, '{')), "int|main|||" + nested + "\n");
}

TEST(C2kLimits, ArraysSpecificationTextsAndAssertionFiles)
{
    const std::string err = "^ERROR:      ";
    EXPECT_FATAL(translated("int main() { int a[1048577]; }"), err + "array a\\[1048577\\] has more than 1048576 elements");
    EXPECT_FATAL(translated("int main() { } int f(int a) { }", "FUNCTION r= f(x) GUARANTEE " + std::string(1015, 'y') + "+x+x;"),
                 err + "specification text longer than 1023 characters");
    std::string many;
    for (int i = 0; i < 1025; i++)
        many += "1: x\n";
    EXPECT_FATAL(spget(many), err + "more than 1024 assertion entries\n");
    EXPECT_FATAL(spget("1: " + std::string(4092, 'x')), err + "line of the assertion file longer than 4094 characters");
    EXPECT_FATAL(spput(std::string(4095, 'x'), {}), err + "program line longer than 4094 characters");

    // right at the limits: accepted
    EXPECT_EQ(spget("1: " + std::string(4091, 'x')).size(), 1u);
    EXPECT_EQ(spget(many.substr(5)).size(), 1024u);
}

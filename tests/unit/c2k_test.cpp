// The KRC translator: the parse records of program and specification texts,
// the model, listing and log that the translation writes, the assertion
// file's entries and copy, whole-identifier replacement, syntax errors and
// the limits of the records.
#include "translator/c2k.h"
#include "fataltest.h"

#include <gtest/gtest.h>

#include <map>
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
        // a prototype, "main ()" (main with the blank the parser keeps) and
        // a global after it
        {"int f(int x);\nint main () { }\nint g = 2;\n",
         "KRM\tmain \nVAR\n\tg :\tint;\n\tpc:\t0..0;\nINIT\n\tg =2;\n\tpc=0;\nTRANS\n\tpc=0:\t(pc):=(0);\nSPEC\n"},
        // a function before main: main's section comes first and declares
        // the globals, the first function keeps its own locals
        {"int g = 1;\nint f(int a) { int t; t = a; return t; }\nint main() { int y; y = f(g); }\n",
         "KRM\tmain\nVAR\n\tg :\tint;\n\ty:\tint;\n\tpc:\t0..1;\nINIT\n\tg =1;\n\ty=0;\n\tpc=0;\nTRANS\n"
         "\tpc=0:\t f(g,y )&(pc):=(1);\n\tpc=1:\t(pc):=(1);\nSPEC\n\nPROCEDURE f(par_a,return_val)\nVAR\n"
         "\ta:\tint;\n\tt:\tint;\n\tpc:\t0..2;\n"},
        {"int main() { int b; if (a) b = 1; else b = 2; b = 3; }",
         "\tb:\tint;\n\tpc:\t0..5;\nINIT\n\tb=0;\n\tpc=0;\nTRANS\n"
         "\tpc=0&((a!=0)):\t(pc):=(1);\n\tpc=1:\t(pc,b ):=(4, 1);\n\tpc=0&!((a!=0)):\t(pc):=(2);\n"
         "\tpc=2:\t(pc,b ):=(4, 2);\n\tpc=4:\t(pc,b ):=(5, 3);\n\tpc=5:\t(pc):=(5);\nSPEC\n"},
        {"int main() { if (c) { } else { y=1; } }",
         "TRANS\n\tpc=0&((c!=0)):\t(pc):=(3);\n\tpc=0&!((c!=0)):\t(pc):=(1);\n\tpc=1:\t(pc,y):=(3,1);\n\tpc=3:\t(pc):=(3);\n"},
        // branches and loop bodies without counter values: an if goes on to
        // its next, an empty loop stays at its test
        {"int main() { while (a<1) { if (b<1) { } } while (c<1) { } if (d<1) x=1; else { } }",
         "TRANS\n\tpc=0&((a<1)):\t(pc):=(1);\n\tpc=1&((b<1)):\t(pc):=(0);\n\tpc=1&!((b<1)):\t(pc):=(0);\n"
         "\tpc=0&!((a<1)):\t(pc):=(2);\n\tpc=2&((c<1)):\t(pc):=(2);\n\tpc=2&!((c<1)):\t(pc):=(3);\n"
         "\tpc=3&((d<1)):\t(pc):=(4);\n\tpc=4:\t(pc,x):=(6,1);\n\tpc=3&!((d<1)):\t(pc):=(6);\n\tpc=6:\t(pc):=(6);\n"},
        {"int main() { while (a<1) { if (b<1) break; continue; } }",
         "TRANS\n\tpc=0&((a<1)):\t(pc):=(1);\n\tpc=1&((b<1)):\t(pc):=(2);\n\tpc=2:\t(pc):=(4);\n"
         "\tpc=1&!((b<1)):\t(pc):=(3);\n\tpc=3:\t(pc):=(0);\n\tpc=0&!((a<1)):\t(pc):=(4);\n\tpc=4:\t(pc):=(4);\n"},
        // "==" loses its first character to a blank; the split is at the
        // assignment
        {"int main() { if (x == 1) y = 2; }", "TRANS\n\tpc=0&((x  = 1)):\t(pc):=(1);\n\tpc=1:\t(pc,y ):=(2, 2);\n"},
        // calls take the assigned variable last; getc is any value
        {"int main() { x=f(a,b); x=g( ); x=getc(f); f(x); }",
         "TRANS\n\tpc=0:\tf(a,b,x)&(pc):=(1);\n\tpc=1:\tg( x)&(pc):=(2);\n\tpc=2:\t(pc,x):=(3,*);\n\tpc=3:\t(pc):=(4);\n"},
        // main's return ends the program without a result
        {"int main() { if (a>0) return 1; x = 2; }",
         "TRANS\n\tpc=0&((a>0)):\t(pc):=(1);\n\tpc=1:\t(pc):=(3);\n\tpc=0&!((a>0)):\t(pc):=(2);\n\tpc=2:\t(pc,x ):=(3, 2);\n"},
        {"int f(int a) { return; }", "TRANS\n\tpc=0:\t(pc):=(1)&RETURN;\n"},
        {"int main() { int v[3] = {4, x}; char s[3]; char t[4] = \"ab\"; int u[0]; }",
         "VAR\n\tv[0..2]:\tint;\n\ts[0..2]:\tchar;\n\tt[0..3]:\tchar;\n\tu[0..-1]:\tint;\n\tpc:\t0..0;\nINIT\n"
         "\tv[0]=4;\n\tv[1]= x;\n\tv[2]=0;\n\ts[0]=0;\n\ts[1]=0;\n\ts[2]=0;\n\tt[0]='a';\n\tt[1]='b';\n\tt[2]=0;\n"
         "\tt[3]=0;\n\tpc=0;\n"},
        {"int main() { int x; tamel_assertion(\"x=0\"); x = 1; }", "\tpc=1:\t(pc):=(1);\nSPEC\n\tAG(!(pc=0)|(x=0));\n"},
        // assertion calls that are the whole body of a loop or branch are
        // checked at the test when it enters them; one inside a for, or
        // past it, and one in another function are not checked
        {"int x;\nint main() { while (a) tamel_assertion(\"x<1\"); if (b) tamel_assertion(\"x<2\"); "
         "else tamel_assertion(\"x<3\"); for (;;) tamel_assertion(\"x<4\"); x = 1; tamel_assertion(\"x<5\"); }\n"
         "int f() { x = 2; tamel_assertion(\"x<6\"); }",
         "\tpc=0&((a!=0)):\t(pc):=(0);\n\tpc=0&!((a!=0)):\t(pc):=(1);\n\tpc=1&((b!=0)):\t(pc):=(3);\n"
         "\tpc=1&!((b!=0)):\t(pc):=(3);\n\tpc=6:\t(pc,x ):=(7, 1);\n\tpc=7:\t(pc):=(7);\nSPEC\n"
         "\tAG(!(pc=0)|!((a!=0))|(x<1));\n\tAG(!(pc=1)|!((b!=0))|(x<2));\n\tAG(!(pc=1)|(b!=0)|(x<3));\n\n"
         "PROCEDURE f(return_val)\n"},
    };
    for (auto &c : cases) {
        std::string model = translated(c.program).krm;
        EXPECT_NE(model.find(c.lines), std::string::npos) << c.program << "\n---\n" << model;
    }
}

// Where the program takes a step the model cannot take (an index past its
// array, a division by 0) or computes a value the model cannot hold (a char
// function's result above 127), main stays at the statement and another
// function ends with the flag of main set; a SPEC line says that the model
// does not get there.  An index that is a number within its array is no
// such place: the model is the same as without the checks.
TEST(C2kTranslate, PlacesOfIndicesDivisionsAndCharResults)
{
    struct {
        const char *program;
        std::vector<std::string> lines;  // in the model, in this order
    } cases[] = {
        {"int main() { int a[3]; int i; a[i]=7; }",
         {"\tpc=0&(i>2):\t(pc):=(0);\n\tpc=0&!(i>2):\t(pc,a[i]):=(1,7);\n", "SPEC\n\tAG(!(pc=0&(i>2)));\n"}},
        {"int main() { int a[3]; int x; x=a[2]+a[0]; }", {"TRANS\n\tpc=0:\t(pc,x):=(1,a[2]+a[0]);\n\tpc=1:\t(pc):=(1);\nSPEC\n"}},
        {"int main() { int a[3]; int x; x=a[3]; }", {"\tpc=0&(1=1):\t(pc):=(0);\n", "\tAG(!(pc=0&(1=1)));\n"}},
        {"int a[2];\nint main() { int x; x=f(x); }\nint f(int k) { return a[k+1]/k; }",
         {"\tneg_x_:\t0..2;\n", "\tAG(!(neg_x_=1));\n\tAG(!(neg_x_=2));\n",
          "\tpc=0&((k+1)>1)&neg_x_=0:\t(pc,neg_x_):=(1,1);\n\tpc=0&(k=0)&neg_x_=0:\t(pc,neg_x_):=(1,2);\n"
          "\tpc=0&(((k+1)>1)|(k=0))&!(neg_x_=0):\t(pc):=(1);\n"
          "\tpc=0&!(((k+1)>1)|(k=0)):\t(pc,return_val):=(1,a[k+1]/k)&RETURN;\n"}},
        {"int main() { int x; x=f(x); }\nchar f(int v) { if (v > 1) return v; return 'a'; }",
         {"\tpc=1&((v)>127)&neg_x_=0:\t(pc,neg_x_):=(3,1);\n", "\tpc=2:\t(pc,return_val):=(3,'a')&RETURN;\n"}},
        // a char that starts with a computed value starts with it modulo
        // 128, and the place is where the function starts
        {"int main() { int y; char c=y*100; }", {"\tc=(y*100)%128;\n", "\tAG(!(pc=0&((y*100)>127)));\n"}},
    };
    for (auto &c : cases) {
        std::string model = translated(c.program).krm;
        if (c.lines.size() == 1) {  // no place: nothing past the SPEC line
            EXPECT_EQ(model.substr(model.size() - std::min<size_t>(model.size(), 5)), "SPEC\n") << model;
        }
        size_t at = 0;
        for (const std::string &line : c.lines) {
            size_t found = model.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.program << "\n" << line << "\n---\n" << model;
            at = found == std::string::npos ? at : found;
        }
    }
    // What run control names: the place in C words, and an index of main
    // whose value it names.
    c2kout out = translated("int main() { int a[3]; int i; int x; x=a[i]; x=a[1]/x; }\n"
                            "int f(int k) { int t[1]; return t[k]; }");
    ASSERT_EQ(out.below.size(), 3u);
    EXPECT_EQ(out.below[0].kind, "an index out of the bounds of a");
    EXPECT_EQ(out.below[0].what, "a[i]");
    EXPECT_EQ(out.below[0].value, "i");
    EXPECT_EQ(out.below[1].kind, "a division by zero");
    EXPECT_EQ(out.below[2].kind, "an index out of the bounds of t");
    EXPECT_EQ(out.below[2].value, "");
    EXPECT_FALSE(out.below[2].inmain);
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

namespace {

// A program translated with the entries of an assertion-file text attached
// where their lines stand: main's SPEC lines, and "line: reason" for each
// assertion that is not checked.
struct placement {
    std::string model, spec;
    std::vector<std::string> unchecked;
};

placement withsp(const std::string &program, const std::string &sp, const std::vector<std::string> &macros = {})
{
    std::vector<spentry> e = spget(sp);
    c2kout out;
    for (const spentry &x : e)
        out.assertions.push_back({x.formula, x.line, ""});
    c2fun(file2fun(program, spmarks(program, e)), {}, out, macros);
    placement r;
    r.model = out.krm;
    size_t at = out.krm.find("SPEC\n");
    size_t end = at == std::string::npos ? at : out.krm.find("\nPROCEDURE", at);
    if (at != std::string::npos)
        r.spec = out.krm.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
    for (const c2kassertion &a : out.assertions)
        if (!a.unchecked.empty())
            r.unchecked.push_back(std::to_string(a.line) + ": " + a.unchecked);
    return r;
}

} // namespace

TEST(C2kAssertions, CheckedWhereTheyStand)
{
    // An entry before the statement that is the whole then-branch stays in
    // the branch: the model is the one of the program without it.
    const std::string br = "int main()\n{\n  int x=5; int y=0;\n  y=0;\n  if (x < 3)\n    y=1;\n  y=y+0;\n}\n";
    placement a = withsp(br, "6: y == 7");
    EXPECT_EQ(a.spec, "\tAG(!(pc=2)|(y=7));\n");
    EXPECT_TRUE(a.unchecked.empty());
    EXPECT_EQ(a.model.substr(0, a.model.find("SPEC")), translated(br).krm.substr(0, translated(br).krm.find("SPEC")));

    // Every kind of place in one program: 0..1 the loop, 2 the if (3 then,
    // 4 else), 6 the last statement, 7 the end of main.
    const std::string p = "int g=0;\n"            // 1
                          "int main()\n"          // 2
                          "{\n"                   // 3
                          "  int x=0;\n"          // 4
                          "  while (x < 2) {\n"   // 5
                          "    x=x+1;\n"          // 6
                          "  }\n"                 // 7
                          "  if (x == 2)\n"       // 8
                          "    g=1;\n"            // 9
                          "  else\n"              // 10
                          "    g=2;\n"            // 11
                          "  g=g+0;\n"            // 12
                          "}\n"                   // 13
                          "int f(int v)\n"        // 14
                          "{\n"                   // 15
                          "  return v;\n"         // 16
                          "}\n";                  // 17
    placement b = withsp(p,
                         "3: x == 0\n4: x < 3\n6: x < 2\n7: x <= 2\n10: g == 0\n11: x == 2\n13: g > 0\n"
                         "1: g == 0\n2: g == 0\n14: v == 0\n16: v > 0\n12: t == 0\n12: N > 0\n5: TRUE\n",
                         {"N"});
    EXPECT_EQ(b.spec, "\tAG(!(pc=0)|(x=0));\n\tAG(!(pc=0)|(x<3));\n\tAG(!(pc=0)|(TRUE));\n\tAG(!(pc=1)|(x<2));\n"
                      "\tAG(!(pc=4)|(g=0));\n\tAG(!(pc=4)|(x=2));\n\tAG(!(pc=6)|(N>0));\n\tAG(!(pc=7)|(g>0));\n");
    EXPECT_EQ(b.unchecked,
              (std::vector<std::string>{
                  "7: it stands at the end of a loop body, which has no counter value of its own",
                  "1: it stands outside every function", "2: it stands outside every function",
                  "14: it stands outside every function",
                  "16: it stands in function f, and only the assertions of main are checked",
                  "12: it names t, which is not a variable of main"}));

    // The end of a branch, and the end of main when a return reaches it
    // too, have no value of their own; nor has a line inside a statement.
    placement c = withsp("int main()\n{\n  int x=0;\n  if (x < 1) {\n    x=1;\n  } else {\n    return 0;\n  }\n"
                         "  x = x +\n      1;\n  while (x <\n    9) x=x+1;\n}\n",
                         "6: x == 1\n13: x > 0\n10: x > 0\n12: x > 0\n11: x > 0\n");
    EXPECT_EQ(c.spec, "\tAG(!(pc=5)|(x>0));\n");
    EXPECT_EQ(c.unchecked,
              (std::vector<std::string>{"6: it stands at the end of a branch, which has no counter value of its own",
                                        "13: it stands at the end of main, which a return statement reaches too",
                                        "10: it stands inside the text of a statement",
                                        "12: it stands inside the text of a statement"}));
}

TEST(C2kAssertions, NotCheckedPastWhatIsNotTranslated)
{
    // Before a for its value is checked; inside it and past it the model
    // stays where the program goes on.
    placement a = withsp("int main()\n{\n  int x=0;\n  x=1;\n  for (x=0; x<2; x=x+1)\n    x=x+1;\n  x=2;\n}\n",
                         "5: x == 1\n6: x > 0\n7: x == 2\n");
    EXPECT_EQ(a.spec, "\tAG(!(pc=1)|(x=1));\n");
    EXPECT_EQ(a.unchecked, (std::vector<std::string>{
                               "6: it stands inside a for statement, which is not translated",
                               "7: control can get there past a statement that is not translated (line 5)"}));
    // A call that is not translated (it assigns nothing), in a loop: its
    // effect reaches back to the loop's start.
    placement b = withsp("int main()\n{\n  int x=0;\n  while (x < 2) {\n    x=x+1;\n    g(x);\n  }\n}\n", "5: x < 2\n");
    EXPECT_EQ(b.spec, "");
    EXPECT_EQ(b.unchecked, (std::vector<std::string>{
                               "5: control can get there past a statement that is not translated (line 6)"}));
    // A called function that can reach a switch taints what follows its
    // call; an empty statement does not.
    placement c = withsp("int main()\n{\n  int x=0;\n  x=1;\n  ;\n  x=h(x);\n  x=2;\n}\n"
                         "int h(int v)\n{\n  switch (v) { case 1: v=2; }\n  return v;\n}\n",
                         "6: x == 1\n7: x == 2\n");
    EXPECT_EQ(c.spec, "\tAG(!(pc=2)|(x=1));\n");
    EXPECT_EQ(c.unchecked, (std::vector<std::string>{
                               "7: control can get there past a statement that is not translated (line 11)"}));
}

TEST(C2kAssertions, RecursionIsRefused)
{
    EXPECT_FATAL(translated("int main() { int a; a=f(a); }\nint f(int v) { int t; t=f(v); return t; }"),
                 "^ERROR:      recursive function: f\n" + fatalre("c2k"));
    EXPECT_FATAL(translated("int main() { int a; a=f(a); }\nint f(int v) { v=g(v); return v; }\n"
                            "int g(int w) { w=f(w); return w; }"),
                 "^ERROR:      recursive function: f\n" + fatalre("c2k"));
    // a call that is not translated makes no recursion in the model
    EXPECT_NE(translated("int main() { }\nint f(int v) { f(v); }").krm.find("PROCEDURE f"), std::string::npos);
}

TEST(C2kLimits, RecordTextsAndNesting)
{
    const std::string a128(128, 'a'), a1024(1024, 'a');
    const std::string err = "^ERROR:      ";
    // each with the line where the text begins
    EXPECT_FATAL(file2fun("int " + a128 + ";", {}, "p.c"),
                 err + "p.c:1: a name longer than 127 characters \\(a{40}\\.\\.\\.\\) is not translated\n" + fatalre("c2k"));
    EXPECT_FATAL(file2fun("int x,\n  y = " + a1024 + ";", {}, "p.c"),
                 err + "p.c:2: an initialiser longer than 1023 characters \\(a{40}\\.\\.\\.\\) is not translated\n");
    EXPECT_FATAL(file2fun("int main() {\n\n x=" + a1024 + "; }"), err + ":3: a statement longer than 1023 characters \\(x=a");
    EXPECT_FATAL(file2fun("int main() {\n while (" + a1024 + ") { } }"), err + ":2: a statement longer than 1023 characters");
    EXPECT_FATAL(file2fun("int main() { switch (x) {\n case 1: " + std::string(4094, 'x') + " }"),
                 err + ":2: a case body longer than 4093 characters");
    EXPECT_FATAL(file2fun("int main() { }\nint " + a128 + "(int x) { }"), err + ":2: a name longer than 127");
    // a specification file's texts keep the message of the record's limit
    EXPECT_FATAL(file2fsp("FUNCTION r= f() " + std::string(4094, 'x')),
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
    EXPECT_FATAL(spput("int x;\n" + std::string(4095, 'x'), {}, "p.c"),
                 err + "p.c:2: a line longer than 4094 characters \\(x{40}\\.\\.\\.\\) is not translated\n");

    // right at the limits: accepted
    EXPECT_EQ(spget("1: " + std::string(4091, 'x')).size(), 1u);
    EXPECT_EQ(spget(many.substr(5)).size(), 1024u);
}

// C's reading of expressions in the model's words: texts that both read
// alike are kept, the others written anew with C's grouping; the
// subtractions with the conditions that make them negative; constructs the
// model cannot compute named in C words.
TEST(C2kExpressions, ModelTextOfCsReading)
{
    struct {
        const char *written;
        c2kread how;
        const char *text;  // the model's text ("=" the written text kept)
    } cases[] = {
        {"a+b+c", C2KNUMBER, "="},
        {"a*b*c", C2KNUMBER, "="},
        {"a-(b-c)", C2KNUMBER, "="},
        {"b-3-1", C2KNUMBER, "(b-3)-1"},
        {"c/2/2", C2KNUMBER, "(c/2)/2"},
        {"c*1%3", C2KNUMBER, "(c*1)%3"},
        {"a+b-c", C2KNUMBER, "(a+b)-c"},
        {"a-b+c", C2KNUMBER, "(a-b)+c"},
        {"a*b/c+d", C2KNUMBER, "(a*b)/c+d"},
        {"a+b*c-d", C2KNUMBER, "(a+b*c)-d"},
        {"-a*b", C2KNUMBER, "(0-a)*b"},
        {"+a", C2KNUMBER, "a"},
        {"'+'", C2KNUMBER, "43"},
        {"'a'", C2KNUMBER, "="},
        {"v[i-1-1]", C2KNUMBER, "v[(i-1)-1]"},
        {"(x < 3)", C2KCONDITION, "="},
        {"(x)", C2KCONDITION, "(x!=0)"},
        {"(x && k < 5)", C2KCONDITION, "(x!=0&k<5)"},
        {"(!x)", C2KCONDITION, "(x=0)"},
        {"(!(a < b) || c == d)", C2KCONDITION, "="},
        {"(a-b-c > 0)", C2KCONDITION, "((a-b)-c>0)"},
        {"x>0&y=1", C2KFORMULA, "="},
        {"x == 1 && y > 0", C2KFORMULA, "x=1&y>0"},
        {"x-1-1>=0", C2KFORMULA, "(x-1)-1>=0"},
        {"x", C2KFORMULA, "x!=0"},
        {"TRUE", C2KFORMULA, "="},
    };
    for (auto &c : cases) {
        c2kexpr e = c2kexpression(c.written, c.written, c.how);
        EXPECT_EQ(e.error, "") << c.written;
        EXPECT_EQ(e.text, std::string(c.text) == "=" ? std::string(c.written) : c.text) << c.written;
    }

    c2kexpr chain = c2kexpression("b-3-1", "b-3-1", C2KNUMBER);
    ASSERT_EQ(chain.subs.size(), 2u);
    EXPECT_EQ(chain.subs[0].what, "b-3");
    EXPECT_EQ(chain.subs[0].cond, "b<3");
    EXPECT_EQ(chain.subs[1].what, "b-3-1");
    EXPECT_EQ(chain.subs[1].cond, "b-3<1");
    // C evaluates the right operand of && only where the left holds, that of
    // || only where it does not.
    c2kexpr guarded = c2kexpression("(x > 0 && y - x > 2 || -z < 0)", "", C2KCONDITION);
    ASSERT_EQ(guarded.subs.size(), 2u);
    EXPECT_EQ(guarded.subs[0].cond, "x>0&y<x");
    EXPECT_EQ(guarded.subs[1].what, "-z");
    EXPECT_EQ(guarded.subs[1].cond, "!(x>0&y-x>2)&0<z");
    EXPECT_TRUE(c2kexpression("-0", "-0", C2KNUMBER).subs.empty());
    EXPECT_EQ(c2kexpression("2*(a-b)", "", C2KNUMBER).subs[0].what, "a-b");
}

TEST(C2kExpressions, ConstructsTheModelCannotComputeAreNamed)
{
    struct {
        const char *written;
        c2kread how;
        const char *error;
    } cases[] = {
        {"f(y)+1", C2KNUMBER, "the call f(y) inside an expression"},
        {"getc(stdin)/128", C2KNUMBER, "getc inside an expression (getc(stdin)/128)"},
        {"a<b", C2KNUMBER, "the comparison a<b used as a number"},
        {"(a<b)+1", C2KNUMBER, "the comparison (a<b) used as a number"},
        {"!a", C2KNUMBER, "the condition !a used as a number"},
        {"(a<b<c)", C2KCONDITION, "the comparison a<b used as a number"},
        {"y=3", C2KNUMBER, "the assignment y=3 inside an expression"},
        {"(x+=1)", C2KCONDITION, "the compound assignment x+=1 inside an expression"},
        {"a?1:2", C2KNUMBER, "the conditional operator ?: in a?1:2"},
        {"a&1", C2KNUMBER, "the operator & in a&1"},
        {"a<<1", C2KNUMBER, "the operator << in a<<1"},
        {"a,b", C2KNUMBER, "the comma operator in a,b"},
        {"x++", C2KNUMBER, "the increment x++"},
        {"*p", C2KNUMBER, "the pointer dereference *p"},
        {"(int)x", C2KNUMBER, "the cast (int)x"},
        {"010", C2KNUMBER, "the octal number 010"},
        {"0x10", C2KNUMBER, "the number 0x10"},
        {"3000000000", C2KNUMBER, "the number 3000000000, which is larger than an int"},
        {"\"ab\"", C2KNUMBER, "the string \"ab\""},
        {"s.a", C2KNUMBER, "the member access s.a"},
        {"", C2KNUMBER, "an empty expression"},
        {"(a+1", C2KNUMBER, "the unclosed bracket in (a+1"},
    };
    for (auto &c : cases)
        EXPECT_EQ(c2kexpression(c.written, c.written, c.how).error, c.error) << c.written;
    // The translation stops at the statement, naming its line.
    EXPECT_FATAL(translated("int main()\n{\n  y = x == 1;\n}"),
                 "^ERROR:      :3: the comparison x == 1 used as a number is not translated\n" + fatalre("c2k"));
    // Brackets nested past the limit are refused, not followed.
    std::string deep = std::string(300, '(') + "x" + std::string(300, ')');
    EXPECT_EQ(c2kexpression(deep, deep, C2KNUMBER).error, "an expression nested deeper than 200 levels");
}

TEST(C2kExpressions, Statements)
{
    c2kstatement a = c2kstatementread("b=b-3-1", "b=b-3-1");
    EXPECT_EQ(a.k, c2kstatement::ASSIGN);
    EXPECT_EQ(a.target, "b");
    EXPECT_EQ(a.value, "(b-3)-1");
    EXPECT_EQ(a.subs.size(), 2u);
    // Both readings alike: the parts of the kept text around its first '='.
    c2kstatement kept = c2kstatementread("y = x == 1", "y = x  = 1");
    EXPECT_EQ(kept.error, "the comparison x == 1 used as a number");
    c2kstatement same = c2kstatementread("y = x + 1", "y = x + 1");
    EXPECT_EQ(same.target, "y ");
    EXPECT_EQ(same.value, " x + 1");
    c2kstatement call = c2kstatementread("x = f(a, (b))", "x = f(a, (b))");
    EXPECT_EQ(call.k, c2kstatement::CALL);
    EXPECT_EQ(call.callee, "f");
    EXPECT_TRUE(call.rewritten);  // a bracket in an argument would end the call
    EXPECT_EQ(call.args, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(c2kstatementread("x = f(a, b)", "x = f(a, b)").rewritten);
    EXPECT_EQ(c2kstatementread("x=f(a-b-c)", "x=f(a-b-c)").error,
              "the call f(a-b-c), whose argument a-b-c needs brackets");
    EXPECT_EQ(c2kstatementread("x=getc(stdin)", "x=getc(stdin)").k, c2kstatement::GETC);
    EXPECT_EQ(c2kstatementread("x == 3", "x  = 3").k, c2kstatement::EXPRESSION);
    EXPECT_EQ(c2kstatementread("x+=2", "x+=2").error, "the compound assignment x+=2");
    EXPECT_EQ(c2kstatementread("int y = 3", "int y = 3").error, "the declaration int y = 3 inside a block");
    EXPECT_EQ(c2kstatementread("x+1 = 3", "x+1 = 3").error, "the assignment to x+1");
    EXPECT_EQ(c2kstatementread("x = y = 3", "x = y = 3").error, "the assignment y = 3 inside an expression");
    c2kstatement index = c2kstatementread("a[i-1] = 2", "a[i-1] = 2");
    EXPECT_EQ(index.target, "a[i-1] ");
    ASSERT_EQ(index.subs.size(), 2u);
    EXPECT_EQ(index.subs[0].cond, "i<1");
    EXPECT_EQ(index.subs[1].k, c2ksub::INDEX);
}

// The places of an expression where C computes what the model cannot, in
// the order C evaluates them: subtractions below 0, divisions and
// remainders by 0 (a constant divisor other than 0 is none), array indices
// (compared with the bounds by the translation), each under the conditions
// that let C evaluate it.
TEST(C2kExpressions, Places)
{
    struct {
        const char *written;
        c2kread how;
        std::vector<std::string> places;  // kind what: condition
    } cases[] = {
        {"a/b", C2KNUMBER, {"D a/b: b=0"}},
        {"a%(b+1)", C2KNUMBER, {"D a%(b+1): b+1=0"}},
        {"a/2+a%3", C2KNUMBER, {}},
        {"a/0", C2KNUMBER, {"D a/0: 1=1"}},
        {"(x > 0 && y/x > 1)", C2KCONDITION, {"D y/x: x>0&x=0"}},
        {"(x > 0 || y/0 > 1)", C2KCONDITION, {"D y/0: !(x>0)"}},
        {"a/(b-c)", C2KNUMBER, {"B b-c: b<c", "D a/(b-c): b-c=0"}},
        {"v[i-1]", C2KNUMBER, {"B i-1: i<1", "I v[i-1]: "}},
        {"v[w[2]]/v[0]", C2KNUMBER, {"I w[2]: ", "I v[w[2]]: ", "I v[0]: ", "D v[w[2]]/v[0]: v[0]=0"}},
        {"a[i]==3 & 1/k=0", C2KFORMULA, {"I a[i]: ", "D 1/k: a[i]=3&k=0"}},
    };
    for (auto &c : cases) {
        c2kexpr e = c2kexpression(c.written, c.written, c.how);
        EXPECT_EQ(e.error, "") << c.written;
        std::vector<std::string> places;
        for (const c2ksub &s : e.subs)
            places.push_back(std::string(1, "BCID"[s.k]) + " " + s.what + ": " + s.cond);
        EXPECT_EQ(places, c.places) << c.written;
    }
    c2kexpr index = c2kexpression("v[i + 1]", "v[i + 1]", C2KNUMBER);
    ASSERT_EQ(index.subs.size(), 1u);
    EXPECT_EQ(index.subs[0].array, "v");
    EXPECT_EQ(index.subs[0].index, "i+1");
    EXPECT_EQ(index.subs[0].indexc, "i + 1");
}

// C's value of an expression over given values of variables and array
// elements; none where C has none or a name has no value.
TEST(C2kExpressions, Values)
{
    const std::map<std::string, long> values = {{"i", 2}, {"z", 0}, {"a[2]", 5}};
    struct {
        const char *written;
        bool has;
        long value;
    } cases[] = {
        {"i+1", true, 3},     {"a[i]", true, 5},      {"-3+1", true, -2},  {"7%3*i", true, 2},
        {"-7/2", true, -3},   {"i/z", false, 0},      {"q", false, 0},     {"a[i+1]", false, 0},
        {"z && q", true, 0},  {"i > 1 || q", true, 1}, {"f(1)", false, 0}, {"2147483647+i", false, 0},
        {"'a'", true, 97},    {"i+", false, 0},
    };
    for (auto &c : cases) {
        long v = -99;
        EXPECT_EQ(c2kevaluate(c.written, values, v), c.has) << c.written;
        if (c.has) {
            EXPECT_EQ(v, c.value) << c.written;
        }
    }
}

// Module layer: section parser and flat-model writer, process flattening,
// clocks and clock modules, the deadlock-freedom property, the identifier
// check and MODapply on whole models (golden flat texts in golden/).
#include "text/mod.h"
#include "fataltest.h"
#include "filetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Paths are rooted at TAMEL_TEST_DIR, so each case below names only a file inside golden/.
std::string golden(const std::string &name) { return std::string(TAMEL_TEST_DIR) + "/unit/golden/" + name; }

using filetest::readfile;

// A model text written to a scratch file for MODapply.
struct TempModel : filetest::scratchdir {
    // Base classes are constructed before members, so the scratch directory exists by the time
    // write() runs in the initializer below; path is the file it returns.
    std::string path;
    explicit TempModel(const std::string &text) : path(write("m.krm", text)) {}
};

// Pairs MODapply's result with its printed output, so a case can check both the flat text and the
// INFO lines that clock handling prints.
struct Applied {
    std::string text;  // MODapply's result
    std::string out;   // what it printed
};

// MODapply with the given options (0: not set on the command line).
std::string applyraw(const std::string &path, int32_t mode = 0, int32_t max = 0, int32_t dlf = 0)
{
    // MODinit runs first and the three options are written after it, so every call sees exactly
    // these values; zeros leave the choice to MODapply, which OptionDefaults shows picking mode 4
    // and max 31.
    MODinit();
    *MODopt = modopts{mode, max, dlf};
    return MODapply(path);
}

// The same, with what it prints.
Applied apply(const std::string &path, int32_t mode = 0, int32_t max = 0, int32_t dlf = 0)
{
    std::string text;
    // The lambda takes text by reference, so the result escapes the capture while printed()
    // returns what was written meanwhile.
    std::string out = filetest::printed([&] { text = applyraw(path, mode, max, dlf); });
    return {text, out};
}

// The chain as "kind name" words, in order.
std::string chainkinds(const module *m)
{
    std::string s;
    // The name is appended as stored, and it keeps its leading blank, which is why the main record
    // reads "KRM  m" with two spaces in the expected chains.
    for (; m; m = m->next)
        s += (s.empty() ? "" : ", ") + m->kind + " " + m->name;
    return s;
}

// ---- Whole models ---------------------------------------------------------------------

struct GoldenCase {
    // The model and its golden flat text, both under golden/; mode and max go to MODapply as clock
    // options, and out is the exact printed text.
    const char *model, *flat;
    int32_t mode, max;
    const char *out;
};

TEST(ModApply, GoldenFlatTexts)
{
    const GoldenCase cases[] = {
        // two processes sharing a turn variable; arguments put in for formals
        {"mutex.krm", "mutex.flat", 0, 0, ""},
        // bracketed instances p[0]..p[2], an enumeration, an unused module dropped
        {"ring.krm", "ring.flat", 0, 0, ""},
        // "-MAXT 3": a clock process ticking under the INV condition
        {"demo.krm", "demo.flat", 1, 3, "INFO:\tMAXT=3\n"},
        {"timer.krm", "timer.mode1.flat", 1, 3, "INFO:\tMAXT=3\n"},
        // default mode 4: the clock erased and its name replaced by 31 in TRANS
        {"timer.krm", "timer.mode4.flat", 0, 0, "INFO:\tMAXD=30\n"},
        // "-dir 2", three local clocks: the idle condition and 7 renormalisations
        {"lclock.krm", "lclock.mode2.flat", 2, 0, "INFO:\tMAXD=30\n"},
    };
    // Each case compares the whole flat text with the golden file and the printed text with the
    // expected INFO line, "" when nothing is printed.
    for (const GoldenCase &c : cases) {
        Applied a = apply(golden(c.model), c.mode, c.max);
        EXPECT_EQ(a.text, readfile(golden(c.flat))) << c.model << " " << c.flat;
        EXPECT_EQ(a.out, c.out) << c.model;
    }
}

TEST(ModApply, OptionDefaults)
{
    // A minimal model without a PROC part, enough for MODapply to settle its options.
    TempModel m("KRM m\nVAR\nx : 0..1;\nINIT\nx=0\nTRANS\nx=0 : x:=1;\n");
    apply(m.path);
    // With all options 0, the mode becomes 4 and the maximum 31.
    EXPECT_EQ(MODopt->clockmode, 4);
    EXPECT_EQ(MODopt->clockmax, 31);
    // A mode given alone keeps the default maximum of 31.
    apply(m.path, 2, 0);  // "-dir 2"
    EXPECT_EQ(MODopt->clockmode, 2);
    EXPECT_EQ(MODopt->clockmax, 31);
    // Both set: mode 3 and maximum 7 are kept as given.
    apply(m.path, 3, 7);  // "-MAXT 5 -dir 3"
    EXPECT_EQ(MODopt->clockmode, 3);
    EXPECT_EQ(MODopt->clockmax, 7);
}

TEST(ModApply, ModelWithoutProcessesGetsOnlyTheTextPasses)
{
    // The comment, the DEFINE line and its body, the enumeration {a, b} and the for loop each show
    // a separate text pass in the expected result.
    TempModel m("KRM m // flat\nDEFINE\nN = 3\nVAR\ns : {a, b};\nINIT\ns=a\nTRANS\n"
                "for (i:[0..1]) { s=b : s:=a; }\nSPEC\nAG(s<=N)\n");
    // dlf 4 is passed yet the expected SPEC stays AG(s<=3), so the deadlock-freedom property is
    // not built without processes.
    Applied r = apply(m.path, 0, 0, 4);  // even with "-deadlockfree"
    EXPECT_EQ(r.text, "KRM m        \n      \n     \nVAR\ns : 0..1;\nINIT\ns=0\nTRANS\n"
                      " s=1 : s:=0;  s=1 : s:=0; \nSPEC\nAG(s<=3)");
    EXPECT_EQ(r.out, "");
}

TEST(ModApply, DeadlockFreedomProperty)
{
    TempModel m("KRM m\nVAR\nINIT\nTRUE\nPROC\np1 : m();\nSPEC\nAG(p1.x=0);\nEF(p1.x=1)\n"
                "MODULE m()\nVAR\nx : 0..1;\nTRANS\nx=0 : x:=1; x=1 : x:=0;\n");
    // Here the deadlock-freedom property replaces the SPEC part: both given properties vanish.
    Applied r = apply(m.path, 0, 0, 4);
    // The disjunction starts from (1=0) and adds each TRANS guard in turn, each keeping the blank
    // that preceded its ":".
    EXPECT_NE(r.text.find("SPEC\nAG(((1=0)|(p1.x=0 ))|(p1.x=1 ))\n\n"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("EF"), std::string::npos);

    // guards of every module, in chain order
    TempModel two("KRM m\nVAR\nINIT\nTRUE\nPROC\np1 : m(); p2 : m();\n"
                  "MODULE m()\nVAR\nx : 0..1;\nTRANS\nx=0 : x:=1; x=1 : x:=0;\n");
    // With two instances the guards of p1 come before those of p2, following the module chain.
    r = apply(two.path, 0, 0, 4);
    EXPECT_NE(r.text.find("SPEC\nAG(((((1=0)|(p1.x=0 ))|(p1.x=1 ))|(p2.x=0 ))|(p2.x=1 ))\n\n"), std::string::npos)
        << r.text;
    // With no chain, only the (1=0) seed remains inside AG.
    EXPECT_EQ(buildDLFcond(nullptr), "AG(1=0)");
}

TEST(ModApplyDeath, FatalCases)
{
    // A clock in mode 4 leaves an empty TRANS, one item without ":".
    TempModel dlfclock("KRM m\nVAR\nt : clock;\nINIT\nTRUE\nPROC\np1 : m();\nMODULE m()\nVAR\n"
                       "x : 0..1;\nTRANS\nx=0 : x:=1;\n");
    // The INFO line is printed before the exit, so the expected pattern begins with it.
    EXPECT_FATAL(applyraw(dlfclock.path, 0, 0, 4), "^INFO:\tMAXD=30\n" + fatalre("getTXTuntilchar"));

    // The formal list "a b" has no comma between its words.
    TempModel wordlist("KRM m\nVAR\nINIT\nTRUE\nPROC\np1 : n(x);\nMODULE n(a b)\nVAR\ns : 0..1;\n");
    EXPECT_FATAL(applyraw(wordlist.path), "^\n" + fatalre("missing delimeter word-list"));

    // The process item "p1 m()" has no ":" between the instance name and the type.
    TempModel colon("KRM m\nVAR\nINIT\nTRUE\nPROC\np1 m();\nMODULE m()\nVAR\ns : 0..1;\n");
    EXPECT_FATAL(applyraw(colon.path), "^" + fatalre("missing : in process definition"));

    // The substituted text is printed before the tag.
    TempModel undeclared("KRM m\nVAR\nx : 0..1;\nINIT\nx=0\nPROC\np1 : m();\nSPEC\nAG(x=1 | y=2)\n"
                         "MODULE m()\nVAR\ns : 0..1;\nTRANS\ns=0 : s:=1;\n");
    // The declared x already appears as 1 in the printed text while y is left as it was, and the
    // message names y.
    EXPECT_FATAL(applyraw(undeclared.path), "^\nAG\\(1=1 \\| y=2\\)\n\nundeclared name: y\n" + fatalre("hasvar"));

    // A main x replaces the x inside p1.x first: the instance's name is left.
    TempModel shadow("KRM m\nVAR\nx : 0..1;\nINIT\nx=0\nPROC\np1 : m();\n"
                     "MODULE m()\nVAR\nx : 0..1;\nTRANS\nx=0 : x:=1;\n");
    EXPECT_FATAL(applyraw(shadow.path), "^\np1\\.1=0 : p1\\.1:=1;\nundeclared name: p1\\.1\n" + fatalre("hasvar"));
}

// ---- Identifier check -------------------------------------------------------------------

TEST(ModCheck, HasvarTable)
{
    // 0 when only keywords, numbers and operators remain; 1 as soon as a name is left, including
    // TRUEx and FALS, which only look like keywords, and the index i in 1[i]. The empty text gives
    // 0.
    const std::pair<const char *, int> cases[] = {
        {"AG EF TRUE", 0},  {"1=1 & (1<2) | !(FALSE)", 0}, {"A(1=1 U 1=0) R X G F E", 0},
        {"AG(1=1 | y=2)", 1}, {"TRUEx", 1},                {"FALS", 1},
        {"", 0},            {"1[i]", 1},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(hasvar(text), expected) << text;
}

// ---- Section parser -----------------------------------------------------------------------

TEST(ModSections, MainSectionParts)
{
    // Each part runs from its keyword to the next part keyword, surrounding whitespace included.
    module *m = getMOD("KRM m\nVAR x : boolean; INIT x=0 PROC p1:n(); TRANS x:=1;");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, "KRM");
    // The name keeps the blank after the KRM keyword.
    EXPECT_EQ(m->name, " m");
    // VAR text is split on ";" into trimmed declarations.
    EXPECT_EQ(m->vars, std::vector<std::string>{"x : boolean"});
    EXPECT_EQ(m->init, " x=0 ");
    EXPECT_EQ(m->proc, " p1:n(); ");
    EXPECT_EQ(m->trans, " x:=1;");
    // Parts absent from the text test false.
    EXPECT_FALSE(m->fairness);
    EXPECT_FALSE(m->inv);
    EXPECT_FALSE(m->spec);
    EXPECT_EQ(m->next, nullptr);
    freemodule(m);

    // every part, FAIRNESS INV SPEC after TRANS; blank VAR gives no declarations
    m = getMOD("KRM\nVAR \n INIT a PROC b TRANS c FAIRNESS d INV e SPEC f");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->vars.empty());
    EXPECT_EQ(m->fairness, " d ");
    EXPECT_EQ(m->inv, " e ");
    EXPECT_EQ(m->spec, " f");
    freemodule(m);
}

TEST(ModSections, NoChain)
{
    // Each of these texts gives no chain at all: no PROC part, a DEFINE inside the VAR text, a
    // first line that is not KRM, an empty text and a truncated keyword.
    const char *cases[] = {
        "KRM m\nVAR x : 0..1;\nINIT x=0\nTRANS x=0 : x:=1;\n",       // no PROC part
        "KRM m\nVAR x : 0..1;\nDEFINE N = 1\nINIT x=0\nPROC p1:n();", // DEFINE ends the VAR text
        "      \nKRM m\nVAR x : 0..1;\nINIT x=0\nPROC p1:n();",      // a blanked comment line first
        "",
        "KR",
    };
    for (const char *text : cases)
        EXPECT_EQ(getMOD(text), nullptr) << text;
}

TEST(ModSections, PartOutOfOrderIsLost)
{
    // Parts are read in a fixed order: PROC ends at INIT, the INIT after it is never read, and
    // SPEC after it is dropped.
    module *m = getMOD("KRM m\nVAR x : 0..1;\nPROC p1:n();\nINIT x=0\nSPEC AG x=0");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->init);
    EXPECT_EQ(m->proc, " p1:n();\n");
    EXPECT_FALSE(m->spec);  // text after the last part read is ignored
    freemodule(m);
}

TEST(ModSections, ModulesAndProcessSections)
{
    // Section keywords are matched as prefixes: PROCEDURE is taken as a PROC record with empty
    // name and text "EDURE f(v)...".
    module *m = getMOD("KRM m\nVAR\nINIT\nPROC p : n(a);\n"
                       "MODULE n(a, b[] )\nVAR y : 0..1;\nINIT y=0\nTRANS y=0 : y:=a;\nSPEC AG y=0\n"
                       "PROCEDURE f(v)\nVAR k : 0..1;\n"
                       "MODULE q VAR z : 0..1;\n"
                       "MODULE r()\n");
    ASSERT_NE(m, nullptr);
    // Records appear in text order after the main record.
    EXPECT_EQ(chainkinds(m), "KRM  m, MODULE n, PROC , MODULE q, MODULE r");
    const module *n = m->next;
    // Parameters are split on "," and trimmed, so "b[] " becomes "b[]".
    EXPECT_EQ(n->params, (std::vector<std::string>{"a", "b[]"}));
    EXPECT_EQ(n->vars, std::vector<std::string>{"y : 0..1"});
    EXPECT_EQ(n->init, " y=0\n");
    EXPECT_EQ(n->trans, " y=0 : y:=a;\n");
    EXPECT_EQ(n->spec, " AG y=0\n");
    EXPECT_EQ(n->next->text, "EDURE f(v)\nVAR k : 0..1;\n");
    // MODULE q without parentheses has no parameters, whereas r() gets one empty parameter.
    EXPECT_TRUE(n->next->next->params.empty());
    EXPECT_EQ(n->next->next->next->params, std::vector<std::string>{""});
    // searchmodule finds only MODULE records by name, so neither the PROCEDURE f nor the main
    // record m is found.
    EXPECT_EQ(searchmodule(m, "q"), n->next->next);
    EXPECT_EQ(searchmodule(m, "f"), nullptr);
    EXPECT_EQ(searchmodule(m, "m"), nullptr);  // the main record is no module
    freemodule(m);
}

TEST(ModSectionsDeath, ParserErrors)
{
    // The first case never closes its parameter list; the second has a last declaration with no
    // ";".
    EXPECT_FATAL(getMOD("KRM m\nVAR\nINIT\nPROC p : n();\nMODULE n(a, b\nVAR y : 0..1;"),
                 fatalre("getTXTuntilchar"));
    EXPECT_FATAL(getMOD("KRM m\nVAR x : 0..1; y : 0..1\nINIT\nPROC p : n();"), fatalre("getTXTuntilchar"));
    std::string many = "KRM m\nVAR\n";
    // 1025 declarations in one VAR part pass the count limit.
    for (int i = 0; i < 1025; i++)
        many += "x" + std::to_string(i) + " : 0..1;\n";
    EXPECT_FATAL(getMOD(many + "INIT\nPROC p : n();"), fatalre("declaration count"));
    std::string params = "KRM m\nVAR\nINIT\nPROC p : n();\nMODULE n(a0";
    // a0 to a1024 make 1025 parameters.
    for (int i = 1; i < 1025; i++)
        params += ",a" + std::to_string(i);
    EXPECT_FATAL(getMOD(params + ")"), fatalre("parameter count"));
    // A 1024-character name fails both as the main name and as a module name.
    EXPECT_FATAL(getMOD("KRM " + std::string(1024, 'n') + "\nVAR\nINIT\nPROC p : n();"), fatalre("name length"));
    EXPECT_FATAL(getMOD("KRM m\nVAR\nINIT\nPROC p : n();\nMODULE " + std::string(1024, 'n')),
                 fatalre("name length"));
}

// ---- Flat-model writer ---------------------------------------------------------------------

TEST(ModWriter, ExactFormat)
{
    // A hand-built chain, so the writer is tested apart from the parser.
    module *m = new module{};
    m->kind = "KRM";
    m->name = "x";
    m->vars = {"a : 0..1", "", "b : 0..1"};  // an erased declaration is not written
    m->init = "a=0";
    m->proc = "ignored";
    m->procs = {"p1:p1_m()"};
    m->spec = "AG a=0";
    module *n = new module{};
    m->next = n;
    n->kind = "MODULE";
    n->name = "p1_m";
    n->params = {"u", "v"};
    n->vars = {"", "c : 0..1"};  // written, empty ones included
    n->trans = "a=0 : a:=1;";
    n->fairness = "running";
    n->inv = "";
    // In the main record empty declarations are skipped while the module writes them as "\t;";
    // procs is written and the proc text is not; parts that test false are not written, but the
    // empty INV still gets its heading and a blank line; parameters are joined by "," and each
    // record ends with a blank line.
    EXPECT_EQ(writeMOD(m), "KRM x\nVAR\n\ta : 0..1;\n\tb : 0..1;\nINIT\na=0\nPROC\n\tp1:p1_m();\nSPEC\nAG a=0\n\n"
                           "MODULE p1_m(u,v)\nVAR\n\t;\n\tc : 0..1;\nTRANS\na=0 : a:=1;\nFAIRNESS\nrunning\n"
                           "INV\n\n\n");
    freemodule(m);
}

TEST(ModWriterDeath, FlatTextLimit)
{
    // "KRM " + name + "\nVAR\n" + "\n": 10 characters besides the name.
    auto flat = [](std::size_t length) {
        // With 10 characters besides the name, a name of length-10 characters makes the flat text
        // exactly length characters long.
        module m{};
        m.kind = "KRM";
        m.name = std::string(length - 10, 'n');
        return writeMOD(&m).size();
    };
    // MODFLATMAX-2 characters are still written, while MODFLATMAX-1 exits.
    EXPECT_EQ(flat(MODFLATMAX - 2), MODFLATMAX - 2);
    EXPECT_FATAL(flat(MODFLATMAX - 1), fatalre("(ff-ss+1)>=0x100000"));
}

// ---- Process flattening ----------------------------------------------------------------------

// getMOD and flattMOD on a model text.
module *flattened(const std::string &text)
{
    // When getMOD returns null the EXPECT records the failure, and nullptr comes back without
    // flattMOD running.
    module *m = getMOD(text);
    EXPECT_NE(m, nullptr);
    return m ? flattMOD(m) : nullptr;
}

TEST(ModFlatten, InstancesInOrder)
{
    // Item spacing varies on purpose ("p_x_2 : m (b) ", "p3:m" with no parentheses); the names
    // come out trimmed.
    module *m = flattened("KRM m\nVAR g : 0..1;\nINIT\nPROC p1:m(a); p_x_2 : m (b) ; q : none(); p3:m\n"
                          "MODULE m(flag) VAR s : 0..1; t[0..1] : 0..3; INIT s=0 TRANS s=0 & flag : s:=1 & t[flag]:=0;\n"
                          "MODULE other() VAR z : 0..1;");
    // Each item becomes "name:name_type()", the unknown type none included.
    EXPECT_EQ(m->procs, (std::vector<std::string>{"p1:p1_m()", "p_x_2:p_x_2_m()", "q:q_none()", "p3:p3_m()"}));
    // Module declarations move to the main VAR part, prefixed with the instance name, in instance
    // order.
    EXPECT_EQ(m->vars, (std::vector<std::string>{"g : 0..1", "p1.s : 0..1", "p1.t[0..1] : 0..3", "p_x_2.s : 0..1",
                                                  "p_x_2.t[0..1] : 0..3", "p3.s : 0..1", "p3.t[0..1] : 0..3"}));
    // no module for an unknown type; the definitions are gone
    EXPECT_EQ(chainkinds(m), "KRM  m, MODULE p1_m, MODULE p_x_2_m, MODULE p3_m");
    const module *p1 = m->next;
    EXPECT_TRUE(p1->params.empty());
    EXPECT_TRUE(p1->vars.empty());
    EXPECT_EQ(p1->init, " p1.s=0 ");
    // Locals get the instance prefix, including inside an index, and the formal flag is replaced
    // by the argument a.
    EXPECT_EQ(p1->trans, " p1.s=0 & a : p1.s:=1 & p1.t[a]:=0;\n");
    EXPECT_EQ(p1->next->trans, " p_x_2.s=0 & b : p_x_2.s:=1 & p_x_2.t[b]:=0;\n");
    // without arguments the formal stays
    EXPECT_EQ(p1->next->next->trans, " p3.s=0 & flag : p3.s:=1 & p3.t[flag]:=0;\n");
    freemodule(m);
}

TEST(ModFlatten, ArgumentsAndArrays)
{
    // f(b, c) is one argument because its comma is inside parentheses; buf goes in for the array
    // formal a[].
    module *m = flattened("KRM m\nVAR\nINIT\nPROC p : q(buf, f(b, c), s);\n"
                          "MODULE q(a[], x, y) VAR s : 0..1; TRANS a[s]=x : a[0]:=y & s:=1; ");
    // Arrays by name; the argument s is the main s, not the prefixed local.
    EXPECT_EQ(m->next->trans, " buf[p.s]=f(b, c) : buf[0]:=s & p.s:=1; ");
    freemodule(m);

    // "()" on a definition without parameters; the surplus empty argument is harmless
    m = flattened("KRM m\nVAR\nINIT\nPROC p : q();\nMODULE q VAR s : 0..1; TRANS s=0 : s:=1;");
    EXPECT_EQ(m->next->trans, " p.s=0 : p.s:=1;");
    freemodule(m);
}

TEST(ModFlattenDeath, ItemErrors)
{
    const std::string defs = "\nMODULE m(a) VAR s : 0..1; TRANS s=0 : s:=a;";
    // Items without ":", with an unclosed argument list, or with more arguments than m has
    // parameters each exit.
    EXPECT_FATAL(flattened("KRM m\nVAR\nINIT\nPROC p1 m(x);" + defs), fatalre("missing : in process definition"));
    EXPECT_FATAL(flattened("KRM m\nVAR\nINIT\nPROC p1;" + defs), fatalre("missing : in process definition"));
    EXPECT_FATAL(flattened("KRM m\nVAR\nINIT\nPROC p1 : m(x;" + defs), fatalre("getTXTuntilchar"));
    EXPECT_FATAL(flattened("KRM m\nVAR\nINIT\nPROC p1 : m(x, y);" + defs),
                 fatalre("too many arguments in process definition"));
    // The instance and type names, 600 and 423 characters, together pass the name length limit.
    EXPECT_FATAL(flattened("KRM m\nVAR\nINIT\nPROC " + std::string(600, 'p') + " : " + std::string(423, 'm') + "();" +
                           defs),
                 fatalre("name length"));
    std::string items = "KRM m\nVAR\nINIT\nPROC ";
    for (int i = 0; i < 1025; i++)
        items += "p" + std::to_string(i) + " : m(x);";
    // 1025 process items pass the process count.
    EXPECT_FATAL(flattened(items + defs), fatalre("process count"));
    // 513 declarations copied into two instances give 1026 in the main VAR part, over the count
    // limit the parser showed at 1025.
    std::string decls = "KRM m\nVAR\nINIT\nPROC p : m(x); q : m(x);\nMODULE m(a) VAR ";
    for (int i = 0; i < 513; i++)
        decls += "s" + std::to_string(i) + " : 0..1;";
    EXPECT_FATAL(flattened(decls), fatalre("declaration count"));
}

// ---- Clocks ----------------------------------------------------------------------------------

TEST(ModClock, LocalClockNames)
{
    struct Case {
        const char *decl;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"c : 0..31", {"c"}},
        {"c[2..4] : 0..31", {"c[2]", "c[3]", "c[4]"}},
        {"p1.c[0..1] : 0..31", {"p1.c[0]", "p1.c[1]"}},
        {"c[3..2] : 0..31", {}},
    };
    for (const Case &c : cases) {
        // The table starts with "a" so the test shows names are appended after existing entries.
        std::vector<std::string> table{"a"};
        // The return value is the number of names added; a range c[2..4] expands to three indexed
        // names, and the reversed range 3..2 adds none.
        EXPECT_EQ(getLCLOCKnames(c.decl, table), static_cast<int>(c.names.size())) << c.decl;
        EXPECT_EQ(std::vector<std::string>(table.begin() + 1, table.end()), c.names) << c.decl;
    }
}

TEST(ModClockDeath, LocalClockErrors)
{
    std::vector<std::string> table;
    // A single index, an empty index, an unfinished range and an index too large for a number each
    // exit.
    EXPECT_FATAL(getLCLOCKnames("c[3] : 0..31", table), fatalre("getLCLOCK"));
    EXPECT_FATAL(getLCLOCKnames("c[] : 0..31", table), fatalre("getLCLOCK"));
    EXPECT_FATAL(getLCLOCKnames("c[1.. : 0..31", table), fatalre("getLCLOCK"));
    EXPECT_FATAL(getLCLOCKnames("c[0..99999999999] : 0..31", table), fatalre("getLCLOCK"));
    // 0..1024 asks for 1025 entries, more than the table takes.
    EXPECT_FATAL(getLCLOCKnames("c[0..1024] : 0..31", table), fatalre("lclock table"));
    // A 301-character clock name passes the length limit.
    EXPECT_FATAL(getLCLOCKnames(std::string(301, 'c') + " : 0..31", table), fatalre("clock name length"));
}

TEST(ModClock, Conditions)
{
    module *m = flattened("KRM m\nVAR t : clock;\nINIT\nPROC p1 : w(); p2 : w();\n"
                          "MODULE w() VAR s : 0..2; TRANS (state=0) & s=0 : s:=1; s=1 : s:=2;\n"
                          "INV s=1 : t<=3; s=2 : t<=5; s=0 : s<2;");
    // Only INV items that mention t are used, with t replaced by t+1; each becomes
    // !(guard)|(bound), and the conjunction nests from the last module's last item inward down to
    // (1=1), so "s=0 : s<2" is left out.
    EXPECT_EQ(addINVcond(m, "t", "t+1"),
              "(!(p2.s=2 )|( t+1<=5))&((!(p2.s=1 )|( t+1<=3))&((!(p1.s=2 )|( t+1<=5))&((!(p1.s=1 )|( t+1<=3))&(1=1))))");
    // A clock name that no INV item mentions leaves only the (1=1) seed.
    EXPECT_EQ(addINVcond(m, "u", "u+1"), "1=1");
    EXPECT_EQ(buildDLFnaidlecond(m), "!(((1=1)&(state=0))&(state=0))");
    // A disjunction of c!=0 for each name, seeded with (1=0), which is all that remains for an
    // empty list.
    EXPECT_EQ(buildLCLOCKcond({"c"}), "((1=0))|(c!=0)");
    EXPECT_EQ(buildLCLOCKcond({}), "(1=0)");
    // addINVdone clears the INV part of every record in the chain.
    addINVdone(m);
    for (const module *r = m; r; r = r->next)
        EXPECT_FALSE(r->inv);
    // The name p1.s is replaced by 9 in TRANS; p2.s does not match, so p2's items keep their
    // names.
    addCLOCKdone(m, "p1.s", 9);
    EXPECT_EQ(m->next->trans, " (state=0) & 9=0 : 9:=1; 9=1 : 9:=2;\n");
    EXPECT_EQ(m->next->next->trans, " (state=0) & p2.s=0 : p2.s:=1; p2.s=1 : p2.s:=2;\n");
    freemodule(m);
}

TEST(ModClock, ModesOnOneModel)
{
    // Two clocks t and v; a name that holds "clock" is no clock.
    const std::string text = "KRM m\nVAR t : clock; myclock : boolean; v : clock;\nINIT\nPROC p1 : w(); p2 : w();\n"
                             "MODULE w() VAR s : 0..1; TRANS s=0 & t<3 & v=0 & myclock=0 : s:=1;";
    struct Case {
        int32_t mode;
        const char *out;
        std::vector<std::string> vars;
        const char *init, *tick, *trans;
    };
    const char *kept = " p1.s=0 & t<3 & v=0 & myclock=0 : p1.s:=1;";
    // Each clock prints one INFO line: MAXT=7 in mode 1, MAXD=6 (one below the maximum 7) in the
    // other modes; modes 1 to 3 declare each clock as 0..7 and start it at 0 in mode 1 and at 1 in
    // modes 2 and 3.
    const Case cases[] = {
        {1, "INFO:\tMAXT=7\nINFO:\tMAXT=7\n", {"t : 0..7", "myclock : boolean", "v : 0..7"}, "t=0;", "1=1:t=t+1;\n", kept},
        {2, "INFO:\tMAXD=6\nINFO:\tMAXD=6\n", {"t : 0..7", "myclock : boolean", "v : 0..7"}, "t=1;",
         "(1=1)&(!(1=1)):t=t+1;\n", kept},
        {3, "INFO:\tMAXD=6\nINFO:\tMAXD=6\n", {"t : 0..7", "myclock : boolean", "v : 0..7"}, "t=1;",
         "(1=1)&((1=0)):t=t+1;\n", kept},
        // mode 4: every clock erased, every clock name (not only the last) replaced
        {4, "INFO:\tMAXD=6\nINFO:\tMAXD=6\n", {"", "myclock : boolean", ""}, "", "",
         " p1.s=0 & 7<3 & 7=0 & myclock=0 : p1.s:=1;"},
    };
    for (const Case &c : cases) {
        // A fresh chain per mode, since clockMOD changes the chain it is given.
        module *m = flattened(text);
        EXPECT_EQ(filetest::printed([&] { clockMOD(m, modopts{c.mode, 7, 0}); }), c.out) << c.mode;
        EXPECT_EQ(m->vars, (std::vector<std::string>{c.vars[0], c.vars[1], c.vars[2], "p1.s : 0..1", "p2.s : 0..1"}))
            << c.mode;
        // Each clock adds a process item and a module after the two instances, numbered 3 and 4.
        EXPECT_EQ(m->procs, (std::vector<std::string>{"p1:p1_w()", "p2:p2_w()", "_process_3:_mprocess_3()",
                                                       "_process_4:_mprocess_4()"}));
        EXPECT_EQ(chainkinds(m), "KRM  m, MODULE p1_w, MODULE p2_w, MODULE _mprocess_3, MODULE _mprocess_4");
        // The first clock module, the one for t.
        const module *clock = m->next->next->next;
        EXPECT_EQ(clock->init, c.init) << c.mode;
        EXPECT_EQ(clock->trans, c.tick) << c.mode;
        EXPECT_EQ(m->next->trans, c.trans) << c.mode;
        freemodule(m);
    }
}

// A model without clocks prints nothing and gets no clock module, yet its INV part is still
// cleared.
TEST(ModClock, NoClockStillDropsInv)
{
    module *m = flattened("KRM m\nVAR\nINIT\nPROC p1 : w();\nMODULE w() VAR s : 0..1; TRANS s=0 : s:=1; INV s=1 : s<2;");
    EXPECT_EQ(filetest::printed([&] { clockMOD(m, modopts{4, 31, 0}); }), "");
    EXPECT_EQ(m->vars, std::vector<std::string>{"p1.s : 0..1"});
    EXPECT_EQ(chainkinds(m), "KRM  m, MODULE p1_w");
    EXPECT_FALSE(m->next->inv);
    freemodule(m);
}

TEST(ModClockDeath, ClockErrors)
{
    // An INV item without ":" in mode 1 exits.
    EXPECT_FATAL(clockMOD(flattened("KRM m\nVAR t : clock;\nINIT\nPROC p1 : w();\n"
                                    "MODULE w() VAR s : 0..1; TRANS s=0 : s:=1; INV t<3;"),
                          modopts{1, 7, 0}),
                 fatalre("INV"));
    // Mode 2 reads TRANS items up to ":", and here that character never comes.
    EXPECT_FATAL(clockMOD(flattened("KRM m\nVAR t : clock;\nINIT\nPROC p1 : w();\n"
                                    "MODULE w() VAR s : 0..1; TRANS s=0 ; s:=1;"),
                          modopts{2, 7, 0}),
                 fatalre("getTXTuntilchar"));
    // 7 is not a clock mode.
    EXPECT_FATAL(clockMOD(flattened("KRM m\nVAR t : clock;\nINIT\nPROC p1 : w();\nMODULE w() VAR s : 0..1;"),
                          modopts{7, 7, 0}),
                 fatalre("clock mode"));
    // c[0..12] declares 13 local clocks, one past the 12 allowed.
    std::string lots = "KRM m\nVAR t : clock; c[0..12] : lclock;\nINIT\nPROC p1 : w();\nMODULE w() VAR s : 0..1;";
    EXPECT_FATAL(clockMOD(flattened(lots), modopts{4, 7, 0}), fatalre("more than 12 local clocks"));
}

}  // namespace

// Fields of a record declared in the main section count as declared in a
// process model: the preprocessing turns r.a into r_a after this check.
TEST(ModCheck, RecordFieldsAreDeclared)
{
    // r.a, r.b and q[1].s are accepted because their fields are declared, in a plain record and in
    // a record array.
    TempModel ok("KRM m\nVAR\nr : record { a : 0..1; b : 0..7 };\nq[0..1] : record { s : 0..1 };\n"
                 "INIT\nr.a=0\nPROC\np1 : m(r.b);\nSPEC\nAG(r.a=0 | q[1].s=1)\n"
                 "MODULE m(v)\nTRANS\nv<7 : v:=v+1;\n");
    Applied r = apply(ok.path);
    EXPECT_NE(r.text.find("AG(r.a=0 | q[1].s=1)"), std::string::npos) << r.text;
}

TEST(ModCheckDeath, UndeclaredRecordField)
{
    TempModel bad("KRM m\nVAR\nr : record { a : 0..1 };\nINIT\nr.a=0\nPROC\np1 : m();\n"
                  "SPEC\nAG(r.c=0)\nMODULE m()\nVAR\ns : 0..1;\nTRANS\ns=0 : s:=1;\n");
    // As with plain names, r is replaced first, so the message names 1.c.
    EXPECT_FATAL(applyraw(bad.path), "^\nAG\\(1\\.c=0\\)\n\nundeclared name: 1\\.c\n" + fatalre("hasvar"));
}

// ---- TRANS parts ---------------------------------------------------------------------------

TEST(ModCheck, TransitionItemsOfModules)
{
    // Each a MODULE TRANS part that passes: nested guards, a quoted ':' in
    // the guard, an empty item, "goto" going on with the item before it.
    const char *good[] = {"x=0 : x:=1; x=1 : x:=0;", "x=0 : x=1 : x:=0;", "c = ':' : c := 0;",
                          "x=0 : x:=1;; x=1 : x:=0;", "x=0 : x:=1; goto x:=0;", "", "  "};
    // Each text passes only if MODchecktransitions returns instead of exiting.
    for (const char *trans : good) {
        module *m = getMOD(std::string("KRM m\nVAR\nINIT\nPROC p : n();\nMODULE n()\nTRANS\n") + trans + "\n");
        MODchecktransitions(m);
        freemodule(m);
    }
}

TEST(ModCheckDeath, TransitionWithoutGuardAndAction)
{
    const struct {
        const char *trans, *shown;
    } bad[] = {
        {"x = 0 : x := 1;\n  x = 1  x := 0;", "x=1x:=0"},  // the ":" lost
        {"x := 1;", "x:=1"},                              // no guard
        {"x = 0;", "x=0"},                                // no action
        {"c := ':';", "c:=':'"},                          // a quoted ':' is none
    };
    // The message shows the item with its whitespace removed.
    for (const auto &b : bad) {
        module *m = getMOD(std::string("KRM m\nVAR\nINIT\nPROC p : n();\nMODULE n()\nTRANS\n") + b.trans + "\n");
        EXPECT_FATAL(MODchecktransitions(m),
                     "^transition without guard and action in MODULE n: " + std::string(b.shown) + "\n" +
                         fatalre("Syntax"))
            << b.trans;
        freemodule(m);
    }
}

TEST(ModCheckDeath, SecondTransPart)
{
    // One TRANS part per section; a word that merely holds TRANS is none.
    MODcheckTRANSparts("KRM m\nVAR\nINIT\nTRANS\nx=0 : x:=1;\nSPEC\nAG x=0\nPROCEDURE f(v)\nTRANS\nv=0 : RETURN;\n"
                       "MODULE n()\nTRANS\nTRANSx=0 : TRANSx:=1;\nSPEC\nAG myTRANS=0\n");
    const struct {
        const char *text, *err;
    } bad[] = {
        {"KRM m\nVAR\nINIT\nTRANS\nx=0 : x:=1;\nTRANS\nx=1 : x:=0;\nSPEC\nAG x=0",
         "second TRANS section in the main section: x=1:x:=0;"},
        {"KRM m\nPROC p : n();\nMODULE n()\nTRANS\nx=0 : x:=1;\nSPEC\nAG x=0\nTRANS\nx=1 : x:=0;\n",
         "second TRANS section in MODULE n: x=1:x:=0;"},
        {"KRM m\nTRANS\nx=0 : f(x);\nPROCEDURE f(v)\nTRANS\nv=0 : RETURN;\nTRANS\nv=1 : v:=0;\nASSUMPTION v=0",
         "second TRANS section in PROCEDURE f: v=1:v:=0;ASSUMPTIONv=0"},
    };
    // The message shows the text after the second TRANS without whitespace: SPEC ends it, while
    // ASSUMPTION does not.
    for (const auto &b : bad)
        EXPECT_FATAL(MODcheckTRANSparts(b.text), "^" + std::string(b.err) + "\n" + fatalre("Syntax")) << b.text;
}

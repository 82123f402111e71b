// "-c": a KRC program is translated into a model, listing and log, its
// assertions ("-sp") and function specifications ("-fsp") go into the model,
// and the run goes on with the model; missing and clashing files stop the
// run before anything is written.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

// A counting loop on six lines; line 4 is the loop body.
const std::string W = "int main()\n"
                      "{ int x=0;\n"
                      "  while (x < 3) {\n"
                      "    x=x+1;\n"
                      "  }\n"
                      "}\n";

const std::vector<std::string> D6 = {"-d", "-d", "-d", "-d", "-d", "-d"};

std::vector<std::string> debug6(std::vector<std::string> args)
{
    args.insert(args.begin(), D6.begin(), D6.end());
    return args;
}

} // namespace

TEST(C2k, TranslatesModelListingAndLog)
{
    RunResult r = runTamel(RunSpec{debug6({"-c", "w.c", "x"}), {{"w.c", W}}, {}, ""});
    EXPECT_EQ(r.out, VERSION);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.file("w.krm"), testData("golden/c2k/w.krm"));
    EXPECT_EQ(r.file("w.krc"), testData("golden/c2k/w.krc"));
    EXPECT_EQ(r.file("c2k.log"), "");
    EXPECT_EQ(r.files(), (std::vector<std::string>{"c2k.log", "logqeb.tmp", "logtmp.tmp", "w.c", "w.krc", "w.krm"}));

    // Only the file name's extension is cut: a program without one in a
    // dotted directory gets its outputs beside it.
    RunResult dir = runTamel(RunSpec{debug6({"-c", "dir.v2/prog"}), {{"dir.v2/prog", W}}, {}, ""});
    EXPECT_EQ(dir.file("dir.v2/prog.krm"), testData("golden/c2k/w.krm"));
    EXPECT_TRUE(dir.exists("dir.v2/prog.krc"));
    EXPECT_FALSE(dir.exists("dir.krm"));
}

TEST(C2k, IgnoredStatementsAndSyntaxErrors)
{
    RunResult loop = runTamel(RunSpec{debug6({"-c", "f.c", "x"}), {{"f.c", "int main() { int i; for (i=0; i<2; i++) { } }"}}, {}, ""});
    EXPECT_EQ(loop.file("c2k.log"), "IGNORED: for\n");

    RunResult bad = runTamel(RunSpec{{"-c", "b.c", "x"}, {{"b.c", "int main { x(); }\n"}}, {}, ""});
    EXPECT_EQ(bad.out, VERSION + "UNKNOWN 3 { x(); }\n");
    EXPECT_EQ(bad.status, 0);
    EXPECT_FALSE(bad.exists("b.krm"));
}

TEST(C2k, AssertionThatHolds)
{
    RunResult holds = runTamel(RunSpec{{"-c", "w.c", "-sp", "w.sp", "x"}, {{"w.c", W}, {"w.sp", "4: x <= 3\n"}}, {}, ""});
    EXPECT_NE(holds.out.find("FILE:       w.krm\n"), std::string::npos) << holds.out;
    EXPECT_NE(holds.out.find("PROPERTY:   A G (! (pc = 1 )| (x { 3 ))\n"), std::string::npos) << holds.out;
    EXPECT_EQ(lastline(holds.out), "CONCLUSION: TRUE");
    EXPECT_EQ(holds.status, 1);
    EXPECT_NE(holds.file("w.krm").find("SPEC\n\tAG(!(pc=1)|(x<=3));\n"), std::string::npos);
    // the listing replaces the copy with the inserted assertion
    EXPECT_EQ(holds.file("w.krc"), testData("golden/c2k/w.krc"));
    EXPECT_FALSE(holds.exists("w.cex"));
}

TEST(C2k, FailingAssertionWritesCounterexample)
{
    RunResult fails = runTamel(RunSpec{{"-c", "w.c", "-sp", "w.sp", "x"}, {{"w.c", W}, {"w.sp", "4: x < 2"}}, {}, ""});
    EXPECT_NE(fails.out.find("The property is false, preparing w.cex ...\n"), std::string::npos) << fails.out;
    EXPECT_EQ(lastline(fails.out), "CONCLUSION: FALSE");
    EXPECT_EQ(fails.status, 255);
    EXPECT_TRUE(fails.exists("w.cex"));

    // The same program and assertion decided by bounded checking: the
    // counterexample file then holds the solver's path.
    RunResult bounded = runTamel(RunSpec{{"-SAT", "-c", "w.c", "-sp", "w.sp", "x"}, {{"w.c", W}, {"w.sp", "4: x < 2"}}, {}, ""});
    EXPECT_EQ(lastline(bounded.out), "CONCLUSION: FALSE") << bounded.out;
    EXPECT_EQ(bounded.status, 255);
    EXPECT_NE(bounded.file("w.cex").find("STATE 1-0"), std::string::npos) << bounded.file("w.cex");
}

TEST(C2k, FunctionSpecifications)
{
    RunResult r = runTamel(RunSpec{debug6({"-c", "f.c", "-fsp", "f.fsp", "x"}),
                                   {{"f.c", "int main() { int y; y=f(1); }\nint f(int a) { return a+1; }\n"},
                                    {"f.fsp", "FUNCTION r= f(x) ASSUMPTION x>0; GUARANTEE r==x+1;\n"}},
                                   {},
                                   ""});
    const std::string model = r.file("f.krm");
    EXPECT_NE(model.find("\tpc=0:\tf(1,y)&(pc):=(1);\n"), std::string::npos) << model;
    const std::string tail = "\tpc=1:\t(pc):=(1)&RETURN;\n"
                             "ASSUMPTION\n\tpar_a:int;\n\treturn_val:int;\n\tpar_a>0;\n"
                             "GUARANTEE\n\tpar_a=P(par_a);\n\treturn_val =par_a+1;\n";
    ASSERT_GE(model.size(), tail.size());
    EXPECT_EQ(model.substr(model.size() - tail.size()), tail) << model;
}

TEST(C2k, MissingOrClashingFilesStopBeforeWriting)
{
    struct {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;
    } cases[] = {
        {{"-c", "no.c", "x"}, {}, "ERROR:      no.c not found\n"},
        {{"-c", "w.c", "-sp", "no.sp", "x"}, {{"w.c", W}}, "ERROR:      no.sp not found\n"},
        {{"-c", "w.c", "-fsp", "no.fsp", "x"}, {{"w.c", W}}, "ERROR:      no.fsp not found\n"},
        // the listing would overwrite a program named .krc
        {{"-c", "w.krc", "-sp", "w.sp", "x"},
         {{"w.krc", W}, {"w.sp", "4: x < 2\n"}},
         "ERROR:      w.krc: the listing of a KRC program is written to its name with .krc, so programs are "
         "written as .c files\n"},
        // the model would overwrite an input
        {{"-c", "w.c", "-fsp", "w.krm", "x"}, {{"w.c", W}, {"w.krm", "keep"}},
         "ERROR:      w.krm would be overwritten by the translation (w.krm)\n"},
    };
    for (auto &c : cases) {
        RunResult r = runTamel(RunSpec{c.args, c.files, {}, ""});
        EXPECT_EQ(r.out, VERSION + c.message) << c.args[1];
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> left = {"logqeb.tmp", "logtmp.tmp"};
        for (auto &[name, text] : c.files) {
            left.push_back(name);
            EXPECT_EQ(r.file(name), text) << name;
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(r.files(), left);
    }
}

TEST(C2k, EmptyFiles)
{
    RunResult r = runTamel(RunSpec{{"-c", "e.c", "-sp", "e.sp", "-fsp", "e.fsp", "x"}, {{"e.c", ""}, {"e.sp", ""}, {"e.fsp", ""}}, {}, ""});
    EXPECT_EQ(r.out.rfind(VERSION + "FILE:       e.krm\n", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.file("e.krm"), "");
    EXPECT_EQ(r.file("e.krc"), "");
    EXPECT_EQ(r.file("c2k.log"), "");
}

TEST(C2k, ExampleProgramHolds)
{
    RunResult r = runTamel(RunSpec{{"-c", "sum.c", "-sp", "sum.sp", "sum.krm"},
                                   {{"sum.c", testData("../../examples/sum.c")}, {"sum.sp", testData("../../examples/sum.sp")}},
                                   {},
                                   ""});
    EXPECT_NE(r.out.find("PROPERTY:   A G ((! (pc = 1 )| ((i < 5 )& ((s + i ){ 10 )))& (! (pc = 2 )| (s } i )))\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(lastline(r.out), "CONCLUSION: TRUE");
    EXPECT_EQ(r.status, 1);
}

namespace {

// A KRC fixture program, with its assertion file (and function
// specifications), run with "-c".
RunResult krc(const std::string &program, const std::string &sp, const std::string &fsp = "")
{
    std::vector<std::pair<std::string, std::string>> files = {{program + ".c", testData("models/krc/" + program + ".c")}};
    std::vector<std::string> args = {"-c", program + ".c"};
    if (!sp.empty()) {
        files.push_back({sp, testData("models/krc/" + sp)});
        args.insert(args.end(), {"-sp", sp});
    }
    if (!fsp.empty()) {
        files.push_back({fsp, testData("models/krc/" + fsp)});
        args.insert(args.end(), {"-fsp", fsp});
    }
    args.push_back("x");
    return runTamel(RunSpec{args, files, {}, ""});
}

} // namespace

TEST(C2k, AssertionsAreCheckedWhereTheyStand)
{
    // Before the statement that is the whole then-branch (never run): the
    // branch keeps its statement, and the assertion is checked there.
    RunResult br2 = krc("br2", "br2.sp");
    EXPECT_NE(br2.out.find("PROPERTY:   A G (! (pc = 2 )| (y = 7 ))\n"), std::string::npos) << br2.out;
    EXPECT_EQ(lastline(br2.out), "CONCLUSION: TRUE");
    EXPECT_EQ(br2.status, 1);
    const std::string model = br2.file("br2.krm");
    EXPECT_NE(model.find("\tpc=1&((x < 3)):\t(pc):=(2);\n\tpc=2:\t(pc,y):=(3,1);\n\tpc=1&!((x < 3)):\t(pc):=(3);\n"),
              std::string::npos)
        << model;
    // Inside a while body, where x is 5.
    RunResult loop = krc("whilebody", "whilebody.sp");
    EXPECT_EQ(lastline(loop.out), "CONCLUSION: TRUE") << loop.out;
    EXPECT_EQ(loop.status, 1);
}

TEST(C2k, AssertionsTheModelCannotCheckAreNamed)
{
    struct {
        const char *program, *sp, *lines;
    } cases[] = {
        // a for is not translated: its body is never reached in the model
        {"forbody", "forbody.sp",
         "INFO:       assertion forbody.c:6 not checked: it stands inside a for statement, which is not translated\n"},
        // main's properties speak of main's counter only
        {"calls", "calls.sp",
         "INFO:       assertion calls.c:12 not checked: it stands in function f, and only the assertions of main are "
         "checked\n"},
        {"calls", "callslocal.sp",
         "INFO:       assertion calls.c:12 not checked: it stands in function f, and only the assertions of main are "
         "checked\n"
         "INFO:       assertion calls.c:7 not checked: it names t, which is not a variable of main\n"},
    };
    for (auto &c : cases) {
        RunResult r = krc(c.program, c.sp);
        EXPECT_EQ(r.out, VERSION + c.lines + "CONCLUSION: UNKNOWN\n") << c.sp;
        EXPECT_EQ(r.err, "") << c.sp;
        EXPECT_EQ(r.status, 0);
        // the model and listing are written all the same
        EXPECT_TRUE(r.exists(std::string(c.program) + ".krm"));
        EXPECT_TRUE(r.exists(std::string(c.program) + ".krc"));
    }
    // An entry for a line the program does not have.
    RunResult none = runTamel(RunSpec{{"-c", "w.c", "-sp", "w.sp", "x"}, {{"w.c", W}, {"w.sp", "40: x < 9\n"}}, {}, ""});
    EXPECT_EQ(none.out, VERSION + "INFO:       assertion w.c:40 not checked: the program has no line 40\n"
                                  "CONCLUSION: UNKNOWN\n");
}

TEST(C2k, AViolatedAssumptionInAnIntProgram)
{
    RunResult r = krc("assume", "assume.sp", "assume.fsp");
    EXPECT_NE(r.out.find("INFO:       int=i2\n"), std::string::npos) << r.out;
    const std::string tail = "----------  \nINFO:       ASSUMPTION violation\nCONCLUSION: UNKNOWN\n";
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(C2k, RecursiveFunctionsAreRefused)
{
    for (const char *program : {"recursive", "mutual"}) {
        RunResult r = krc(program, "");
        EXPECT_EQ(r.out, VERSION + "ERROR:      recursive function: f\n") << program;
        EXPECT_EQ(r.err, "c2k error\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.exists(std::string(program) + ".krm"));
    }
}

TEST(C2k, SpecificationFileSyntaxErrorEndsItsLine)
{
    RunResult r = runTamel(RunSpec{{"-c", "w.c", "-fsp", "w.fsp", "x"},
                                   {{"w.c", W}, {"w.fsp", "FUNCTION r f(x) ASSUMPTION x>0;\n"}},
                                   {},
                                   ""});
    EXPECT_EQ(r.out, VERSION + "UNKNOWN 7 (x) ASSUMPTION x>0;\n");
    EXPECT_EQ(r.status, 0);
}

namespace {

// The model computes what the C program computes: chains of operators of
// one level are grouped from the left, a number used as a condition is
// compared with 0, a value the model cannot hold (below 0, read from the
// input) ends the run undecided with the line that computes it, and a
// construct the model cannot compute stops the translation with its line.
struct Meaning {
    const char *program;
    const char *last;  // the last line of standard output
    int status;
    const char *below; // the line naming a place the model cannot represent, after "INFO:       ", or ""
};

const Meaning MEANINGS[] = {
    {"chain", "CONCLUSION: TRUE", 1, ""},       // b=b-3-1 is 6, not 8
    {"div", "CONCLUSION: TRUE", 1, ""},         // c/2/2 with c = 8 is 2
    {"mulmod", "CONCLUSION: TRUE", 1, ""},      // c*1%3 with c = 4 is 1
    {"zero", "CONCLUSION: TRUE", 1, ""},        // 0-0+4 is 4
    {"loop", "CONCLUSION: FALSE", 255, ""},     // 1+3-4 is 0: the loop is entered
    {"hang", "CONCLUSION: TRUE", 1, ""},        // c/1/2 divides by 2, not by 0
    {"barecond", "CONCLUSION: TRUE", 1, ""},    // if (x) is if (x != 0)
    {"notcond", "CONCLUSION: TRUE", 1, ""},     // while (x && ...), if (!x), a[k-2]
    {"procfine", "CONCLUSION: TRUE", 1, ""},    // a function that stays at 0 or above
    {"fnfirst", "CONCLUSION: TRUE", 1, ""},     // a function defined before main
    {"neg", "CONCLUSION: UNKNOWN", 0, "neg.c:4: a value below 0 (x-y)"},
    {"getcalone", "CONCLUSION: UNKNOWN", 0, "getcalone.c:4: a value below 0 (getc(stdin))"},
    {"initneg", "CONCLUSION: UNKNOWN", 0, "initneg.c:3: a value below 0 (2-3)"},
    {"procbelow", "CONCLUSION: UNKNOWN", 0, "procbelow.c:14: a value below 0 (v-4)"},
    // C keeps 200 in a char as -56
    {"charwrap", "CONCLUSION: UNKNOWN", 0, "charwrap.c:4: a value outside the range of char (c=100+100)"},
    // a char parameter: C passes 200 as -56
    {"charparam", "CONCLUSION: UNKNOWN", 0, "charparam.c:4: a value outside the range of char (v=k+200)"},
    // a call's value above 127 would block the step that assigns it
    {"charcall", "ERROR:      charcall.c:4: a char assigned the value of a call (c=f(k)) is not translated", 0, ""},
    {"getc", "ERROR:      getc.c:4: getc inside an expression (getc(stdin)/128) is not translated", 0, ""},
    {"callexpr", "ERROR:      callexpr.c:4: the call f(y) inside an expression is not translated", 0, ""},
    {"callexpr2", "ERROR:      callexpr2.c:4: the call f(y) inside an expression is not translated", 0, ""},
    {"pluseq", "ERROR:      pluseq.c:4: the compound assignment x+=2 is not translated", 0, ""},
    // C takes a step the model cannot take, or computes a value it cannot
    // hold: the first such place the model reaches, or C's verdict
    {"oobwrite", "CONCLUSION: UNKNOWN", 0, "oobwrite.c:4: an index out of the bounds of a (a[i], i=3)"},
    {"oobfun", "CONCLUSION: UNKNOWN", 0, "oobfun.c:10: an index out of the bounds of t (t[k])"},
    {"divzero", "CONCLUSION: UNKNOWN", 0, "divzero.c:4: a division by zero (a/b)"},
    // not line 4, where && keeps C from dividing
    {"modzero", "CONCLUSION: UNKNOWN", 0, "modzero.c:5: a division by zero (x%b)"},
    // C keeps the char function's 200 as -56
    {"charret", "CONCLUSION: UNKNOWN", 0, "charret.c:9: a value outside the range of char (return 200)"},
    // the model starts with the initial values and passes the arguments
    {"arrinit", "CONCLUSION: FALSE", 255, ""},
    {"arrinitfn", "CONCLUSION: FALSE", 255, ""},
    {"callarg", "CONCLUSION: FALSE", 255, ""},
};

class C2kMeaning : public ::testing::TestWithParam<Meaning> {};

} // namespace

TEST_P(C2kMeaning, VerdictOfTheProgramOrTheLineThatIsNotTranslated)
{
    const Meaning &c = GetParam();
    std::string p = c.program;
    RunResult r = runTamel(RunSpec{{"-c", p + ".c", "-sp", p + ".sp", p + ".krm"},
                                   {{p + ".c", testData("models/krc/meaning/" + p + ".c")},
                                    {p + ".sp", testData("models/krc/meaning/" + p + ".sp")}},
                                   {},
                                   ""});
    EXPECT_EQ(lastline(r.out), c.last) << r.out << r.err;
    EXPECT_EQ(r.status, c.status);
    bool error = std::string(c.last).rfind("ERROR", 0) == 0;
    EXPECT_EQ(r.err, error ? "c2k error\n" : "");
    EXPECT_EQ(r.exists(p + ".krm"), !error);
    EXPECT_EQ(r.exists(p + ".cex"), c.status == 255);
    if (*c.below) {
        EXPECT_NE(r.out.find("\nINFO:       " + std::string(c.below) +
                             ", which the model cannot represent; no verdict\nCONCLUSION: UNKNOWN\n"),
                  std::string::npos)
            << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, C2kMeaning, ::testing::ValuesIn(MEANINGS),
                         [](const ::testing::TestParamInfo<Meaning> &i) { return std::string(i.param.program); });

// Expressions that C and the model read alike keep their text; the others
// are written with C's grouping, and the model stops where a value would go
// below 0 (a function ends and sets the flag main declares).
TEST(C2k, ModelTextOfRegroupedExpressionsAndPlacesBelowZero)
{
    RunResult chain = runTamel(RunSpec{debug6({"-c", "chain.c", "x"}),
                                       {{"chain.c", testData("models/krc/meaning/chain.c")}}, {}, ""});
    EXPECT_NE(chain.file("chain.krm").find("\tpc=1&((b<3)|(b-3<1)):\t(pc):=(1);\n"
                                           "\tpc=1&!((b<3)|(b-3<1)):\t(pc,b):=(2,(b-3)-1);\n"),
              std::string::npos)
        << chain.file("chain.krm");
    EXPECT_NE(chain.file("chain.krm").find("SPEC\n\tAG(!(pc=1&(b<3)));\n\tAG(!(pc=1&(b-3<1)));\n"), std::string::npos);
    // The listing shows the statement as written.
    EXPECT_NE(chain.file("chain.krc").find("b=b-3-1;"), std::string::npos);

    RunResult proc = runTamel(RunSpec{debug6({"-c", "p.c", "x"}),
                                      {{"p.c", testData("models/krc/meaning/procbelow.c")}}, {}, ""});
    const std::string model = proc.file("p.krm");
    for (const char *line : {"\tneg_x_:\t0..1;\n", "\tneg_x_=0;\n", "\tAG(!(pc=2&(x<1)&neg_x_=0));\n\tAG(!(neg_x_=1));\n",
                             "\tpc=0&(v<4)&neg_x_=0:\t(pc,neg_x_):=(2,1);\n\tpc=0&(v<4)&!(neg_x_=0):\t(pc):=(2);\n"
                             "\tpc=0&!(v<4):\t(pc,r):=(1,v-4);\n"})
        EXPECT_NE(model.find(line), std::string::npos) << line << "\n" << model;
}

// A procedure check runs the function alone from the states of its
// assumption: it is decided where no value goes below 0 there.
TEST(C2k, ProcedureCheckOfAFunctionThatMayGoBelowZero)
{
    for (const char *fsp : {"procassume1.fsp", "procassume0.fsp"}) {
        RunResult r = runTamel(RunSpec{{"-ck", "dec", "-c", "p.c", "-fsp", "p.fsp", "p.krm"},
                                       {{"p.c", testData("models/krc/meaning/procassume.c")},
                                        {"p.fsp", testData(std::string("models/krc/meaning/") + fsp)}},
                                       {},
                                       ""});
        if (std::string(fsp) == "procassume1.fsp") {
            EXPECT_NE(r.out.find("INFO:       A/G=1\nCONCLUSION: TRUE\n"), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find("INFO:       p.c:10: a value below 0 (v-1), which the model cannot represent; no "
                                 "verdict\nCONCLUSION: UNKNOWN\n"),
                      std::string::npos)
                << r.out;
        }
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// Every road ends undecided where the model reaches a place it cannot
// represent, and where a translated program's model has no initial state
// (here the command line narrows int so that the array's initial 4 does not
// fit): a verdict there would hold for nothing.
TEST(C2k, NoVerdictOnAnyRoadPastAPlaceOrWithoutInitialState)
{
    struct {
        const char *program;
        std::vector<std::string> options;
        const char *info;
    } programs[] = {
        {"oobwrite", {}, "oobwrite.c:4: an index out of the bounds of a (a[i], i=3), which the model cannot represent; "
                         "no verdict"},
        {"arrinit", {"-Dint=i2"}, "arrinit.c: the model has no initial state (the initial value of a[0] is outside its "
                                  "range in the model); no verdict"},
    };
    const std::vector<std::vector<std::string>> roads = {
        {}, {"-SAT", "-bound", "3"}, {"-QBF", "-bound", "2"}, {"-ck", "df"}, {"-po2"}, {"-Om"}, {"-ck", "1"}};
    for (auto &p : programs)
        for (auto &road : roads) {
            // The cone of influence leaves out the array and its initial
            // values: the model then has initial states.
            if (road == std::vector<std::string>{"-Om"} && !p.options.empty())
                continue;
            std::string name = p.program;
            std::vector<std::string> args = p.options;
            args.insert(args.end(), road.begin(), road.end());
            args.insert(args.end(), {"-c", name + ".c", "-sp", name + ".sp", "x"});
            RunResult r = runTamel(RunSpec{args,
                                           {{name + ".c", testData("models/krc/meaning/" + name + ".c")},
                                            {name + ".sp", testData("models/krc/meaning/" + name + ".sp")}},
                                           {},
                                           ""});
            std::string tail = "INFO:       " + std::string(p.info) + "\nCONCLUSION: UNKNOWN\n";
            EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail)
                << name << " " << (road.empty() ? "" : road[0]) << "\n" << r.out;
            EXPECT_EQ(r.err, "") << name;
            EXPECT_EQ(r.status, 0);
            EXPECT_FALSE(r.exists(name + ".cex"));
        }
}

namespace {

// A program whose one-line parts are joined into lines 1, 2, ...
std::string lines(std::initializer_list<const char *> parts)
{
    std::string text;
    for (const char *p : parts)
        text += std::string(p) + "\n";
    return text;
}

const std::string L63(63, 'v'), L51(51, 'v'), L57(57, 'v'), F50(50, 'f');

// An index "i+0+0...": i with n additions of 0.
std::string zeros(int n)
{
    std::string t = "i";
    for (int k = 0; k < n; k++)
        t += "+0";
    return t;
}

} // namespace

// Names, declarations and numbers the model could not take as the program
// means them stop the translation with the line that holds them; nothing
// is written.
TEST(C2k, NamesTheModelCannotTakeStopTheTranslationWithTheirLine)
{
    struct {
        std::string program;
        std::string what;  // after "ERROR:      p.c:"
    } cases[] = {
        {lines({"int Abc=1;", "int main() { }"}),
         "1: the name Abc (the model's names begin with a lower-case letter)"},
        {lines({"int main() { }", "int f(int _a) { return 1; }"}),
         "2: the name _a (the model's names begin with a lower-case letter)"},
        {lines({"int main() {", "  int isEmpty=1;", "}"}),
         "2: the name isEmpty (the model reads the capitals A, E, F, G, X, U, R and B as operators)"},
        {lines({"int main() { }", "int f(int a) {", "  int pc=1;", "  return pc;", "}"}),
         "3: the name pc (the model keeps it for the program counter)"},
        {lines({"int main() { }", "int f(int return_val) { return 1; }"}),
         "2: the name return_val (the model keeps it for the result of a function)"},
        {lines({"int ret_;", "int main() { }"}), "1: the name ret_ (the model keeps it for the return of a function)"},
        {lines({"int main() {", "  int par_a;", "}"}),
         "2: the name par_a (the model keeps the names par_... for the parameters of functions)"},
        {lines({"int main() {", "  int a_x_1;", "}"}), "2: the name a_x_1 (the model keeps the names holding _x_ for its own)"},
        {lines({"int main() {", "  int record;", "}"}), "2: the name record (a keyword of the model)"},
        {lines({"int main() {", "  int tamel_assertion;", "}"}),
         "2: the name tamel_assertion (the translation keeps it for assertions)"},
        {lines({"int main() { }", "int add_one(int a) { return a+1; }"}),
         "2: the name add_one of a function (the model calls functions by names of letters and digits)"},
        {lines({"int main() { }", "int Fun(int a) { return a+1; }"}),
         "2: the name Fun of a function (the model's names begin with a lower-case letter)"},
        // past 63 characters with the prefixes: V; an array's declaration
        // a[0..N]; a function's instance f_x_NNNNNNN.
        {lines({("int " + L63 + ";").c_str(), "int main() { }"}),
         "1: the name " + L63 + " (with the prefixes the model adds, longer than 63 characters)"},
        {lines({"int main() {", ("  int " + L57 + "[11];").c_str(), "}"}),
         "2: the name " + L57 + " (with the prefixes the model adds, longer than 63 characters)"},
        {lines({"int main() { }", "int f(int a) {", ("  int " + L51 + ";").c_str(), "  return 1;", "}"}),
         "3: the name " + L51 + " (with the prefixes the model adds, longer than 63 characters)"},
        {lines({"int main() { }", ("int " + F50 + "(int a) { return 1; }").c_str()}),
         "2: the name " + F50 + " of a function (with the prefixes the model adds to its variables, longer than 63 characters)"},
        // one section declares each name once
        {lines({"int x=1;", "int main() {", "  int x=2;", "}"}), "3: the local x of main, which shadows the global x,"},
        {lines({"int x;", "int main() { }", "int x=2;"}), "3: the second declaration of the global x"},
        {lines({"int main() { }", "int f(int a) {", "  int a;", "  return 1;", "}"}), "3: the second declaration of a in f"},
        {lines({"int f() { return 1; }", "int main() { }", "int f() { return 2; }"}),
         "3: the second definition of the function f"},
        {lines({"int main(int argc) { }"}), "1: the parameter argc of main"},
        {lines({"", "int g=1;", "int f(int a) { return a; }"}), "2: a program without a function main"},
        {lines({"int main() {", "  int *p;", "}"}), "2: the declaration *p"},
        {lines({"#define N 4", "int main() {", "  int a[N];", "}"}), "3: the declaration a[N]"},
        {lines({"int main() {", "  int a[2][3];", "}"}), "2: the declaration a[2][3]"},
        {lines({"#define N 4", "int main() {", "  int x=0;", "  x=x+N;", "}"}), "4: the undeclared name N"},
        {lines({"int main() {", "  int x=0;", "  if (x) {", "    int y;", "    y=1;", "  }", "}"}),
         "4: the declaration int y inside a block"},
        // the model's widest int holds 2^31-2
        {lines({"int x=2147483647;", "int main() { }"}), "1: the number 2147483647 (the model's ints hold at most 2147483646)"},
        {lines({"int main() {", "  int x=0;", "  x=2147483647;", "}"}),
         "3: the number 2147483647 (the model's ints hold at most 2147483646)"},
        {lines({"int main() {", "  int a[2]={1,", "    99999999999};", "}"}),
         "2: the number 99999999999 (the model's ints hold at most 2147483646)"},
        // an array element is one label of the model: 64 characters in
        // main; in a function its local names take the instance prefix and
        // the index gets a bracket pair per operation
        {lines({"int main() {", "  int a[3]; int i=0;", ("  a[" + zeros(30) + "]=7;").c_str(), "}"}),
         "3: the array element a[" + zeros(30) + "] (with the prefixes the model adds, longer than 63 characters)"},
        {lines({"int main() {", "  int a[3]; int b[3]; int i=0;", ("  i=a[b[" + zeros(29) + "]];").c_str(), "}"}),
         "3: the array element a[b[" + zeros(29) + "]] (with the prefixes the model adds, longer than 63 characters)"},
        {lines({"int main() { }", "int f(int p) {", "  int a[3]; int i=0;", ("  if (a[" + zeros(9) + "]==1)").c_str(),
                "    i=1;", "  return 1;", "}"}),
         "4: the array element a[" + zeros(9) + "] (with the prefixes the model adds, longer than 63 characters)"},
        // texts past the records' limits
        {lines({"int main() {", "  int x=0;", ("  x=" + std::string(1022, '1') + ";").c_str(), "}"}),
         "3: a statement longer than 1023 characters (x=" + std::string(38, '1') + "...)"},
    };
    for (auto &c : cases) {
        RunResult r = runTamel(RunSpec{{"-c", "p.c", "x"}, {{"p.c", c.program}}, {}, ""});
        EXPECT_EQ(r.out, VERSION + "ERROR:      p.c:" + c.what + " is not translated\n") << c.program;
        EXPECT_EQ(r.err, "c2k error\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.exists("p.krm"));
    }
}

// Names the model takes as they are: capitals other than its operator
// letters, words that are keywords elsewhere, the longest names, a
// function's local that shadows a global (the model names the locals of a
// function apart), functions in any order.
TEST(C2k, NamesTheModelTakesKeepTheirMeaning)
{
    const std::string program =
        lines({"int xMax=1;", "int clock=2;", ("int " + std::string(62, 'g') + "=3;").c_str(),
               "int f(int boolean) {", "  int xMax=10;", "  int i4=0;", "  i4=xMax+boolean+clock;", "  return i4;", "}",
               "int main() {", ("  int " + L57 + "[10];").c_str(), "  int y=0;", "  y=f(xMax);",
               ("  " + L57 + "[9]=y+" + std::string(62, 'g') + ";").c_str(), ("  y=" + L57 + "[9];").c_str(), "  y=y+0;",
               "}"});
    for (auto &[sp, last, status] : std::vector<std::tuple<std::string, std::string, int>>{
             {"16: y == 16\n", "CONCLUSION: TRUE", 1}, {"16: y == 17\n", "CONCLUSION: FALSE", 255}}) {
        RunResult r = runTamel(RunSpec{{"-c", "p.c", "-sp", "p.sp", "x"}, {{"p.c", program}, {"p.sp", sp}}, {}, ""});
        EXPECT_EQ(lastline(r.out), last) << r.out << r.err;
        EXPECT_EQ(r.status, status);
    }
}

// Array elements up to the label limit are translated and keep their
// meaning; an assertion naming a longer one is not checked.
TEST(C2k, ArrayElementsUpToTheLabelLimitKeepTheirMeaning)
{
    const std::string program =
        lines({"int g[2]={0,1};", "int main() {", "  int a[3]={0,1,0}; int i=0; int y=0;",
               ("  a[" + zeros(29) + "]=1;").c_str(), "  y=f(y);", "  i=a[0]+y;", "}", "int f(int p) {",
               "  int b[2]={0,1}; int k=1;", ("  k=b[" + zeros(8).replace(0, 1, "k") + "]+g[k];").c_str(), "  return k;",
               "}"});
    struct {
        std::string sp, last;
    } cases[] = {
        {"7: i == 3\n", "CONCLUSION: TRUE"},
        {"7: i == 2\n", "CONCLUSION: FALSE"},
        {"7: a[" + zeros(30) + "] == 1\n",
         "INFO:       assertion p.c:7 not checked: the array element a[" + zeros(30) +
             "] (with the prefixes the model adds, longer than 63 characters) is not translated\nCONCLUSION: UNKNOWN"},
    };
    for (auto &c : cases) {
        RunResult r = runTamel(RunSpec{{"-c", "p.c", "-sp", "p.sp", "x"}, {{"p.c", program}, {"p.sp", c.sp}}, {}, ""});
        EXPECT_NE(r.out.find(c.last + "\n"), std::string::npos) << c.sp << r.out << r.err;
    }
}

// The driver as a whole: help, version and FILE lines, debug stops, work
// files, option warnings and the fatal errors of the option walk.
#include "harness.h"

#include <gtest/gtest.h>

TEST(Driver, HelpTextByteForByte)
{
    const std::string help = testData("golden/help.txt");
    for (const char *h : {"-h", "-help", "-?"}) {
        RunResult r = runArgs({h});
        EXPECT_EQ(r.out, VERSION + help) << h;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // Help in the middle of the options ends the run there; words before it
    // are handled first.
    RunResult r = runArgs({"-pox", "-help", "-MAXD", "5", "m.krm"});
    EXPECT_EQ(r.out, VERSION + "warning: invalid option, ignored: -pox\n" + help);
    EXPECT_EQ(r.status, 0);
}

TEST(Driver, NoArgumentsReportsMissingModel)
{
    RunResult r = runArgs({});
    EXPECT_EQ(r.out, VERSION + "FILE:       (null)\nERROR:      (null) not found\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.exists("logtmp.tmp"));
    EXPECT_EQ(r.file("logtmp.tmp"), "");
    EXPECT_TRUE(r.exists("logqeb.tmp"));
}

TEST(Driver, ModelPathMissingOrEaten)
{
    RunResult missing = runArgs({"nothere.krm"});
    EXPECT_EQ(missing.out, VERSION + "FILE:       nothere.krm\nERROR:      nothere.krm not found\n");
    EXPECT_EQ(missing.status, 0);

    // "-bound" second to last takes the model path as its number, which it
    // is not: the run stops there.
    RunResult eaten = runTamel(RunSpec{{"-bound", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(eaten.out, VERSION);
    EXPECT_EQ(eaten.err, "-bound: counter.krm is not a number\nbound option error\n");
    EXPECT_EQ(eaten.status, 0);
    // an option that takes any word does the same without an error
    RunResult noname = runTamel(RunSpec{{"-satsolver", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(noname.out, VERSION + "FILE:       (null)\nERROR:      (null) not found\n");
    EXPECT_EQ(noname.status, 0);
}

TEST(Driver, WorkFilesAreRewritten)
{
    RunResult r = runTamel(RunSpec{{"counter.krm"}, {{"logtmp.tmp", "old"}, {"logqeb.tmp", "old"}}, {"counter.krm"}, ""});
    // emptied at start-up, then the text layer appends its result
    EXPECT_EQ(r.file("logtmp.tmp").rfind("PREP\n", 0), 0u);
    // truncated at start-up; a run without "-d" writes no dump, only the
    // lines of the rewriting and numbering stages
    EXPECT_EQ(r.file("logqeb.tmp").rfind("\nREPLACED VARIABLES\n", 0), 0u) << r.file("logqeb.tmp");
}

TEST(Driver, DebugStops)
{
    // Level 6 stops before the FILE line: only the version and the warning.
    RunResult six = runArgs({"-pox", "-d", "-d", "-d", "-d", "-d", "-d", "m.krm"});
    EXPECT_EQ(six.out, VERSION + "warning: invalid option, ignored: -pox\n");
    EXPECT_EQ(six.status, 0);

    // Level 5 stops after the file check.
    RunResult five = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "-d", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(five.out, VERSION + "FILE:       counter.krm\n");
    EXPECT_EQ(five.err, "");
    EXPECT_EQ(five.status, 0);

    RunResult fivemissing = runArgs({"-d", "-d", "-d", "-d", "-d", "some.krm"});
    EXPECT_EQ(fivemissing.out, VERSION + "FILE:       some.krm\nERROR:      some.krm not found\n");
}

TEST(Driver, DefaultRunMergesAllProperties)
{
    // All five properties merged into one: the general evaluation decides
    // the conjunction, which fails (A G (x < 7) does not hold).
    RunResult r = runTamel(RunSpec{{"counter.krm"}, {}, {"counter.krm"}, ""});
    const std::string head = VERSION + "FILE:       counter.krm\nINFO:       int=i0\n"
                             "PROPERTY:   (A G (x { 7 )& (A F (x = 7 )& (A G A F (x = 0 )& (E F (x = 5 )& A G (x < 7 )))))\n";
    EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 18), "CONCLUSION: FALSE\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
}

TEST(Driver, ModuleLayerOptions)
{
    RunResult r = runArgs({"-MAXD", "5", "-d", "-d", "-d", "-d", "-d", "-d", "x"});
    EXPECT_EQ(r.out, VERSION + "INFO:\tMAXD=6\n");
    EXPECT_EQ(r.status, 0);

    RunResult big = runArgs({"-MAXD", "99999999999999999999", "-d", "-d", "-d", "-d", "-d", "-d", "x"});
    EXPECT_EQ(big.out, VERSION + "INFO:\tMAXD=2147483646\n");
    EXPECT_EQ(big.status, 0);
}

TEST(Driver, UnknownOptionsWarnAndRunGoesOn)
{
    RunResult r = runArgs({"-pox", "-p", "-verify", "-ck", "+", "-v", "./order", "model", "-O", "x.krm"});
    EXPECT_EQ(r.out, VERSION +
                         "warning: invalid option, ignored: -pox\n"
                         "warning: invalid option, ignored: -p\n"
                         "warning: invalid option, ignored: -verify\n"
                         "warning: invalid option, ignored: -ck\n"
                         "warning: invalid option, ignored: -v\n"
                         "warning: invalid option, ignored: -O\n"
                         "FILE:       x.krm\n"
                         "ERROR:      x.krm not found\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Driver, OverlongOptionArgumentIsFatal)
{
    RunResult r = runArgs({"-ck", "averyverylongprocedurename", "x.krm"});
    EXPECT_EQ(r.out, VERSION);
    EXPECT_EQ(r.err, "option length error\n");
    EXPECT_EQ(r.status, 0);
}

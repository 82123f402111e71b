// The integer-width probe and the overflow check in whole runs.  The probe
// runs tamel itself once per width with "-ck iW" and accepts the first width
// whose run proves A G (err_x_ = 0).
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>

static bool endswith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Probe, FindsTheWidthAndGoesOnWithIt)
{
    RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "intcount.krm"}, {}, {"intcount.krm"}, ""});
    // The largest constant 5 needs 3 bits: widths 1 and 2 fail on the
    // constant, width 3 proves that nothing overflows.
    EXPECT_EQ(r.out, VERSION + "FILE:       intcount.krm\nINFO:       int=i3\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    for (const char *f : {".log1.tmp", ".log2.tmp", ".log3.tmp"})
        EXPECT_TRUE(r.exists(f)) << f;
    EXPECT_FALSE(r.exists(".log4.tmp"));
    const std::string child = VERSION + "FILE:       intcount.krm\nINFO:       int=i0\n";
    EXPECT_EQ(r.file(".log1.tmp"), child + "INFO:       CONSTANT=5\nCONCLUSION: UNKNOWN\n");
    EXPECT_EQ(r.file(".log2.tmp"), child + "INFO:       CONSTANT=5\nCONCLUSION: UNKNOWN\n");
    std::string third = r.file(".log3.tmp");
    EXPECT_EQ(third.rfind(child + "PROPERTY:   A G (err_x_ = 0 )\n", 0), 0u) << third;
    EXPECT_TRUE(endswith(third, "CONCLUSION: TRUE\n")) << third;
    // The run goes on with x : i03, that is 0..7; the main log holds this
    // run's dump alone.
    EXPECT_EQ(r.file("logqeb.tmp"), testData("golden/check/intcount-probed.txt"));

    // Without dumps too: the main log is the one of the same model with the
    // width written in it, nothing of the probe runs' longer logs is left.
    std::string model = testData("models/intcount.krm");
    std::string fixed = model;
    fixed.replace(fixed.find("x : int;"), 8, "x : i03;");
    RunResult probed = runTamel(RunSpec{{"intcount.krm"}, {{"intcount.krm", model}}, {}, ""});
    RunResult direct = runTamel(RunSpec{{"intcount.krm"}, {{"intcount.krm", fixed}}, {}, ""});
    EXPECT_EQ(probed.status, 1);
    EXPECT_EQ(probed.file("logqeb.tmp"), direct.file("logqeb.tmp"));
}

TEST(Probe, OddModelPathAndDefinitionRunNothingElse)
{
    const std::string model = "my model;touch pwned;$(touch pwned2)'x\".krm";
    RunResult r = runTamel(RunSpec{{"-DTAG=a b;touch pwned3 `touch pwned4`", model},
                                   {{model, testData("models/intcount.krm")}},
                                   {},
                                   ""});
    EXPECT_EQ(r.out.rfind(VERSION + "FILE:       " + model + "\nINFO:       int=i3\nPROPERTY:   A G (x { 5 )\n", 0), 0u)
        << r.out;
    EXPECT_TRUE(endswith(r.out, "CONCLUSION: TRUE\n")) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    // Only the model, the work files and the three probe outputs.
    std::vector<std::string> allowed = {model, "logtmp.tmp", "logqeb.tmp", "logtbd.tmp", ".log1.tmp", ".log2.tmp",
                                        ".log3.tmp"};
    for (const std::string &f : r.files())
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), f), allowed.end()) << f;
    for (const char *f : {".log1.tmp", ".log2.tmp", ".log3.tmp"})
        EXPECT_TRUE(r.exists(f)) << f;
}

TEST(Probe, OverflowCheckRun)
{
    // "-ck i3": int reads as i3, the error flag and the overflow process are
    // added, and the transitions go to the text-layer log.
    RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "-ck", "i3", "intcount.krm"}, {}, {"intcount.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       intcount.krm\nINFO:       int=i0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.file("logtmp.tmp"), testData("golden/check/intcount-i3.txt"));
    EXPECT_EQ(r.file("logqeb.tmp"), testData("golden/check/intcount-i3-dump.txt"));
    EXPECT_FALSE(r.exists(".log1.tmp"));

    // Too narrow for the constant 5: undecided.
    RunResult narrow = runTamel(RunSpec{{"-ck", "i2", "intcount.krm"}, {}, {"intcount.krm"}, ""});
    EXPECT_EQ(narrow.out, VERSION + "FILE:       intcount.krm\nINFO:       int=i0\nINFO:       CONSTANT=5\n"
                                    "CONCLUSION: UNKNOWN\n");
    EXPECT_EQ(narrow.status, 0);
}

TEST(Probe, AnOverflowCheckRunNeverProbes)
{
    // The definition keeps int in the text of an overflow-check run: still
    // no probe runs.  The type int is then unknown: a fatal error, which
    // an overflow-check run ends with status 2.
    RunResult r = runTamel(
        RunSpec{{"-d", "-d", "-d", "-d", "-Dint=int", "-ck", "i3", "intcount.krm"}, {}, {"intcount.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       intcount.krm\nINFO:       int=i0\n");
    EXPECT_EQ(r.err, "unknown type: int\ntype error\n");
    EXPECT_EQ(r.status, 2);
    for (const std::string &f : r.files())
        EXPECT_EQ(f.rfind(".log", 0), std::string::npos) << f;
}

TEST(Probe, AFatalErrorOfAProbeRunStopsTheProbe)
{
    // Widths 1 and 2 cannot hold the constant 3; the run for width 3 meets
    // the undeclared name: reported once, with its own text, and no other
    // width is tried.
    RunResult r = runModel({"intundeclared.krm"}, "proc/intundeclared.krm");
    EXPECT_EQ(r.out, VERSION + "FILE:       intundeclared.krm\n");
    EXPECT_EQ(r.err, "undeclared name: y\nundeclared error\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.exists(".log3.tmp"));
    EXPECT_FALSE(r.exists(".log4.tmp"));
}

// Models whose values at the start or in a call need more bits than their
// constants suggest: array elements with initial values, a value INIT
// computes, the variable on the right of INIT's relation or below a
// negation, a constant passed into a procedure's int local, an overflow
// off the fair paths (the only step to them overflows), and the same
// in translated programs (an array initialiser in main and in a function, a
// call argument y + 5).  A width too narrow for them would leave the model
// without its initial states, or the call without a return, and every
// property would hold; the probe takes the first width that keeps them.
TEST(Probe, TheWidthHoldsEveryValueAModelStartsWithOrPasses)
{
    struct {
        const char *name;
        const char *program;  // a KRC program with its assertion on line 5, or NULL for the fixture
        int width;
    } cases[] = {
        {"arrint", nullptr, 3},
        {"initexpr", nullptr, 4},
        {"initright", nullptr, 3},
        {"callconst", nullptr, 3},
        // the overflow lies on the way to the only fair paths
        {"fairint", nullptr, 3},
        {"arrinit", "int main()\n{\n  int a[2]={4,4}; int x=0;\n  x=1;\n}\n", 3},
        {"arrinitfn", "int main()\n{\n  int y=0;\n  y=f(y);\n  y=y+0;\n}\nint f(int p)\n{\n  int t[1]={2};\n  return 1;\n}\n",
         2},
        {"callarg", "int main()\n{\n  int y=0;\n  y=f(y+5);\n  y=y+0;\n}\nint f(int p)\n{\n  return 1;\n}\n", 3},
    };
    for (auto &c : cases) {
        std::string p = c.name;
        RunResult r = c.program
                          ? runTamel(RunSpec{{"-c", p + ".c", "-sp", p + ".sp", p + ".krm"},
                                             {{p + ".c", c.program}, {p + ".sp", p == "arrinit" ? "5: x == 0\n" : "5: y == 0\n"}},
                                             {},
                                             ""})
                          : runModel({p + ".krm"}, "probe/" + p + ".krm");
        EXPECT_NE(r.out.find("\nINFO:       int=i" + std::to_string(c.width) + "\n"), std::string::npos) << p << "\n"
                                                                                                       << r.out;
        EXPECT_EQ(lastline(r.out), "CONCLUSION: FALSE") << p << "\n" << r.out;
        EXPECT_EQ(r.status, 255) << p;
        EXPECT_EQ(r.err, "") << p;
    }
}

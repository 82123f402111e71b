// The check modes in whole runs: "-ck sx" adds the error flag, its property
// and the error transitions of the array bounds; "-ck" with a PROCEDURE name
// replaces the main module by the procedure-check driver, and with a name
// that is no PROCEDURE ends the run undecided.
#include "harness.h"

#include <gtest/gtest.h>

TEST(CheckMode, ArrayBoundsLevelFourDump)
{
    RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "-ck", "sx", "bounds.krm"}, {}, {"bounds.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       bounds.krm\n" + INTWIDTH);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.file("logqeb.tmp"), testData("golden/check/bounds.txt"));

    // The added property is the one checked and announced.
    RunResult announced = runTamel(RunSpec{{"-ck", "sx", "bounds.krm"}, {}, {"bounds.krm"}, ""});
    EXPECT_NE(announced.out.find("PROPERTY:   A G (err_x_ = 0 )\n"), std::string::npos) << announced.out;

    // A model without array references is not changed.
    RunResult plain = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "-ck", "sx", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(plain.file("logqeb.tmp"), testData("golden/load/counter.txt"));
}

TEST(CheckMode, ArrayBoundsVerdicts)
{
    // i cycles through 0..7 and a[i] is read with i past 3: the bounds check
    // fails, while the model's own property holds.
    RunResult sx = runTamel(RunSpec{{"-ck", "sx", "bounds.krm"}, {}, {"bounds.krm"}, ""});
    EXPECT_EQ(sx.status, 255) << sx.out << sx.err;
    RunResult own = runTamel(RunSpec{{"-ck", "1", "bounds.krm"}, {}, {"bounds.krm"}, ""});
    EXPECT_EQ(own.status, 1) << own.out << own.err;
    // Indexes kept within 0..3 pass the check.
    std::string safe = testData("models/bounds.krm");
    safe.replace(safe.find("i < 7"), 5, "i < 3");
    safe.replace(safe.find("i = 7"), 5, "i = 3");
    RunResult ok = runTamel(RunSpec{{"-ck", "sx", "bounds.krm"}, {{"bounds.krm", safe}}, {}, ""});
    EXPECT_EQ(ok.status, 1) << ok.out << ok.err;
}

TEST(CheckMode, ProcedureCheckDriver)
{
    RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "-ck", "setone", "setone.krm"}, {}, {"setone.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       setone.krm\n" + INTWIDTH);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.file("logqeb.tmp"), testData("golden/check/setone.txt"));

    // A procedure check announces no property; it ends with its own lines
    // and status 0.
    RunResult quiet = runTamel(RunSpec{{"-ck", "setone", "setone.krm"}, {}, {"setone.krm"}, ""});
    EXPECT_EQ(quiet.out.find("PROPERTY:"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("INFO:       A/G=1\nCONCLUSION: TRUE\n"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.status, 0);

    RunResult missing = runTamel(RunSpec{{"-ck", "settwo", "setone.krm"}, {}, {"setone.krm"}, ""});
    EXPECT_EQ(missing.out, VERSION + "FILE:       setone.krm\n" + INTWIDTH +
                               "INFO:       PROCEDURE not available\nCONCLUSION: UNKNOWN\n");
    EXPECT_EQ(missing.err, "");
    EXPECT_EQ(missing.status, 0);
}

// Unit tests of running an external solver program under the run's time
// limit: a program still running when the limit passes is stopped (asked
// to end, then killed) and reaped, and gives no answer; one that ends in
// time answers by its exit code.
#include "bounded/bmc.h"

#include "base/context.h"

#include "filetest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

std::string program(filetest::scratchdir &dir, const std::string &name, const std::string &script)
{
    std::string p = dir.write(name, script);
    chmod(p.c_str(), 0755);
    return name;
}

TEST(SolverRun, TimeLimitStopsTheProgram)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    dir.write("logvbs.tmp", "p cnf 1 1\n1 0\n");
    struct row {
        const char *name;
        const char *script;
    } rows[] = {
        // ends on the request to end
        {"stuck", "#!/bin/sh\necho $$ > pid\nexec sleep 1000\n"},
        // ignores it: killed a second later
        {"deaf", "#!/bin/sh\ntrap '' TERM\necho $$ > pid\nexec sleep 1000\n"},
    };
    for (const row &r : rows) {
        std::remove("pid");
        std::string name = program(dir, r.name, r.script);
        PAR_tm = 1;
        t0 = std::time(nullptr);
        int answer = 0;
        std::string out = filetest::printed([&] { answer = SOLVEapply_0(name.c_str()); });
        PAR_tm = 0;
        EXPECT_EQ(answer, -1) << r.name;
        // Stopping it for the time limit is not told as a signal of its own.
        EXPECT_EQ(out, "") << r.name;
        int pid = std::atoi(dir.read("pid").c_str());
        ASSERT_GT(pid, 0) << r.name;
        EXPECT_NE(kill(pid, 0), 0) << r.name;
    }
    // Within the limit the exit code is the answer.
    std::string quick = program(dir, "quick", "#!/bin/sh\nexit 20\n");
    PAR_tm = 60;
    t0 = std::time(nullptr);
    EXPECT_EQ(SOLVEapply_0(quick.c_str()), 0);
    PAR_tm = 0;
}

} // namespace

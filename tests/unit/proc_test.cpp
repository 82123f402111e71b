// Unit tests of the process runner: how a program's end is told (exit
// status, signal, a program that cannot be started, the time-limit stop),
// the output file, and the captured standard error, also when the program
// writes more than the pipe holds and when it is stopped for the limit.
#include "base/proc.h"

#include "base/context.h"

#include "filetest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

procrun shell(const std::string &script)
{
    procrun run;
    run.path = "/bin/sh";
    run.argv = {"sh", "-c", script};
    return run;
}

TEST(ProcRun, Ends)
{
    struct row {
        const char *script;
        procend::how end;
        int code;
    } rows[] = {
        {"exit 0", procend::EXITED, 0},
        {"exit 20", procend::EXITED, 20},
        {"exit 255", procend::EXITED, 255},
        {"kill -SEGV $$", procend::SIGNALED, SIGSEGV},
        {"kill -KILL $$", procend::SIGNALED, SIGKILL},
    };
    for (const row &r : rows) {
        procend end = runprocess(shell(r.script));
        EXPECT_EQ(end.end, r.end) << r.script;
        EXPECT_EQ(end.code, r.code) << r.script;
    }
    procrun missing;
    missing.path = "/nonexistent/program";
    missing.argv = {"program"};
    procend end = runprocess(missing);
    EXPECT_EQ(end.end, procend::NOSTART);
    EXPECT_EQ(end.code, ENOENT);
}

// The argument vector reaches the program word for word, and its standard
// output goes to the file (emptied first), with the mode asked for.
TEST(ProcRun, OutputFileAndWords)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    dir.write("out.txt", "an earlier run's text that is longer\n");
    procrun run = shell("printf '%s|' \"$@\"");
    run.argv.insert(run.argv.end(), {"sh", "a b", "$(touch x)", "'q'"});
    run.out = "out.txt";
    procend end = runprocess(run);
    EXPECT_EQ(end.end, procend::EXITED);
    EXPECT_EQ(dir.read("out.txt"), "a b|$(touch x)|'q'|");
    struct stat st {};
    ASSERT_EQ(stat("x", &st), -1);

    mode_t old = umask(0);
    run = shell("echo new");
    run.out = "made.txt";
    run.outmode = 0640;
    runprocess(run);
    umask(old);
    ASSERT_EQ(stat("made.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.read("made.txt"), "new\n");
}

// Standard error is read while the program runs (no deadlock on a full
// pipe) and only its last 64 KB are kept; without the capture nothing is
// read.
TEST(ProcRun, CapturedError)
{
    // 100000 lines of "e" then "last": far more than a pipe holds.
    procrun run = shell("i=0; while [ $i -lt 100000 ]; do echo e; i=$((i+1)); done >&2; echo last >&2; exit 3");
    run.captureerr = true;
    procend end = runprocess(run);
    EXPECT_EQ(end.end, procend::EXITED);
    EXPECT_EQ(end.code, 3);
    EXPECT_EQ(end.err.size(), 65536u);
    EXPECT_EQ(end.err.substr(end.err.size() - 7), "e\nlast\n");

    run = shell("echo small >&2");
    run.captureerr = true;
    EXPECT_EQ(runprocess(run).err, "small\n");
}

// Under the time limit a program that outlives it is stopped and reaped;
// what it wrote to standard error before is kept, and more than a pipe
// holds (80000 bytes here) does not block it.  Without the flag the limit
// does not apply.
TEST(ProcRun, TimeLimitStop)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    procrun run = shell("echo $$ > pid; i=0; while [ $i -lt 40000 ]; do echo w; i=$((i+1)); done >&2; "
                        "echo begun >&2; exec sleep 1000");
    run.captureerr = true;
    run.timelimit = true;
    PAR_tm = 2;
    t0 = std::time(nullptr);
    procend end = runprocess(run);
    EXPECT_EQ(end.end, procend::STOPPED);
    EXPECT_EQ(end.err.substr(end.err.size() - 8), "w\nbegun\n");
    int pid = std::stoi(dir.read("pid"));
    EXPECT_NE(kill(pid, 0), 0);

    // A run that ends in time is told as usual; and the flag off ignores
    // a limit that has passed already.
    run = shell("exit 7");
    run.timelimit = true;
    t0 = std::time(nullptr);
    end = runprocess(run);
    EXPECT_EQ(end.end, procend::EXITED);
    EXPECT_EQ(end.code, 7);
    t0 = std::time(nullptr) - 10;
    run.timelimit = false;
    end = runprocess(run);
    PAR_tm = 0;
    EXPECT_EQ(end.end, procend::EXITED);
    EXPECT_EQ(end.code, 7);
}

}  // namespace

// Start-up behaviour of the program as a whole.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(Startup, PrintsVersionLine)
{
    RunResult r = runArgs({"-d", "-d", "-d", "-d", "-d", "-d", "x"});
    EXPECT_EQ(r.out.rfind("VERSION:    tamel ", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 0);
}

// Peak resident memory in KiB of one run of tamel, in a fresh directory, its
// output discarded.
static long peakkib(std::vector<std::string> args)
{
    char tmpl[] = "/tmp/tamel-peak-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    args.insert(args.begin(), TAMEL_BIN);
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru {};
    wait4(pid, &st, 0, &ru);
    std::system(("rm -rf '" + dir + "'").c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    return ru.ru_maxrss;
}

TEST(Startup, SmallPeakMemoryBeforeTheModel)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' shadow memory dominates the figure";
#endif
    // The macro table and every start-up structure together stay small.
    EXPECT_LT(peakkib({"-d", "-d", "-d", "-d", "-d", "-d", "x"}), 16 * 1024);
    EXPECT_LT(peakkib({"-DN=4", "-DM=N*2", "-ck", "i8", "-d", "-d", "-d", "-d", "-d", "-d", "x"}), 16 * 1024);
}

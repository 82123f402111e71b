// Run control: the symbolic road from a Boolean program to the verdict line
// and the exit status. The loader and the encoding are stood in for by a
// Boolean program placed in ggb before the run.
#include "driver/main.h"

#include "boolprg.h"
#include "program/f2p.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct outcome {
    std::string out;
    int status;
};

// A two-bit counter that counts 0, 1, 2, 3, 0, ... (1 the high bit), with
// the properties AF(1&2) (holds) and AG!(1&2) (fails).
prg *counter()
{
    auto eq = [](int k, const std::string &f) {
        std::string nk = std::to_string(2 + k);
        return "(!" + nk + "|" + f + ")&(" + nk + "|!(" + f + "))";
    };
    boolprg::spec s;
    s.n = 2;
    s.init = "!1&!2";
    s.procs = {{"^:" + eq(1, "((1&!2)|(!1&2))") + "&" + eq(2, "!2")}};
    prg *p = boolprg::make(s);
    p->PROG->right->right->right->right = boolprg::parse("AF(1&2);AG!(1&2)");
    return p;
}

// Runs tamelmain with the words in a child process, in a scratch directory,
// with ggb holding the counter's Boolean program.
outcome run(std::vector<std::string> words)
{
    char dir[] = "/tmp/tamel-main-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string out = std::string(dir) + "/stdout";
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir) != 0 || !std::freopen(out.c_str(), "w", stdout))
            _exit(99);
        ggb = static_cast<ggbdata *>(std::calloc(1, sizeof(ggbdata)));
        ggb->bprg = counter();
        words.insert(words.begin(), "tamel");
        words.push_back(TAMEL_TEST_DIR "/e2e/models/counter.krm");
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int r = tamelmain((int)words.size(), argv.data());
        std::fflush(stdout);
        _exit(r & 0xff);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    std::ifstream f(out, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return {s.str(), WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

std::string lastline(const std::string &text)
{
    size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
    size_t start = text.rfind('\n', end ? end - 1 : 0);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

TEST(SymbolicRoad, VerdictLineAndExitStatus)
{
    outcome holds = run({"-ck", "1"});
    EXPECT_EQ(holds.status, 1);
    EXPECT_EQ(lastline(holds.out), "CONCLUSION: TRUE") << holds.out;

    outcome fails = run({"-ck", "2"});
    EXPECT_EQ(fails.status, 255);
    EXPECT_EQ(lastline(fails.out), "CONCLUSION: FALSE") << fails.out;

    // The general evaluation ("-b") comes to the same verdicts.
    for (const char *k : {"1", "2"}) {
        outcome general = run({"-b", "-ck", k});
        EXPECT_EQ(general.status, *k == '1' ? 1 : 255) << general.out;
    }

    outcome timed = run({"-rep", "-ck", "1"});
    EXPECT_EQ(timed.status, 1);
    EXPECT_EQ(lastline(timed.out).rfind("CONCLUSION: TRUE (time=", 0), 0u) << timed.out;
    EXPECT_NE(timed.out.find("REP: af\n"), std::string::npos) << timed.out;
}

} // namespace

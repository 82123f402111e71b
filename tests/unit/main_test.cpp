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
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct outcome {
    std::string out;
    int status;
    std::string cex; // the counterexample file "counter.cex", "" when none
    bool hascex;
};

// A two-bit counter x that counts 0, 1, 2, 3, 0, ... (bit 1 the high bit),
// with the properties AF(1&2) (holds) and AG!(1&2) (fails) unless others
// are given; with stop set it stays at 3 (a deadlock).
prg *counter(const std::string &properties = "AF(1&2);AG!(1&2)", bool stop = false)
{
    auto eq = [](int k, const std::string &f) {
        std::string nk = std::to_string(2 + k);
        return "(!" + nk + "|" + f + ")&(" + nk + "|!(" + f + "))";
    };
    boolprg::spec s;
    s.n = 2;
    s.init = "!1&!2";
    s.procs = {{(stop ? "!(1&2):" : "^:") + eq(1, "((1&!2)|(!1&2))") + "&" + eq(2, "!2")}};
    prg *p = boolprg::make(s);
    // VAR x : 0..3, numbered as bits 1..2.
    p->PROG->left = treecompose(":", treecompose("x", treenum(1), treenum(2)), treecompose("0..3", nullptr, nullptr));
    p->PROG->right->right->right->right = boolprg::parse(properties);
    return p;
}

// Runs tamelmain with the words in a child process, in a scratch directory
// holding a copy of the counter model as "counter.krm", with ggb holding the
// Boolean program that make() returns.
outcome run(std::vector<std::string> words, const std::function<prg *()> &make = [] { return counter(); })
{
    char dir[] = "/tmp/tamel-main-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string out = std::string(dir) + "/stdout";
    {
        std::ifstream model(TAMEL_TEST_DIR "/e2e/models/counter.krm", std::ios::binary);
        std::ofstream copy(std::string(dir) + "/counter.krm", std::ios::binary);
        copy << model.rdbuf();
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir) != 0 || !std::freopen(out.c_str(), "w", stdout))
            _exit(99);
        ggb = static_cast<ggbdata *>(std::calloc(1, sizeof(ggbdata)));
        ggb->bprg = make();
        words.insert(words.begin(), "tamel");
        words.push_back("counter.krm");
        ggb->FILE = words.back().data();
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
    auto slurp = [](const std::string &path, bool &found) {
        std::ifstream f(path, std::ios::binary);
        found = f.good();
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    bool found = false;
    outcome o;
    o.out = slurp(out, found);
    o.cex = slurp(std::string(dir) + "/counter.cex", o.hascex);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return o;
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

// The counterexample file of a failing invariant: the trace from the
// initial state to the first state that violates it.
TEST(SymbolicRoad, CounterexampleFileOfAFailingInvariant)
{
    const std::string trace = "--- STATE 0 ---\nx\t=0\n--- TRANS 1 ---\n--- STATE 1 ---\nx\t=1\n"
                              "--- TRANS 1 ---\n--- STATE 2 ---\nx\t=2\n--- TRANS 1 ---\n--- STATE 3 ---\nx\t=3\n";
    outcome fails = run({"-ck", "2"});
    EXPECT_EQ(fails.status, 255);
    EXPECT_NE(fails.out.find("The property is false, preparing counter.cex ...\nCONCLUSION: FALSE\n"),
              std::string::npos)
        << fails.out;
    EXPECT_EQ(fails.cex, trace);

    // "-dcx": no file and no line.
    outcome quiet = run({"-dcx", "-ck", "2"});
    EXPECT_EQ(quiet.status, 255);
    EXPECT_FALSE(quiet.hascex);
    EXPECT_EQ(quiet.out.find("preparing"), std::string::npos) << quiet.out;

    // The general evaluation ("-b") leaves no store, so no file.
    outcome general = run({"-b", "-ck", "2"});
    EXPECT_EQ(general.status, 255);
    EXPECT_FALSE(general.hascex);

    // A property that holds writes no file, and neither does one that fails
    // without a store (A F).
    outcome holds = run({"-ck", "1"}, [] { return counter("AG(!1|!2|1|2);AF_"); });
    EXPECT_EQ(holds.status, 1);
    EXPECT_FALSE(holds.hascex);
    outcome af = run({"-ck", "2"}, [] { return counter("AG(!1|!2|1|2);AF_"); });
    EXPECT_EQ(af.status, 255);
    EXPECT_FALSE(af.hascex);
}

// At debug level 1 the file is written after an invariant that holds too,
// with a trace into the deepest non-empty layer of the search.
TEST(SymbolicRoad, DebugLevelOneWritesTheFileOfATrueInvariant)
{
    outcome holds = run({"-d", "-ck", "1"}, [] { return counter("AG(!1|!2|1|2)"); });
    EXPECT_EQ(holds.status, 1);
    EXPECT_NE(holds.out.find("The property is false, preparing counter.cex ...\n"), std::string::npos) << holds.out;
    ASSERT_TRUE(holds.hascex);
    // The images are I = {0}, {1}, {2}, {3}, {0} (the successor of the new
    // state 3) and the empty one: the trace ends back in 0.
    EXPECT_NE(holds.cex.find("--- STATE 3 ---\nx\t=3\n--- TRANS 1 ---\n--- STATE 4 ---\nx\t=0\n"),
              std::string::npos)
        << holds.cex;
    EXPECT_EQ(holds.cex.find("STATE 5"), std::string::npos) << holds.cex;
}

// The integer-overflow check run of the width probe writes no file.
TEST(SymbolicRoad, OverflowCheckRunWritesNoFile)
{
    outcome probe = run({"-ck", "i3"}, [] { return counter("AG!(1&2)"); });
    EXPECT_EQ(probe.status, 255);
    EXPECT_FALSE(probe.hascex);
    EXPECT_EQ(probe.out.find("preparing"), std::string::npos) << probe.out;
}

// "-ck df": a deadlocked reachable state fails the check and is the whole
// trace; "-ck tt" fails on the same program and writes nothing; neither
// prints progress lines.
TEST(SymbolicRoad, DeadlockAndTotalityChecks)
{
    auto stopping = [] { return counter("AG^", true); };
    outcome df = run({"-ck", "df"}, stopping);
    EXPECT_EQ(df.status, 255);
    EXPECT_EQ(df.cex, "--- STATE 0 ---\nx\t=3\n");
    EXPECT_EQ(df.out.find("check:"), std::string::npos) << df.out;
    EXPECT_EQ(lastline(df.out), "CONCLUSION: FALSE");

    outcome tt = run({"-ck", "tt"}, stopping);
    EXPECT_EQ(tt.status, 255);
    EXPECT_FALSE(tt.hascex);
    EXPECT_EQ(tt.out.find("check:"), std::string::npos) << tt.out;

    for (const char *type : {"df", "tt"}) {
        outcome wraps = run({"-ck", type});
        EXPECT_EQ(wraps.status, 1) << type;
        EXPECT_FALSE(wraps.hascex) << type;
    }
}

} // namespace

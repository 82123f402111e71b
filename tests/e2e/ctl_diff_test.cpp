// Verdicts of whole runs against an explicit-state fair-CTL checker.
//
// For every model under models/ctl/ and every property of it, the verdict of
// `tamel -ck N model` (and of `tamel -b -ck N model`, which sends every
// property through the general evaluation) must agree with the explicit-state
// checker of ctl_oracle.h run on the model's Boolean program.  The Boolean
// program is built in a forked child through the library, by the same calls
// the run makes up to the encoding (the text layer runs once per process).
// The oracle decides by graph search over the enumerated states and never
// calls the fixpoint checker.
//
// Each property line of a model carries the verdict worked out by hand
// ("// holds" or "// fails", and "(-b: ...)" where the general evaluation
// differs), so a fault of the shared front end that the oracle would follow
// is caught as well.
#include "harness.h"

#include "../unit/ctl_oracle.h"
#include "../unit/cmdboolean.h"
#include "cli/main.h"
#include "text/prep.h"
#include "program/f2p.h"
#include "program/f2p1.h"
#include "encoding/p2bp.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path MODELS = fs::path(TAMEL_TEST_DIR) / "e2e" / "models" / "ctl";

// The verdicts written beside the properties: per property, for the default
// algorithm and for "-b", '1' holds and '0' fails.
struct expected {
    std::vector<char> normal, general;
};

expected annotations(const std::string &text)
{
    expected e;
    std::istringstream in(text);
    std::string line;
    bool spec = false;
    while (std::getline(in, line)) {
        if (line.rfind("MODULE", 0) == 0)
            break;
        if (line.rfind("SPEC", 0) == 0)
            spec = true;
        size_t c = line.find("//");
        if (!spec || c == std::string::npos)
            continue;
        std::string note = line.substr(c + 2);
        auto verdict = [](const std::string &s, size_t at) {
            return s.compare(at, 5, "holds") == 0 ? '1' : s.compare(at, 5, "fails") == 0 ? '0' : '?';
        };
        size_t w = note.find_first_not_of(' ');
        char normal = verdict(note, w);
        size_t b = note.find("-b: ");
        e.normal.push_back(normal);
        e.general.push_back(b == std::string::npos ? normal : verdict(note, b + 4));
    }
    return e;
}

// In a child process, in `dir`: load and encode the model as the run does up
// to its Boolean program, then decide every property with the oracle, for
// algorithm code 11 and -1.  The answer is two characters per property ('1'
// holds, '0' fails, 'x' not a CTL formula the oracle knows) written to `fd`.
[[noreturn]] void oraclechild(const std::string &dir, int fd)
{
    if (chdir(dir.c_str()) != 0)
        _exit(2);
    // The loader announces the integer width on standard output.
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);

    cmdboolean();

    ctloracle::model m = ctloracle::frombool(ggb->bprg);
    std::string answer;
    int count = listlength(*PROGsection(ggb->bprg->PROG, 4));
    for (int i = 1; i <= count; i++)
        answer += ctloracle::verdicts(m, mgetp(ggb->bprg->PROG, i, 0));
    ssize_t n = write(fd, answer.data(), answer.size());
    _exit(n == (ssize_t)answer.size() ? 0 : 3);
}

// The oracle's verdicts for the model text (see oraclechild).
std::string oracle(const std::string &text)
{
    std::string tmpl = (fs::temp_directory_path() / "tamel-oracle-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    std::ofstream(fs::path(tmpl) / "m.krm", std::ios::binary) << text;

    int p[2];
    if (pipe(p) != 0)
        throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(p[0]);
        oraclechild(tmpl, p[1]);
    }
    close(p[1]);
    std::string answer;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        answer.append(buf, (size_t)n);
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove_all(tmpl, ec);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    return answer;
}

std::vector<std::string> models()
{
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(MODELS))
        if (e.path().extension() == ".krm")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CtlDiff : public ::testing::TestWithParam<std::string> {};

TEST_P(CtlDiff, VerdictsAgreeWithTheExplicitStateChecker)
{
    const std::string name = GetParam();
    const std::string text = testData("models/ctl/" + name + ".krm");
    const expected want = annotations(text);
    const std::string oracles = oracle(text);
    ASSERT_FALSE(oracles.empty()) << name << ": the model did not load and encode";
    ASSERT_EQ(oracles.size(), 2 * want.normal.size()) << name << ": properties and annotations differ in number";

    for (size_t i = 0; i < want.normal.size(); i++) {
        const std::string n = std::to_string(i + 1);
        for (int general = 0; general < 2; general++) {
            char oracle = oracles[2 * i + (size_t)general];
            char hand = general ? want.general[i] : want.normal[i];
            std::string what = name + " -ck " + n + (general ? " -b" : "");
            ASSERT_NE(oracle, 'x') << what;
            EXPECT_EQ(oracle, hand) << what << ": the oracle and the verdict worked out by hand differ";

            std::vector<std::string> args{"-ck", n, name + ".krm"};
            if (general)
                args.insert(args.begin(), "-b");
            RunResult r = runTamel(RunSpec{args, {{name + ".krm", text}}, {}, ""});
            EXPECT_EQ(r.err, "") << what;
            EXPECT_EQ(r.status, oracle == '1' ? 1 : 255) << what << "\n" << r.out;
            EXPECT_EQ(lastline(r.out), oracle == '1' ? "CONCLUSION: TRUE" : "CONCLUSION: FALSE") << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CtlDiff, ::testing::ValuesIn(models()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

TEST(CtlDiffSet, CoversEnoughModelsAndBothVerdicts)
{
    // At least 20 models, and the hand verdicts are not all alike.
    std::vector<std::string> names = models();
    EXPECT_GE(names.size(), 20u);
    size_t holds = 0, fails = 0;
    for (const std::string &name : names)
        for (char v : annotations(testData("models/ctl/" + name + ".krm")).normal)
            (v == '1' ? holds : fails)++;
    EXPECT_GE(holds, 50u);
    EXPECT_GE(fails, 50u);
}

}  // namespace

// End-to-end harness: runs the built tamel in a fresh temporary directory and
// captures what it prints, its exit status and the files it leaves behind.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
    std::string dir;   // the fresh working directory of the run (removed by ~RunResult)
    std::string out;   // standard output
    std::string err;   // standard error
    int status = -1;   // exit status 0..255, or -signal when killed by a signal
    double seconds = 0; // wall-clock time of the run
    long maxrsskb = 0;  // largest resident set of the run, in kilobytes

    RunResult() = default;
    RunResult(const RunResult &) = delete;
    RunResult &operator=(const RunResult &) = delete;
    RunResult(RunResult &&o) noexcept;
    ~RunResult();

    // Contents of a file in the run directory ("" when missing).
    std::string file(const std::string &name) const;
    bool exists(const std::string &name) const;
    // Names of all files in the run directory, sorted.
    std::vector<std::string> files() const;
};

struct RunSpec {
    std::vector<std::string> args;                             // words after the program name
    std::vector<std::pair<std::string, std::string>> files;    // (name, contents) written first; a name may hold directories; "#!..." made executable
    std::vector<std::string> fixtures;                         // names under tests/e2e/models/ copied in
    std::string input;                                         // standard input
    unsigned limit = 60;                                       // seconds before the run is killed (SIGALRM)
    unsigned long long addressspace = 0;                       // bytes of address space the run may take (RLIMIT_AS), 0: no limit
};

// Runs tamel once, in a new directory, killed after spec.limit seconds.
RunResult runTamel(const RunSpec &spec);
// The same with another build of tamel (the path of its program).
RunResult runProgram(const std::string &program, const RunSpec &spec);
inline RunResult runArgs(std::vector<std::string> args) { return runTamel(RunSpec{std::move(args), {}, {}, {}}); }

// An external program that some tests run (a solver): "" when it is
// installed (a path, or a name found on the PATH), else a message that
// names the Debian package to install.  REQUIRE_PROGRAM fails the test with
// that message before it runs anything.
std::string missingProgram(const std::string &program, const std::string &package);
#define REQUIRE_PROGRAM(program, package)                                 \
    do {                                                                  \
        std::string missing_ = missingProgram(program, package);          \
        if (!missing_.empty())                                            \
            GTEST_FAIL() << missing_;                                     \
    } while (0)

// The first line of every run's standard output, and the loader's line for
// a model without int variables.
inline const std::string VERSION = "VERSION:    tamel 0.1\n";
inline const std::string INTWIDTH = "INFO:       int=i0\n";

// The last line of a run's output, without its line feed (the verdict line).
inline std::string lastline(const std::string &out)
{
    size_t end = out.size() && out.back() == '\n' ? out.size() - 1 : out.size();
    size_t start = out.rfind('\n', end ? end - 1 : 0);
    start = start == std::string::npos ? 0 : start + 1;
    return out.substr(start, end - start);
}

// The text with every elapsed time ("time=12", "time = 12") shown as T.
std::string notime(const std::string &text);

// Contents of tests/e2e/<rel> (fixture models, golden outputs).
std::string testData(const std::string &rel);

// The file name of a fixture model (a path under tests/e2e/models/).
inline std::string fixtureName(const std::string &fixture) { return fixture.substr(fixture.rfind('/') + 1); }

// Runs tamel with the fixture model copied into the run directory under its
// file name, beside the given files.
inline RunResult runModel(std::vector<std::string> args, const std::string &model,
                          std::vector<std::pair<std::string, std::string>> files = {})
{
    files.emplace_back(fixtureName(model), testData("models/" + model));
    return runTamel(RunSpec{std::move(args), std::move(files), {}, ""});
}

// The states of a bounded counterexample file ("STATE p-j" blocks of
// "\tname =\tvalue" lines): path -> steps -> variable -> value.  The steps
// of each path must come in order (checked).
using cexfile = std::map<int, std::vector<std::map<std::string, int>>>;
cexfile readcex(const std::string &text);

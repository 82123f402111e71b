// End-to-end harness: fork/exec of the built tamel in a fresh directory.
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened inserts nothing, so the result is
// "".
static std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent directories first, so a RunSpec file name such as "sub/m.krm" can be written.
static void spit(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Clears the source's directory so that only the new object's destructor removes the run
// directory.
RunResult::RunResult(RunResult &&o) noexcept
    : dir(std::move(o.dir)), out(std::move(o.out)), err(std::move(o.err)), status(o.status)
{
    o.dir.clear();
}

RunResult::~RunResult()
{
    if (!dir.empty()) {
        std::error_code ec;
        // Uses the error_code overload so that a failed removal never throws out of the
        // destructor.
        fs::remove_all(dir, ec);
    }
}

std::string RunResult::file(const std::string &name) const { return slurp(fs::path(dir) / name); }
bool RunResult::exists(const std::string &name) const { return fs::exists(fs::path(dir) / name); }

std::vector<std::string> RunResult::files() const
{
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted, because directory iteration order is unspecified and tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string testData(const std::string &rel) { return slurp(fs::path(TAMEL_TEST_DIR) / "e2e" / rel); }

RunResult runTamel(const RunSpec &spec) { return runProgram(TAMEL_BIN, spec); }

// The run directory is set up before the fork: spec files, then fixtures copied over them, then
// standard input. The child then runs the program, and the parent waits and collects the output
// files.
RunResult runProgram(const std::string &program, const RunSpec &spec)
{
    RunResult r;
    std::string tmpl = (fs::temp_directory_path() / "tamel-e2e-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl becomes the real directory name.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    r.dir = tmpl;
    for (auto &[name, text] : spec.files) {
        spit(fs::path(r.dir) / name, text);
        // A text starting with "#!" is a script that tamel may run, so the owner gets execute
        // permission.
        if (text.rfind("#!", 0) == 0)
            fs::permissions(fs::path(r.dir) / name, fs::perms::owner_exec, fs::perm_options::add);
    }
    for (auto &name : spec.fixtures)
        fs::copy_file(fs::path(TAMEL_TEST_DIR) / "e2e" / "models" / name, fs::path(r.dir) / name,
                      fs::copy_options::overwrite_existing);

    // Standard streams go through files in a sibling directory so that the
    // run directory holds only what tamel itself writes.
    std::string io = tmpl + ".io";
    fs::create_directory(io);
    spit(fs::path(io) / "in", spec.input);

    std::vector<std::string> words{program};
    words.insert(words.end(), spec.args.begin(), spec.args.end());
    // The pointers point into words, which stays alive in the child until execv copies them.
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // Every failure in the child ends with _exit(127), so the child never returns into the test
    // process or runs its destructors.
    if (pid == 0) {
        if (chdir(r.dir.c_str()) != 0)
            _exit(127);
        int in = open((io + "/in").c_str(), O_RDONLY);
        int out = open((io + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (spec.addressspace) {
            struct rlimit space = {spec.addressspace, spec.addressspace};
            if (setrlimit(RLIMIT_AS, &space) != 0)
                _exit(127);
        }
        // The alarm survives execv; SIGALRM's default action kills the program, which then reports
        // status -SIGALRM.
        alarm(spec.limit);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto start = std::chrono::steady_clock::now();
    int st = 0;
    struct rusage use {};
    // Retries until wait4 reaps the child, for example after an interrupted wait; use receives the
    // child's resource usage.
    while (wait4(pid, &st, 0, &use) < 0) {
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.maxrsskb = use.ru_maxrss;
    // A normal exit gives 0..255, and a death by signal gives the negated signal number.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    r.out = slurp(fs::path(io) / "out");
    r.err = slurp(fs::path(io) / "err");
    std::error_code ec;
    fs::remove_all(io, ec);
    return r;
}

std::string notime(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // Example: "time=12 s" becomes "time=T s". "time=x" stays as it is, because a digit must
        // follow the marker.
        size_t n = text.compare(i, 5, "time=") == 0 ? 5 : text.compare(i, 7, "time = ") == 0 ? 7 : 0;
        if (n && i + n < text.size() && std::isdigit(static_cast<unsigned char>(text[i + n]))) {
            out += text.substr(i, n) + "T";
            for (i += n; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));)
                i++;
        } else {
            out += text[i++];
        }
    }
    return out;
}

cexfile readcex(const std::string &text)
{
    cexfile c;
    std::istringstream in(text);
    std::string line;
    // Lines before the first "STATE" line have no state to fill and are skipped. The pointer is
    // reset after each emplace_back, so reallocation cannot leave it dangling.
    std::map<std::string, int> *state = nullptr;
    while (std::getline(in, line)) {
        int p = 0, j = 0;
        char name[64];
        int v = 0;
        if (std::sscanf(line.c_str(), "STATE %d-%d", &p, &j) == 2) {
            auto &steps = c[p];
            // For example, "STATE 1-0" followed by "STATE 1-2" fails here, because the second step
            // would be index 1.
            EXPECT_EQ(static_cast<int>(steps.size()), j) << "steps in order";
            steps.emplace_back();
            state = &steps.back();
        } else if (state && std::sscanf(line.c_str(), "\t%63s =\t%d", name, &v) == 2) {
            (*state)[name] = v;
        }
    }
    return c;
}

std::string missingProgram(const std::string &program, const std::string &package)
{
    auto runnable = [](const std::string &path) { return access(path.c_str(), X_OK) == 0; };
    if (program.find('/') != std::string::npos) {
        if (runnable(program))
            return "";
    } else if (const char *path = std::getenv("PATH")) {
        std::string dirs = path;
        // The loop runs while start <= size, so a trailing ':' still yields a final empty entry.
        // An empty entry means ".": for "/bin::/usr/bin", the middle entry checks "./" + program.
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string dir = end > start ? dirs.substr(start, end - start) : ".";
            if (runnable(dir + "/" + program))
                return "";
            start = end + 1;
        }
    }
    return program + " is not installed: this test runs it; install the Debian package " + package +
           " (tools/testdeps.sh installs everything the tests need)";
}

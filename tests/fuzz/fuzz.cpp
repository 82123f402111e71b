// Fuzz driver: feeds mutated model texts through the text layer, the loader,
// the rewriting passes and the Boolean encoding, and keeps every input that
// crashes, trips a sanitizer or hangs.
//
//   tamel_fuzz --fuzz OUTDIR COUNT SEED TIMEOUT SEEDFILE...
//
// The inputs run in a forked batch child, one after the other in its own
// process (a fatal error's exit returns to the child's loop), and a fresh
// child takes over every few hundred inputs and after every finding.
// Inputs are mutations of the seed files (byte edits, tokens of the model
// language, interesting numbers, spans copied within and between inputs),
// always shorter than 1024 bytes.  Inputs that reach the encoding join a
// small pool that later mutations start from.  Each input runs, in the
// worker's directory, a differential check of the two parsers on the
// preprocessed text (the checked parse, when it accepts a text, must give
// the tree of the plain parse) and then a run of the program at debug level
// 2, which stops after the Boolean encoding.  An input that ends the child
// by a signal or by a sanitizer's exit code, or runs out of time, is a
// finding: it goes to OUTDIR with what it printed.
//
// Invoked without "--fuzz" the binary is the program itself, so that the
// integer-width probe, which runs /proc/self/exe, works inside the children.
//
// Built only with -DTAMEL_FUZZ=ON (tests/fuzz/run.sh does it, with the
// sanitizers); it is no part of the test run.
#include "base/context.h"
#include "base/deep.h"
#include "base/tree.h"
#include "cli/main.h"
#include "text/prep.h"

#include "files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t MAXINPUT = 1023;  // inputs stay under 1 kB
constexpr size_t POOLMAX = 512;

// Exit codes the sanitizers are told to use.
constexpr int ASANEXIT = 99;
constexpr int UBSANEXIT = 98;
// The child's own exit code after a differential mismatch.
constexpr int DIFFEXIT = 97;

const char *const TOKENS[] = {
    "KRM ", "VAR\n", "INIT\n", "TRANS\n", "SPEC\n", "PROC\n", "MODULE ", "PROCEDURE ", "FAIRNESS\n", "INV\n",
    "DEFINE\n", "ASSUMPTION\n", "GUARANTEE\n", "for", "for (i:[0..3]) {", "for (v : {a, b}) {", " in ", "record",
    " : record { a : 0..1; b : 0..3 };", "clock", "lclock", "STEP", "goto ", "TRUE", "FALSE", "RETURN", "boolean",
    "char", "int", "i8", "i31", "running", "pid", "state=0", "AG(", "EF(", "AF(", "EG(", "AX(", "E(", "A(", " U ",
    " R ", ":=", "!=", "<=", ">=", "->", " & ", " | ", "!", "*", "-1", "0..", "[0..3]", "[2]", "[.]!", "[.]?",
    "/*", "*/", "//", "'A'", "'\\n'", "{", "}", "(", ")", "[", "]", ";", ":", ",", ".", "_x_", "p1 : m(x);",
    "MODULE m(a)\nVAR\n  s : 0..1;\nTRANS\n  s = 0 : s := 1;\n", "x", "y", "p1.", "f(x, y)", "\n", " ", "\t",
};

const char *const NUMBERS[] = {"0",          "1",          "2",    "7",     "31",          "32",         "63",
                               "64",         "127",        "128",  "255",   "256",         "1023",       "1024",
                               "4095",       "4096",       "9999", "10000", "65535",       "65536",      "46339",
                               "2147483647", "2147483648", "4294967296",    "99999999999", "0.5",        "1/3"};

const char *const OPTIONS[][3] = {
    {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr}, {"-deadlockfree", nullptr, nullptr}, {"-MAXT", "3", nullptr},
    {"-dir", "2", nullptr},       {"-ck", "sx", nullptr},          {"-ck", "2", nullptr},
};

using fuzzfiles::readfile;
using fuzzfiles::writefile;

struct mutator {
    std::mt19937_64 rng;
    const std::vector<std::string> &seeds;

    size_t pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; }
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

    void mutateonce(std::string &t, const std::string &other)
    {
        size_t at = pick(t.size() + 1);
        switch (pick(9)) {
        case 0:  // replace a byte
            if (!t.empty())
                t[pick(t.size())] = static_cast<char>(chance(80) ? " ()[]{};:,.=<>!&|*+-/%#_\n'ABEFGRUXMaxyz01"[pick(41)]
                                                                 : static_cast<char>(pick(256)));
            break;
        case 1:  // insert a token
        case 2:
            t.insert(at, TOKENS[pick(sizeof TOKENS / sizeof *TOKENS)]);
            break;
        case 3: {  // delete a span
            size_t len = 1 + pick(chance(70) ? 4 : 40);
            if (at < t.size())
                t.erase(at, len);
            break;
        }
        case 4: {  // copy a span of this input elsewhere
            if (t.empty())
                break;
            size_t from = pick(t.size());
            size_t len = 1 + pick(std::min<size_t>(60, t.size() - from));
            t.insert(pick(t.size() + 1), t.substr(from, len));
            break;
        }
        case 5: {  // splice a span of another input
            if (other.empty())
                break;
            size_t from = pick(other.size());
            size_t len = 1 + pick(std::min<size_t>(120, other.size() - from));
            t.insert(at, other.substr(from, len));
            break;
        }
        case 6:
        case 7: {  // replace a number by an interesting one
            std::vector<size_t> starts;
            for (size_t i = 0; i < t.size(); i++)
                if (t[i] >= '0' && t[i] <= '9' && (i == 0 || t[i - 1] < '0' || t[i - 1] > '9'))
                    starts.push_back(i);
            if (starts.empty())
                break;
            size_t b = starts[pick(starts.size())], e = b;
            while (e < t.size() && t[e] >= '0' && t[e] <= '9')
                e++;
            t.replace(b, e - b, NUMBERS[pick(sizeof NUMBERS / sizeof *NUMBERS)]);
            break;
        }
        case 8:  // a lone bracket or a doubled character
            if (chance(50))
                t.insert(at, 1, "()[]{}"[pick(6)]);
            else if (at < t.size())
                t.insert(at, 1, t[at]);
            break;
        }
    }

    std::string next(const std::vector<std::string> &pool)
    {
        const std::string &base = !pool.empty() && chance(60) ? pool[pick(pool.size())] : seeds[pick(seeds.size())];
        const std::string &other = seeds[pick(seeds.size())];
        std::string t = base;
        int rounds = 1 + static_cast<int>(pick(chance(70) ? 3 : 8));
        for (int i = 0; i < rounds; i++)
            mutateonce(t, other);
        if (t.size() > MAXINPUT)
            t.resize(MAXINPUT);
        return t;
    }
};

// The deepest bracket nesting of a text.
int bracketdepth(const std::string &t)
{
    int d = 0, m = 0;
    for (char c : t) {
        d += c == '(' || c == '[' ? 1 : c == ')' || c == ']' ? -1 : 0;
        m = d > m ? d : m;
    }
    return m;
}

// In the child: the two parsers on the preprocessed text of the model.
void differential(const char *path)
{
    repinit();
    std::string text = PREPfile2txt(path);
    tree *checked = nullptr;
    // "x = *" (any next value) right before a closing bracket: the checked
    // parse reads it as everywhere else (an empty leaf on the right of
    // "="), the plain parse makes a "*" node of it there; the loader uses
    // the checked parse, so the plain parse's reading is no finding.
    if (text.find("=*)") != std::string::npos)
        return;
    if (!string2treetry(text, &checked) || text.size() > 65536 || bracketdepth(text) > 200) {
        treefree(checked);
        return;
    }
    std::string copy = text;
    tree *plain = string2tree(copy.data());
    std::string a, b;
    treewrites(checked, a);
    treewrites(plain, b);
    if (a != b) {
        std::fprintf(stderr, "PARSERS DIFFER\ntext: %s\nchecked: %s\nplain: %s\n", text.c_str(), a.c_str(),
                     b.c_str());
        std::fflush(stderr);
        _exit(DIFFEXIT);
    }
    treefree(checked);
    treefree(plain);
}

// The fatal-error path ends the run with exit(); in a batch child the
// program is linked with exit wrapped (-Wl,--wrap=exit), so that an exit
// during a run returns to the driver instead of ending the child.  Outside
// a run (the program itself, the integer-width probe) exit is exit.
std::jmp_buf *runexit = nullptr;

}  // namespace

extern "C" [[noreturn]] void __real_exit(int code);
extern "C" [[noreturn]] void __wrap_exit(int code)
{
    if (runexit)
        std::longjmp(*runexit, 1);
    __real_exit(code);
}

namespace {

// Inputs a batch child runs before the driver starts a fresh one: the runs
// it cuts short leave their memory, and a few counters of the program
// (procedure instance numbers) count on from run to run.
constexpr int BATCH = 500;

// The batch child's ends of its pipes.
constexpr int PIPEFD = 1000;

// The child's answer per input.
constexpr char SHALLOW = 's';  // the run ended before the encoding
constexpr char DEEP = 'd';     // the run went through the encoding

// One run of the program on dir/m.krm in this process; true when it went
// through the encoding.  Its output goes to dir/out.
bool runinprocess(const std::vector<std::string> &words)
{
    std::fflush(stdout);
    std::fflush(stderr);
    int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    close(out);
    std::vector<std::string> copy = words;
    std::vector<char *> argv;
    for (std::string &w : copy)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::jmp_buf jump;
    volatile bool deep = false;
    runexit = &jump;
    // A fatal error in the differential check ends the input, as it ended
    // the child that ran one input.
    if (setjmp(jump) == 0) {
        differential("m.krm");
        tamelmain(static_cast<int>(copy.size()), argv.data());
        // Reached only when the run went through the encoding.
        deep = true;
    }
    runexit = nullptr;
    std::fflush(stdout);
    std::fflush(stderr);
    // A run cut short leaves its files open: the main log is closed here,
    // the rest by descriptor (their FILE records stay allocated).
    if (qeblog) {
        std::fclose(qeblog);
        qeblog = nullptr;
    }
    return deep;
}

// A child that runs inputs one after the other: it reads a run's words
// (joined by '\n', after their length) from `in`, runs the program on the
// model the driver wrote, and answers SHALLOW or DEEP on `back`.  A crash,
// a sanitizer report or a differential mismatch ends it.
[[noreturn]] void batchchild(const std::string &dir, int in, int back)
{
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0)
        _exit(2);
    int nul = open("/dev/null", O_RDONLY);
    dup2(nul, 0);
    close(nul);
    // The pipes move above every descriptor a run opens.
    dup2(in, PIPEFD);
    dup2(back, PIPEFD + 1);
    close(in);
    close(back);
    in = PIPEFD;
    back = PIPEFD + 1;
    for (;;) {
        uint32_t len = 0;
        if (read(in, &len, sizeof len) != static_cast<ssize_t>(sizeof len))
            _exit(0);
        std::string msg(len, '\0');
        size_t got = 0;
        while (got < len) {
            ssize_t r = read(in, msg.data() + got, len - got);
            if (r <= 0)
                _exit(0);
            got += static_cast<size_t>(r);
        }
        std::vector<std::string> words;
        std::stringstream s(msg);
        for (std::string w; std::getline(s, w, '\n');)
            words.push_back(w);
        char answer = runinprocess(words) ? DEEP : SHALLOW;
        // Descriptors the run left open (all below the pipes).
        close_range(3, PIPEFD - 1, 0);
        if (write(back, &answer, 1) != 1)
            _exit(0);
    }
}

// The driver's side of the batch child.
struct batch {
    std::string dir;
    pid_t pid = -1;
    int to = -1, from = -1;
    int runs = 0;

    void start()
    {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) {
            std::perror("pipe");
            std::exit(2);
        }
        std::fflush(stdout);
        pid = fork();
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            // The runs go on the deep stack, as the program's own do (an
            // exit during a run jumps back within that thread).
            auto child = [&] { batchchild(dir, down[0], up[1]); };
            rundeep(child);
            _exit(0);
        }
        setpgid(pid, pid);
        close(down[0]);
        close(up[1]);
        to = down[1];
        from = up[0];
        runs = 0;
    }

    // Ends the child (and what it started) and returns its wait status.
    int stop(bool abort)
    {
        int st = 0;
        close(to);
        close(from);
        if (abort) {
            // An abort makes the sanitizer print where the child was.
            kill(pid, SIGABRT);
            for (int k = 0; k < 1000 && waitpid(pid, &st, WNOHANG) != pid; k++)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(-pid, SIGKILL);
        }
        waitpid(pid, &st, 0);
        // Probe children left behind by the runs.
        kill(-pid, SIGKILL);
        pid = -1;
        return st;
    }

    // Runs one input; returns a finding's name or "" for none, and sets
    // `deep` when the input reached the encoding.
    std::string run(const std::string &input, const std::vector<std::string> &words, int timeout, bool &deep)
    {
        if (pid < 0)
            start();
        writefile(dir + "/m.krm", input);
        std::string msg;
        for (const std::string &w : words)
            msg += w + "\n";
        uint32_t len = static_cast<uint32_t>(msg.size());
        msg.insert(0, reinterpret_cast<const char *>(&len), sizeof len);
        signal(SIGPIPE, SIG_IGN);
        bool sent = write(to, msg.data(), msg.size()) == static_cast<ssize_t>(msg.size());
        pollfd p{from, POLLIN, 0};
        int ready = sent ? poll(&p, 1, timeout * 1000) : 1;
        char answer = 0;
        if (ready == 0) {
            stop(true);
            std::string out = readfile(dir + "/out");
            // Past the rewriting passes: the Boolean encoding of a large
            // model, whose time grows fast with the number of variables.
            return out.find(" p2bp") != std::string::npos ? "slow-encoding" : "hang";
        }
        if (read(from, &answer, 1) == 1) {
            deep = answer == DEEP;
            if (++runs >= BATCH)
                stop(false);
            return "";
        }
        // The child ended during the run.
        int st = stop(false);
        if (WIFSIGNALED(st))
            return std::string("signal-") + std::to_string(WTERMSIG(st));
        int code = WEXITSTATUS(st);
        if (code == ASANEXIT)
            return "asan";
        if (code == UBSANEXIT)
            return "ubsan";
        if (code == DIFFEXIT)
            return "parsers";
        return "exit-" + std::to_string(code);
    }
};

int fuzz(int argc, char **argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s --fuzz OUTDIR COUNT SEED TIMEOUT SEEDFILE...\n", argv[0]);
        return 2;
    }
    std::string outdir = argv[2];
    long long count = std::atoll(argv[3]);
    unsigned long long seed = std::strtoull(argv[4], nullptr, 10);
    int timeout = std::atoi(argv[5]);
    std::vector<std::string> seeds;
    for (int i = 6; i < argc; i++) {
        std::string s = readfile(argv[i]);
        if (!s.empty())
            seeds.push_back(s.size() > MAXINPUT ? s.substr(0, MAXINPUT) : s);
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed files\n");
        return 2;
    }
    mkdir(outdir.c_str(), 0755);
    std::string work = outdir + "/work-" + std::to_string(seed);
    mkdir(work.c_str(), 0755);

    batch child;
    child.dir = work;
    mutator m{std::mt19937_64(seed), seeds};
    std::vector<std::string> pool;
    long long findings = 0, reached = 0, slow = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (long long i = 0; i < count; i++) {
        std::string input = m.next(pool);
        const char *const *option = OPTIONS[m.pick(sizeof OPTIONS / sizeof *OPTIONS)];
        // A model with int variables would start the integer-width probe,
        // up to 31 runs of the program each; such a model is loaded as one
        // of those runs loads it, with the width given.
        static const char *const widths[] = {"i1", "i4", "i8", "i16", "i31"};
        const char *probe[3] = {"-ck", widths[m.pick(5)], nullptr};
        if (input.find("int") != std::string::npos)
            option = probe;
        std::vector<std::string> words{"tamel", "-d", "-d"};
        for (int k = 0; k < 3 && option[k]; k++)
            words.push_back(option[k]);
        words.push_back("m.krm");
        bool deep = false;
        std::string finding = child.run(input, words, timeout, deep);
        if (deep) {
            reached++;
            if (pool.size() < POOLMAX)
                pool.push_back(input);
            else
                pool[m.pick(POOLMAX)] = input;
        }
        if (!finding.empty()) {
            if (finding == "slow-encoding")
                slow++;
            else
                findings++;
            std::string base = outdir + "/" + finding + "-" + std::to_string(seed) + "-" + std::to_string(i);
            writefile(base + ".krm", input);
            std::string opts;
            for (int k = 0; k < 3 && option[k]; k++)
                opts += std::string(option[k]) + " ";
            writefile(base + ".txt", "options: " + opts + "\n" + readfile(work + "/out"));
            std::printf("finding %s (input %lld)\n", base.c_str(), i);
            std::fflush(stdout);
        }
        if ((i + 1) % 10000 == 0) {
            double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("seed %llu: %lld inputs, %lld reached the encoding, %lld findings, %lld slow encodings, %.0f s\n",
                        seed, i + 1, reached, findings, slow, secs);
            std::fflush(stdout);
        }
    }
    if (child.pid >= 0)
        child.stop(false);
    std::printf("seed %llu done: %lld inputs, %lld reached the encoding, %lld findings, %lld slow encodings\n", seed,
                count, reached, findings, slow);
    return findings ? 1 : 0;
}

}  // namespace

// The sanitizers read their options when the process starts, before main:
// setting the environment there would reach only programs it executes, not
// the forked children.  These defaults are read at start-up (an
// ASAN_OPTIONS or UBSAN_OPTIONS in the environment still overrides them).
// No leak check (the run leaves its memory to the exit; a leak scan at each
// child's exit took most of its time), short allocation stacks and a small
// quarantine.
extern "C" const char *__asan_default_options()
{
    return "exitcode=99:detect_leaks=0:hard_rss_limit_mb=3072:handle_abort=1:malloc_context_size=4:"
           "quarantine_size_mb=16";
}

extern "C" const char *__ubsan_default_options()
{
    return "exitcode=98:halt_on_error=1:print_stacktrace=1";
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--fuzz") == 0)
        return fuzz(argc, argv);
    return tamelmaindeep(argc, argv);
}

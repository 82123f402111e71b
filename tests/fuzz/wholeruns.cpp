// Whole-run mutation campaign: makes mutants of model files, runs each one
// with a built tamel (the sanitizer build) under every option set of
// OPTIONSETS, each run in a fresh directory with a time limit, and counts
// what the runs ended with.
//
//   wholeruns TAMEL OUTDIR RUNS WORKERS TIMEOUT SEED MODEL...
//
// The mutants of each model: one line deleted, one line doubled, the ':' of
// one transition removed, "//" put somewhere into one line, one number made
// 0, 1, large or negative, one number given a fraction or a glued suffix
// ('2.5', '2 .5', '2.0.1', '2..3', '2.', '2x'), and one name nested deeply
// (round, index and curly brackets, repeated prefix operators, long
// operator chains, at depths from 20 to 40,000).  Every model runs once unchanged; the mutants
// are taken from the kinds in turn, in an order the seed shuffles, until
// RUNS runs are planned (each mutant under every option set).  WORKERS runs
// go on at a time; a run still going after TIMEOUT seconds is killed with
// its process group.  The sanitizers get a resident-memory limit
// (MEMLIMITMB) in place of an address-space limit, which they do not
// tolerate, and the runs the default 8 MB stack.
//
// Each run's outcome is its CONCLUSION (TRUE, FALSE, UNKNOWN), its fatal
// error's tag, a signal, a sanitizer report, the memory limit, the time
// limit, or "other".  Findings go to OUTDIR/findings/ (the mutant as a
// model, and a .txt with the options, the outcome and what the run
// printed): every signal, every sanitizer report, every mutant that lost a
// transition's ':' and still got a verdict (or ended otherwise than with a
// fatal error), every mutant whose number in a VAR, INIT, TRANS, FAIRNESS,
// SPEC, ASSUMPTION or GUARANTEE part was given a fraction or a suffix and
// still got a verdict (except a fraction in a model with a clock, whose
// constants may have one, and a letter in a model with procedures, which
// only the procedures that run check), every exit status that does not go
// with the outcome, and
// samples of the runs that hit the memory or time limit and of the
// verdicts on the other mutants of numbers.  OUTDIR/slow.txt
// lists every run over SLOWSECONDS seconds and OUTDIR/big.txt every run
// over BIGMB MB of resident memory, with the size of the model.  The counts
// (also by option set) end the output, and OUTDIR/counts.txt holds them as
// they stand every 200 runs.  The exit status is 1 when there was a signal,
// a sanitizer report, a verdict or crash on a mutant without a transition's
// ':', a verdict on a number with a fraction or a suffix where none may
// stand, or a status that does not go with the outcome.
//
// With the environment variable WHOLERUNS_KINDS (kinds separated by commas,
// such as "fraction,number") only mutants of those kinds are planned.
//
// Compiled and run by tests/fuzz/wholeruns.sh; no part of the test run.
#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::vector<std::string>> OPTIONSETS = {
    {},
    {"-ck", "1"},
    {"-f"},
    {"-po2"},
    {"-SAT", "-bound", "5"},
    {"-SAT", "-LIN", "-bound", "5"},
    {"-QBF", "-bound", "3"},
    {"-QBFS", "-bound", "3"},
    {"-bcc", "-bound", "3"},
    {"-QBF"},
    {"-bcc"},
    {"-Om", "-ck", "1"},
    {"-Ovord"},
    {"-ck", "df"},
    {"-ck", "tt"},
};

constexpr int ASANEXIT = 99;
constexpr int UBSANEXIT = 98;
constexpr long MEMLIMITMB = 2048;
constexpr double SLOWSECONDS = 20;
constexpr long BIGMB = 300;
// Saved samples per outcome for the runs that are no fault by themselves
// (time and memory limits, "other").
constexpr int SAMPLES = 100;

const char *const KINDS[] = {"delete", "duplicate", "colon", "comment", "number", "fraction", "nesting"};

using fuzzfiles::readfile;
using fuzzfiles::writefile;

bool contains(const std::string &s, const char *part) { return s.find(part) != std::string::npos; }

struct Model {
    std::string path, name, text;
};

struct Mutant {
    size_t model;
    std::string kind;  // "original" or one of KINDS
    std::string what;  // the change, for the findings and lists
    std::string text;
    // A "fraction" mutant whose number stands where a verdict would have
    // read it by its prefix: it must end with an error.
    bool mustfail = false;
};

// ---------------------------------------------------------------------------
// The model text as the mutations see it

bool isword(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// For each character of the text: whether a comment holds it.
std::vector<bool> commentmask(const std::string &t)
{
    std::vector<bool> in(t.size(), false);
    for (size_t i = 0; i < t.size();) {
        if (t.compare(i, 2, "//") == 0) {
            while (i < t.size() && t[i] != '\n')
                in[i++] = true;
        } else if (t.compare(i, 2, "/*") == 0) {
            size_t e = t.find("*/", i + 2);
            e = e == std::string::npos ? t.size() : e + 2;
            while (i < e)
                in[i++] = true;
        } else
            i++;
    }
    return in;
}

// For each character of the text: the part of a section it stands in (the
// last section keyword before it, found as the text layer finds them,
// anywhere outside comments).
std::vector<std::string> partmask(const std::string &t, const std::vector<bool> &comment)
{
    static const char *const KEYWORDS[] = {"PROCEDURE", "ASSUMPTION", "GUARANTEE", "FAIRNESS", "MODULE", "DEFINE",
                                           "TRANS",     "INIT",       "SPEC",      "PROC",     "VAR",    "INV",
                                           "KRM"};
    std::vector<std::string> part(t.size());
    std::string now;
    for (size_t i = 0; i < t.size(); i++) {
        if (!comment[i])
            for (const char *k : KEYWORDS)
                if (t.compare(i, std::strlen(k), k) == 0) {
                    now = k;
                    break;
                }
        part[i] = now;
    }
    return part;
}

std::vector<std::string> splitlines(const std::string &t)
{
    std::vector<std::string> lines;
    size_t s = 0;
    while (s < t.size()) {
        size_t e = t.find('\n', s);
        e = e == std::string::npos ? t.size() : e + 1;
        lines.push_back(t.substr(s, e - s));
        s = e;
    }
    return lines;
}

std::string repeat(const std::string &s, int n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

// ---------------------------------------------------------------------------
// The mutants of one model, by kind

void mutants(size_t index, const Model &m, std::mt19937_64 &rng, std::map<std::string, std::vector<Mutant>> &out)
{
    const std::string &t = m.text;
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    auto add = [&](const char *kind, std::string what, std::string text, bool mustfail = false) {
        if (text != t)
            out[kind].push_back(Mutant{index, kind, std::move(what), std::move(text), mustfail});
    };
    std::vector<std::string> lines = splitlines(t);
    std::vector<size_t> start;  // offset of each line
    for (size_t i = 0, at = 0; i < lines.size(); at += lines[i].size(), i++)
        start.push_back(at);
    for (size_t i = 0; i < lines.size(); i++) {
        add("delete", "line " + std::to_string(i + 1) + " deleted", t.substr(0, start[i]) + t.substr(start[i] + lines[i].size()));
        add("duplicate", "line " + std::to_string(i + 1) + " doubled", t.substr(0, start[i]) + lines[i] + t.substr(start[i]));
        size_t len = lines[i].size() - (lines[i].back() == '\n' ? 1 : 0);
        size_t at = pick(len + 1);
        add("comment", "\"//\" at line " + std::to_string(i + 1) + " column " + std::to_string(at + 1),
            t.substr(0, start[i] + at) + "//" + t.substr(start[i] + at));
    }
    std::vector<bool> comment = commentmask(t);
    std::vector<std::string> part = partmask(t, comment);
    auto lineof = [&](size_t at) { return std::to_string(std::upper_bound(start.begin(), start.end(), at) - start.begin()); };
    std::vector<size_t> names, exprnames;  // starts of lower-case names outside comments (in INIT, TRANS, SPEC)
    for (size_t i = 0; i < t.size(); i++) {
        if (comment[i])
            continue;
        char c = t[i];
        // The ':' between a transition's guard and its action: in a TRANS
        // part, neither ":=" nor the ':' of a for-loop's range.
        if (c == ':' && part[i] == "TRANS" && t.compare(i, 2, ":=") != 0 && t.compare(i, 2, ":[") != 0 &&
            (i == 0 || t[i - 1] != '\''))
            add("colon", "':' removed at line " + lineof(i), t.substr(0, i) + t.substr(i + 1));
        bool wordstart = i == 0 || !isword(t[i - 1]);
        if (std::isdigit(static_cast<unsigned char>(c)) && wordstart) {
            size_t e = i;
            while (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e])))
                e++;
            if (e < t.size() && isword(t[e]))
                continue;  // a word that starts with digits
            std::string num = t.substr(i, e - i);
            static const char *const LARGE[] = {"255", "65535", "2147483647", "4294967296", "99999999999"};
            const std::string values[] = {"0", "1", LARGE[pick(5)], pick(2) ? "-1" : "-" + num};
            for (const std::string &v : values)
                if (v != num)
                    add("number", num + " made " + v + " at line " + lineof(i), t.substr(0, i) + v + t.substr(e));
            // A fraction, and one suffix no number has.  A number in a
            // declaration or a formula must then stop the run, except a
            // fraction in a model with a clock (a clock constant may have
            // one), and a letter in a model with procedures (a procedure
            // that never runs has its names checked by no one).
            static const char *const SUFFIXES[] = {".0.1", "..3", ".", "x"};
            static const std::set<std::string> READ = {"VAR",  "INIT",       "TRANS",    "FAIRNESS",
                                                       "SPEC", "ASSUMPTION", "GUARANTEE"};
            bool read = READ.count(part[i]) > 0;
            const std::string fraction = pick(2) ? ".5" : " .5", suffix = SUFFIXES[pick(4)];
            add("fraction", num + " made " + num + fraction + " at line " + lineof(i),
                t.substr(0, i) + num + fraction + t.substr(e), read && !contains(t, "clock"));
            add("fraction", num + " made " + num + suffix + " at line " + lineof(i),
                t.substr(0, i) + num + suffix + t.substr(e),
                read && (suffix != "x" || !contains(t, "PROCEDURE")));
        }
        if (c >= 'a' && c <= 'z' && wordstart) {
            names.push_back(i);
            if (part[i] == "INIT" || part[i] == "TRANS" || part[i] == "SPEC")
                exprnames.push_back(i);
        }
    }
    // Deep nesting around one name (in INIT, TRANS or SPEC where there is
    // one): each shape at each depth, at a name of its own.
    const std::vector<size_t> &at = exprnames.empty() ? names : exprnames;
    if (at.empty())
        return;
    static const char *const SHAPES[] = {"round", "index", "curly", "not", "temporal", "minus", "and", "bracketsum"};
    for (const char *shape : SHAPES)
        for (int depth : {20, 1500, 40000}) {
            size_t b = at[pick(at.size())], e = b;
            while (e < t.size() && isword(t[e]))
                e++;
            std::string n = t.substr(b, e - b), s = shape, r;
            if (s == "round")
                r = repeat("(", depth) + n + repeat(")", depth);
            else if (s == "index")
                r = n + repeat("[", depth) + "0" + repeat("]", depth);
            else if (s == "curly")
                r = repeat("{", depth) + n + repeat("}", depth);
            else if (s == "not")
                r = repeat("!", depth) + n;
            else if (s == "temporal")
                r = repeat("AG", depth) + n;
            else if (s == "minus")
                r = repeat(n + "-", depth) + n;
            else if (s == "and")
                r = repeat(n + "&", depth) + n;
            else
                r = repeat("(" + n + "+", depth) + n + repeat(")", depth);
            add("nesting", s + " nesting " + std::to_string(depth) + " deep at '" + n + "' at line " + lineof(b),
                t.substr(0, b) + r + t.substr(e));
        }
}

// ---------------------------------------------------------------------------
// Running

struct Job {
    size_t mutant;
    size_t options;
};

struct Running {
    Job job;
    std::string dir;
    std::chrono::steady_clock::time_point start;
    bool killed = false;
};

std::string joined(const std::vector<std::string> &words)
{
    std::string s;
    for (const std::string &w : words)
        s += (s.empty() ? "" : " ") + w;
    return s.empty() ? "(none)" : s;
}

pid_t startrun(const std::string &tamel, const std::string &dir, const std::string &model,
               const std::vector<std::string> &options)
{
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid > 0) {
        setpgid(pid, pid);
        return pid;
    }
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0)
        _exit(2);
    int in = open("/dev/null", O_RDONLY);
    int out = open("stdout.run", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("stderr.run", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0)
        _exit(2);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    rlimit stack{8L << 20, 8L << 20};
    setrlimit(RLIMIT_STACK, &stack);
    std::string asan = "exitcode=" + std::to_string(ASANEXIT) +
                       ":detect_leaks=0:handle_abort=1:allocator_may_return_null=0:hard_rss_limit_mb=" +
                       std::to_string(MEMLIMITMB);
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    setenv("UBSAN_OPTIONS", ("exitcode=" + std::to_string(UBSANEXIT) + ":halt_on_error=1:print_stacktrace=1").c_str(),
           1);
    std::vector<std::string> words = {tamel};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(model);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(tamel.c_str(), argv.data());
    _exit(127);
}

// The first line of the text that holds `part`, from there on.
std::string lineat(const std::string &text, const char *part)
{
    size_t at = text.find(part);
    if (at == std::string::npos)
        return "";
    size_t e = text.find('\n', at);
    return text.substr(at, e == std::string::npos ? std::string::npos : e - at);
}

struct Outcome {
    std::string name;  // what the counts show
    bool fault = false;
};

// What a finished run ended with.
Outcome classify(int status, bool killed, const std::string &out, const std::string &err)
{
    bool sanitizer = contains(err, "ERROR: AddressSanitizer") || contains(err, "runtime error:") ||
                     contains(err, "ERROR: LeakSanitizer") || contains(err, "ERROR: UndefinedBehaviorSanitizer") ||
                     (WIFEXITED(status) && (WEXITSTATUS(status) == ASANEXIT || WEXITSTATUS(status) == UBSANEXIT));
    if (killed)
        return {"time limit"};
    if (sanitizer) {
        if (contains(err, "hard rss limit exhausted") || contains(err, "out of memory: allocator") ||
            contains(err, "allocation-size-too-big") || contains(err, "rss-limit-exceeded"))
            return {"memory limit"};
        std::string what = lineat(err, "runtime error:");
        if (what.empty()) {
            what = lineat(err, "ERROR: AddressSanitizer: ");
            size_t on = what.find(" on ");
            what = what.substr(0, on);
        }
        return {"sanitizer: " + (what.empty() ? std::string("exit code") : what.substr(0, 120)), true};
    }
    if (WIFSIGNALED(status))
        return {std::string("signal: ") + strsignal(WTERMSIG(status)), true};
    size_t c = out.rfind("CONCLUSION: ");
    if (c != std::string::npos) {
        std::string v = out.substr(c + 12, out.find_first_of(" \n", c + 12) - (c + 12));
        return {v};
    }
    size_t e = err.find_last_not_of('\n');
    e = e == std::string::npos ? 0 : e + 1;
    size_t b = e ? err.rfind('\n', e - 1) : std::string::npos;
    b = b == std::string::npos ? 0 : b + 1;
    std::string last = err.substr(b, e - b);
    if (last.size() > 6 && last.compare(last.size() - 6, 6, " error") == 0)
        return {"fatal: " + last.substr(0, last.size() - 6)};
    return {"other"};
}

// Whether the exit status goes with the outcome: 1 for TRUE, 255 for FALSE,
// 0 for a fatal error (UNKNOWN may end with 0 or, after an assumption that
// a call broke, 1).
bool statusfits(const std::string &outcome, int status)
{
    if (!WIFEXITED(status))
        return true;
    int code = WEXITSTATUS(status);
    if (outcome == "TRUE")
        return code == 1;
    if (outcome == "FALSE")
        return code == 255;
    if (outcome == "UNKNOWN")
        return code == 0 || code == 1;
    if (outcome.rfind("fatal: ", 0) == 0)
        return code == 0;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s TAMEL OUTDIR RUNS WORKERS TIMEOUT SEED MODEL...\n", argv[0]);
        return 2;
    }
    std::string tamel = argv[1], outdir = argv[2];
    long runs = std::atol(argv[3]);
    size_t workers = std::max(1L, std::atol(argv[4]));
    double timeout = std::atof(argv[5]);
    std::mt19937_64 rng(std::strtoull(argv[6], nullptr, 10));
    std::vector<Model> models;
    for (int i = 7; i < argc; i++) {
        std::string p = argv[i];
        models.push_back(Model{p, p.substr(p.rfind('/') + 1), readfile(p)});
    }
    std::filesystem::create_directories(outdir + "/findings");

    // The plan: every model unchanged, then the kinds in turn.
    std::vector<Mutant> plan;
    std::map<std::string, std::vector<Mutant>> bykind;
    for (size_t i = 0; i < models.size(); i++) {
        plan.push_back(Mutant{i, "original", "unchanged", models[i].text});
        mutants(i, models[i], rng, bykind);
    }
    std::set<std::string> seen;
    for (const Mutant &m : plan)
        seen.insert(m.text);
    std::map<std::string, size_t> next;
    for (auto &[kind, list] : bykind)
        std::shuffle(list.begin(), list.end(), rng);
    long wanted = (runs + static_cast<long>(OPTIONSETS.size()) - 1) / static_cast<long>(OPTIONSETS.size());
    std::map<std::string, long> made;
    // WHOLERUNS_KINDS, a list of kinds separated by commas, takes the
    // mutants of those kinds only.
    const char *only = std::getenv("WHOLERUNS_KINDS");
    auto taken = [&](const char *kind) {
        return !only || !*only || contains("," + std::string(only) + ",", ("," + std::string(kind) + ",").c_str());
    };
    for (bool more = true; more && static_cast<long>(plan.size()) < wanted;) {
        more = false;
        for (const char *kind : KINDS) {
            if (!taken(kind))
                continue;
            std::vector<Mutant> &list = bykind[kind];
            size_t &n = next[kind];
            while (n < list.size() && !seen.insert(list[n].text).second)
                n++;
            if (n < list.size() && static_cast<long>(plan.size()) < wanted) {
                plan.push_back(std::move(list[n++]));
                made[kind]++;
                more = true;
            }
        }
    }
    std::fprintf(stderr, "%zu models, %zu mutants planned:", models.size(), plan.size());
    for (const char *kind : KINDS)
        std::fprintf(stderr, " %s %ld of %zu,", kind, made[kind], bykind[kind].size());
    std::fprintf(stderr, " %zu option sets\n", OPTIONSETS.size());

    std::vector<Job> jobs;
    for (size_t m = 0; m < plan.size(); m++)
        for (size_t o = 0; o < OPTIONSETS.size(); o++)
            jobs.push_back(Job{m, o});
    // Runs of one mutant spread out, so that no two workers run the same
    // slow mutant side by side for long.
    std::shuffle(jobs.begin(), jobs.end(), rng);

    std::map<std::string, long> outcomes, coloncounts, fractioncounts;
    std::map<std::string, long> kindcounts;
    std::vector<std::map<std::string, long>> byoptions(OPTIONSETS.size());
    long done = 0, faults = 0, mismatches = 0, findings = 0, slow = 0, big = 0;
    std::map<std::string, int> samples;
    FILE *slowlist = std::fopen((outdir + "/slow.txt").c_str(), "w");
    FILE *biglist = std::fopen((outdir + "/big.txt").c_str(), "w");
    std::map<pid_t, Running> running;
    size_t nextjob = 0;
    auto began = std::chrono::steady_clock::now();

    // The counts so far, to `f`: at the end, and now and then into
    // OUTDIR/counts.txt while the campaign goes on.
    auto report = [&](FILE *f) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(f, "runs: %ld in %.0f s (%zu mutants and originals of %zu models, %zu option sets, %zu workers)\n",
                     done, seconds, plan.size(), models.size(), OPTIONSETS.size(), workers);
        std::fprintf(f, "runs by kind of mutant:\n");
        for (auto &[k, n] : kindcounts)
            std::fprintf(f, "  %-10s %7ld\n", k.c_str(), n);
        std::fprintf(f, "outcomes:\n");
        for (auto &[k, n] : outcomes)
            std::fprintf(f, "  %-40s %7ld\n", k.c_str(), n);
        std::fprintf(f, "outcomes by option set:\n");
        for (size_t o = 0; o < OPTIONSETS.size(); o++) {
            long n = 0;
            std::string each;
            for (auto &[k, c] : byoptions[o]) {
                n += c;
                each += ", " + k + " " + std::to_string(c);
            }
            std::fprintf(f, "  %-20s %6ld runs%s\n", joined(OPTIONSETS[o]).c_str(), n, each.c_str());
        }
        std::fprintf(f, "exit statuses that do not go with the outcome: %ld\n", mismatches);
        std::fprintf(f, "runs of mutants that lost a transition's ':', by outcome:\n");
        for (auto &[k, n] : coloncounts)
            std::fprintf(f, "  %-40s %7ld\n", k.c_str(), n);
        std::fprintf(f, "runs of mutants whose number got a fraction or a suffix, by outcome:\n");
        for (auto &[k, n] : fractioncounts)
            std::fprintf(f, "  %-40s %7ld\n", k.c_str(), n);
        std::fprintf(f, "runs over %.0f s: %ld (%s/slow.txt); runs over %ld MB: %ld (%s/big.txt)\n", SLOWSECONDS,
                     slow, outdir.c_str(), BIGMB, big, outdir.c_str());
        std::fprintf(f, "faults: %ld; files in %s/findings: %ld\n", faults, outdir.c_str(), findings);
        std::fflush(f);
    };

    auto finish = [&](pid_t pid, int status, const rusage &ru) {
        Running r = running[pid];
        running.erase(pid);
        kill(-pid, SIGKILL);  // whatever the run left behind (probe runs, solvers)
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
        long mb = ru.ru_maxrss / 1024;
        const Mutant &m = plan[r.job.mutant];
        const std::vector<std::string> &opts = OPTIONSETS[r.job.options];
        std::string out = readfile(r.dir + "/stdout.run"), err = readfile(r.dir + "/stderr.run");
        Outcome oc = classify(status, r.killed, out, err);
        outcomes[oc.name]++;
        byoptions[r.job.options][oc.name]++;
        kindcounts[m.kind]++;
        std::string note;
        bool save = oc.fault;
        if (!statusfits(oc.name, status)) {
            note = "exit status " + std::to_string(WEXITSTATUS(status)) + " after " + oc.name;
            mismatches++;
            save = oc.fault = true;
        }
        if (m.kind == "colon") {
            std::string c = contains(err, "transition without guard and action") ? "the transition error"
                            : oc.name == "TRUE" || oc.name == "FALSE" || oc.name == "UNKNOWN" ? "a verdict"
                            : oc.name.rfind("fatal: ", 0) == 0 ? "another " + oc.name
                                                               : oc.name;
            coloncounts[c]++;
            if (c == "a verdict" || !(c == "the transition error" || oc.name.rfind("fatal: ", 0) == 0)) {
                note = "a mutant without a transition's ':' ended with " + oc.name;
                save = oc.fault = true;
            }
        }
        if (m.kind == "fraction") {
            bool verdict = oc.name == "TRUE" || oc.name == "FALSE" || oc.name == "UNKNOWN";
            std::string c = contains(err, "not a whole number: ") || contains(err, "not a clock constant: ")
                                ? "the number error"
                            : verdict ? (m.mustfail ? "a verdict" : "a verdict where one may stand")
                            : oc.name.rfind("fatal: ", 0) == 0 ? "another " + oc.name
                                                               : oc.name;
            fractioncounts[c]++;
            if (c == "a verdict") {
                note = "a number given a fraction or a suffix in a formula ended with " + oc.name;
                save = oc.fault = true;
            } else if (c == "a verdict where one may stand") {
                save = samples[c]++ < SAMPLES;
            }
        }
        if (!oc.fault && (oc.name == "time limit" || oc.name == "memory limit" || oc.name == "other"))
            save = samples[oc.name]++ < SAMPLES;
        char line[1024];
        std::snprintf(line, sizeof line, "%7.1f s %6ld MB %6zu bytes  %-12s %-28s %-20s %s", seconds, mb,
                      m.text.size(), models[m.model].name.c_str(), joined(opts).c_str(), oc.name.c_str(),
                      m.what.c_str());
        if (seconds > SLOWSECONDS || r.killed) {
            std::fprintf(slowlist, "%s\n", line);
            std::fflush(slowlist);
            slow++;
        }
        if (mb > BIGMB) {
            std::fprintf(biglist, "%s\n", line);
            std::fflush(biglist);
            big++;
        }
        if (oc.fault)
            faults++;
        if (save) {
            findings++;
            char base[64];
            std::snprintf(base, sizeof base, "/findings/%05ld-%s", findings, m.kind.c_str());
            std::string stem = outdir + base;
            writefile(stem + "-" + models[m.model].name, m.text);
            std::string report = std::string(line) + "\n" + (note.empty() ? "" : note + "\n") +
                                 "model: " + models[m.model].path + "\nmutant: " + m.what +
                                 "\ncommand: tamel " + (opts.empty() ? "" : joined(opts) + " ") +
                                 models[m.model].name + "\nstatus: " +
                                 (WIFEXITED(status) ? std::to_string(WEXITSTATUS(status))
                                                    : "signal " + std::to_string(WTERMSIG(status))) +
                                 "\n--- stdout\n" + out.substr(0, 20000) + "\n--- stderr\n" + err.substr(0, 20000);
            writefile(stem + ".txt", report);
            if (oc.fault)
                std::fprintf(stderr, "FINDING %s: %s\n", stem.c_str(), line);
        }
        std::filesystem::remove_all(r.dir);
        if (++done % 1000 == 0)
            std::fprintf(stderr, "%ld runs, %ld faults, %.0f s\n", done, faults,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        if (done % 200 == 0)
            if (FILE *f = std::fopen((outdir + "/counts.txt").c_str(), "w")) {
                report(f);
                std::fclose(f);
            }
    };

    while (nextjob < jobs.size() || !running.empty()) {
        while (running.size() < workers && nextjob < jobs.size()) {
            Job j = jobs[nextjob++];
            const Mutant &m = plan[j.mutant];
            char tmpl[] = "/tmp/wholeruns.XXXXXX";
            if (!mkdtemp(tmpl)) {
                std::perror("mkdtemp");
                return 2;
            }
            const std::string name = models[m.model].name;
            writefile(std::string(tmpl) + "/" + name, m.text);
            pid_t pid = startrun(tamel, tmpl, name, OPTIONSETS[j.options]);
            running[pid] = Running{j, tmpl, std::chrono::steady_clock::now()};
        }
        int status = 0;
        rusage ru{};
        pid_t pid = wait4(-1, &status, WNOHANG, &ru);
        if (pid > 0 && running.count(pid)) {
            finish(pid, status, ru);
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        for (auto &[p, r] : running)
            if (!r.killed && std::chrono::duration<double>(now - r.start).count() > timeout) {
                kill(-p, SIGKILL);
                r.killed = true;
            }
        usleep(2000);
    }
    std::fclose(slowlist);
    std::fclose(biglist);

    report(stdout);
    return faults ? 1 : 0;
}

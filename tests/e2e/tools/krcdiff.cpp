// Differential campaign of the KRC translator (not part of ctest; run
// through krcdiff.sh).  For the seeds FIRSTSEED .. FIRSTSEED+COUNT-1 it runs
// one clean and one full random program each (krcdiff.h) and prints every
// disagreement with its program and assertion file, then the counts: by
// outcome, by kind of program, the reasons for assertions not checked, the
// models' integer widths and the slowest run.
//
// With BASE (another build of tamel) every plain program (krcgen.h) is also
// translated without its assertion file by both builds, and the model, the
// listing, the log, the standard output and the status must be the same
// byte for byte.  "show SEED [clean]" prints the program of a seed (the
// full one unless "clean" follows), its assertions and what tamel printed.
//
// Usage: krcdiff TAMEL FIRSTSEED COUNT [BASE]
//        krcdiff TAMEL show SEED [clean]
#include "../krcdiff.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: krcdiff TAMEL FIRSTSEED COUNT [BASE]\n");
        return 2;
    }
    std::string tamel = argv[1];
    if (std::string(argv[2]) == "show") {
        bool clean = argc > 4 && std::string(argv[4]) == "clean";
        krcdiff::outcome o = krcdiff::run(std::strtoull(argv[3], nullptr, 10), clean, tamel);
        std::printf("%s---\n%s---\n%s%s---\n%s%s\n", o.program.c_str(), o.sp.c_str(), o.out.c_str(), o.err.c_str(),
                    o.ok ? "agrees" : "disagrees: ", o.why.c_str());
        return 0;
    }
    uint64_t first = std::strtoull(argv[2], nullptr, 10);
    int count = std::atoi(argv[3]);
    std::string base = argc > 4 ? argv[4] : "";
    std::map<std::string, int> counts;
    for (const char *outcome : {"TRUE", "FALSE", "below 0 UNKNOWN", "char UNKNOWN", "index UNKNOWN", "division UNKNOWN",
                                "no initial state UNKNOWN", "unchecked UNKNOWN", "error", "other"})
        counts[std::string("outcome ") + outcome] = 0;
    counts["interpreter gave up"] = 0;
    int failures = 0;
    double slowest = 0;
    std::string slowseed;
    for (int i = 0; i < count; i++)
        for (bool clean : {true, false}) {
            uint64_t seed = first + static_cast<uint64_t>(i);
            krcdiff::outcome o = krcdiff::run(seed, clean, tamel);
            std::string kind = std::string(clean ? "clean " : "full ") + (o.clean ? "" : "(leaves out) ");
            counts["programs"]++;
            counts["outcome " + (o.kind.empty() ? "other" : o.kind)]++;
            counts[kind + (o.verdict.empty() ? "no CONCLUSION" : o.verdict)]++;
            if (o.plain)
                counts["plain programs"]++;
            if (o.refused)
                counts["  error at a call argument needing brackets"]++;
            if (o.mainafter)
                counts["main after another function"]++;
            if (!o.renamed.empty())
                counts["a name renamed, " + o.renamed + (o.renamed == "reserved" && o.kind == "error" ? " (error)" : "")]++;
            if (o.interpreted && o.c.verdict == 0)
                counts["interpreter gave up"]++;
            if (o.interpreted && !o.c.first.empty())
                counts["programs going below 0 or past the model (C)"]++;
            if (o.interpreted && o.c.undefined)
                counts["programs with undefined behaviour (C)"]++;
            if (o.interpreted && o.c.seen)
                counts["  of those going so before anything left out"]++;
            size_t w = o.out.find("INFO:       int=i");
            if (w != std::string::npos)
                counts["width i" + o.out.substr(w + 17, o.out.find('\n', w) - w - 17)]++;
            if (o.seconds > slowest) {
                slowest = o.seconds;
                slowseed = std::to_string(seed) + (clean ? " clean" : " full");
            }
            // Why assertions were not checked, by the first words of the
            // reason.
            for (size_t at = o.out.find("not checked: "); at != std::string::npos;
                 at = o.out.find("not checked: ", at + 1)) {
                std::string why = o.out.substr(at + 13, o.out.find('\n', at) - at - 13);
                size_t cut = why.find_first_of("(0123456789");
                if (why.rfind("it stands in function", 0) == 0 || why.rfind("it names", 0) == 0)
                    cut = why.find(' ', why.find(' ', why.find(' ', 3) + 1) + 1);
                counts["  not checked: " + why.substr(0, cut)]++;
            }
            if (!o.ok) {
                failures++;
                std::printf("=== seed %llu %s: %s\n%s---\n%s---\n%s%s\n", static_cast<unsigned long long>(seed),
                            clean ? "clean" : "full", o.why.c_str(), o.program.c_str(), o.sp.c_str(), o.out.c_str(),
                            o.err.c_str());
            }
            if (!base.empty() && o.plain) {
                RunSpec spec{{"-d", "-d", "-d", "-d", "-d", "-d", "-c", "p.c", "x"}, {{"p.c", o.program}}, {}, ""};
                RunResult a = runProgram(tamel, spec), b = runProgram(base, spec);
                bool same = a.out == b.out && a.err == b.err && a.status == b.status;
                for (const char *f : {"p.krm", "p.krc", "c2k.log"})
                    same = same && a.file(f) == b.file(f);
                counts[same ? "plain translation unchanged" : "plain translation changed"]++;
                if (!same) {
                    failures++;
                    std::printf("=== seed %llu %s: the translation differs from the base build's\n%s\n",
                                static_cast<unsigned long long>(seed), clean ? "clean" : "full", o.program.c_str());
                }
            }
        }
    for (auto &[what, n] : counts)
        std::printf("%-40s %d\n", what.c_str(), n);
    std::printf("%-40s %.2f s (seed %s)\n", "slowest run", slowest, slowseed.c_str());
    std::printf("%-40s %d\n", "failures", failures);
    return failures ? 1 : 0;
}

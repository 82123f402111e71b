// Differential campaign of the KRC translator (not part of ctest; run
// through krcdiff.sh).  For the seeds FIRSTSEED .. FIRSTSEED+COUNT-1 it runs
// one clean and one full random program each (krcdiff.h) and prints every
// disagreement with its program and assertion file, then the counts.
//
// With BASE (another build of tamel) every program is also translated
// without its assertion file by both builds, and the model, the listing,
// the log, the standard output and the status must be the same byte for
// byte.  "show SEED" prints the full program of a seed and its assertions.
//
// Usage: krcdiff TAMEL FIRSTSEED COUNT [BASE]
//        krcdiff TAMEL show SEED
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
        krcdiff::outcome o = krcdiff::run(std::strtoull(argv[3], nullptr, 10), false, tamel);
        std::printf("%s---\n%s---\n%s%s", o.program.c_str(), o.sp.c_str(), o.out.c_str(), o.err.c_str());
        return 0;
    }
    uint64_t first = std::strtoull(argv[2], nullptr, 10);
    int count = std::atoi(argv[3]);
    std::string base = argc > 4 ? argv[4] : "";
    std::map<std::string, int> counts;
    int failures = 0;
    for (int i = 0; i < count; i++)
        for (bool clean : {true, false}) {
            uint64_t seed = first + static_cast<uint64_t>(i);
            krcdiff::outcome o = krcdiff::run(seed, clean, tamel);
            std::string kind = std::string(clean ? "clean " : "full ") + (o.clean ? "" : "(leaves out) ");
            counts["programs"]++;
            counts[kind + o.verdict]++;
            if (o.expected == 0)
                counts["interpreter gave up"]++;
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
            if (!base.empty()) {
                RunSpec spec{{"-d", "-d", "-d", "-d", "-d", "-d", "-c", "p.c", "x"}, {{"p.c", o.program}}, {}, ""};
                RunResult a = runProgram(tamel, spec), b = runProgram(base, spec);
                bool same = a.out == b.out && a.err == b.err && a.status == b.status;
                for (const char *f : {"p.krm", "p.krc", "c2k.log"})
                    same = same && a.file(f) == b.file(f);
                counts[same ? "translation unchanged" : "translation changed"]++;
                if (!same) {
                    failures++;
                    std::printf("=== seed %llu %s: the translation differs from the base build's\n%s\n",
                                static_cast<unsigned long long>(seed), clean ? "clean" : "full", o.program.c_str());
                }
            }
        }
    for (auto &[what, n] : counts)
        std::printf("%-40s %d\n", what.c_str(), n);
    std::printf("%-40s %d\n", "failures", failures);
    return failures ? 1 : 0;
}

// Bounded checking driver and solver protocol: the method dispatch of
// `bmc`, the solver checks, the SAT loop over the bounds with its time
// limit and progress lines, the decision of one clause set by the internal
// solver or an external program, and the dump files of the setting "_".
// Called by run control on the bounded road.
#include "bounded/bmc.h"

#include "base/context.h"
#include "base/report.h"
#include "base/util.h"
#include "bounded/bp2s.h"
#include "program/tlf.h"
#include "solvers/satis.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

/* ---------------------------------------------------------------------
   Solvers
   --------------------------------------------------------------------- */

static bool isdump(const char *s) { return s && std::strcmp(s, "_") == 0; }
static bool isexternal(const char *s) { return s && s[0] != '_'; }

void checksolver(char *&setting, const char *label)
{
    if (!setting || isdump(setting))
        return;
    if (!fileok(setting)) {
        setting = nullptr;
        return;
    }
    std::printf("%s:  %s\n", label, setting);
}

int SOLVEapply_0(const char *program)
{
    std::string path = std::strchr(program, '/') ? program : std::string("./") + program;
    size_t len = std::strlen(program);
    bool minisat = len >= 7 && std::strcmp(program + len - 7, "minisat") == 0;
    std::vector<char *> argv{const_cast<char *>(path.c_str()), const_cast<char *>("logvbs.tmp")};
    if (minisat)
        argv.push_back(const_cast<char *>("logsat.cex"));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "logsat.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (!WIFEXITED(status))
        return -1;
    int code = WEXITSTATUS(status);
    return code == 10 ? 1 : code == 20 ? 0 : -1;
}

int SOLVEapply(const char *setting, cnfmodel *cnf, int polarity)
{
    int a;
    if (isexternal(setting)) {
        FILE *f = std::fopen("logvbs.tmp", "w");
        if (!f)
            fatal("logvbs.tmp");
        cnfmodelwrite(cnf, f);
        std::fclose(f);
        // A solver that writes no model must not leave an earlier run's
        // model to be read as this one's.
        std::remove("logsat.cex");
        a = SOLVEapply_0(setting);
    } else {
        a = SATapply(cnf);
    }
    if (a < 0)
        return 0;
    if (polarity)
        return a == 0 ? 1 : 0;
    return a == 1 ? -1 : 0;
}

std::string dumpname(int polarity, int k, char fill)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, ".tamel_%i.%3i", polarity, k);
    for (char *c = buf; *c; c++)
        if (*c == ' ')
            *c = fill;
    return buf;
}

void dumpcnf(const cnfmodel *cnf, int polarity, int k)
{
    std::string name = dumpname(polarity, k, '0');
    FILE *f = std::fopen(name.c_str(), "w");
    if (!f)
        fatal(name.c_str());
    cnfmodelwrite(cnf, f);
    std::fclose(f);
}

/* ---------------------------------------------------------------------
   The SAT loop
   --------------------------------------------------------------------- */

// The time test before each encoding: true when a limit is set and more
// whole seconds than it allows have passed since the start of the run.
static bool timeisup()
{
    if (PAR_tm == 0)
        return false;
    t1 = std::time(nullptr);
    return static_cast<long long>(std::difftime(t1, t0)) > PAR_tm;
}

int satbmc(tree *property, tree *program, tree *fairness, tree *VARC, int n)
{
    (void)fairness;  // the SAT encodings take no fairness constraints
    const char *solver = op0.satsolver;
    if (!isdump(solver))
        std::printf("INFO:       applying %s\n", solver ? solver : "an internal SAT-solver");
    int k = op0.lbound;
    for (; k <= op0.bound; k++) {
        for (int polarity = 1; polarity >= 0; polarity--) {
            if (timeisup()) {
                op0.bound = k;
                return 0;
            }
            cnfmodel *cnf = bp2s(program, VARC, property, n, k, polarity, opLIN);
            int r = 0;
            if (isdump(solver))
                dumpcnf(cnf, polarity, k);
            else
                r = SOLVEapply(solver, cnf, polarity);
            cnfmodelfree(cnf);
            reportprogress(polarity, k);
            if (r != 0) {
                op0.bound = k;
                return r;
            }
        }
    }
    op0.bound = k;
    return 0;
}

/* ---------------------------------------------------------------------
   Method dispatch
   --------------------------------------------------------------------- */

int bmc(tree *property, tree *program, tree *fairness, tree *VARC, int n)
{
    unsigned t = TLFnnftype(property);
    bool hasA = t & 1, hasE = t & 2;
    bool ctlx = TLFisCTLx(property);
    // The SAT side encodes properties without path quantifiers and ACTL
    // properties; everything else (also E without A) needs the QBF side.
    bool satside = (!hasA && !hasE) || (hasA && !hasE && ctlx);
    if (op0.mode == 8)
        op0.mode = satside ? 2 : 1;
    switch (op0.mode) {
    case 2:
        checksolver(op0.satsolver, "SATSOLVER");
        if (!satside) {
            std::printf("ERROR:      invalid options\n");
            op0.bound = 0;
            return 0;
        }
        return satbmc(property, program, fairness, VARC, n);
    case 1:
        checksolver(op0.qbfsolver, "QBFSOLVER");
        checksolver(op0.satsolver, "SATSOLVER");
        break;
    case 3:
        checksolver(op0.satsolver, "SATSOLVER");
        break;
    case 4:
        checksolver(op0.qbfsolver, "QBFSOLVER");
        break;
    default:
        break;
    }
    std::printf("ERROR:      QBF-based bounded checking is not available in this version\n");
    op0.bound = 0;
    return 0;
}

// Bounded checking driver and solver protocol: the method dispatch of
// `bmc`, the solver checks, the SAT, QBF and diameter loops over the bounds
// with their time limit and progress lines, the decision of one clause set
// or quantified formula by an internal solver or an external program, and
// the dump files of the setting "_".  Called by run control on the bounded
// road.
#include "bounded/bmc.h"

#include "base/context.h"
#include "base/proc.h"
#include "base/report.h"
#include "base/util.h"
#include "bounded/bp2q.h"
#include "bounded/bp2s.h"
#include "formula/tlf.h"
#include "solvers/qbf.h"
#include "solvers/satis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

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
    procrun run;
    run.path = path;
    run.argv = {path, "logvbs.tmp"};
    if (minisat)
        run.argv.push_back("logsat.cex");
    run.out = "logsat.tmp";
    run.outmode = 0644;
    run.timelimit = true;
    procend end = runprocess(run);
    switch (end.end) {
    case procend::NOSTART:
        std::printf("ERROR:      solver %s could not be started (%s), no answer\n", program, std::strerror(end.code));
        return -1;
    case procend::SIGNALED:
        std::printf("ERROR:      solver %s ended on signal %i, no answer\n", program, end.code);
        return -1;
    case procend::EXITED:
        return end.code == 10 ? 1 : end.code == 20 ? 0 : -1;
    default:
        // Stopped for the time limit, or the end is unknown: no answer.
        return -1;
    }
}

int SOLVEdecide(const char *setting, cnfmodel *cnf)
{
    if (!isexternal(setting))
        return SATapply(cnf);
    FILE *f = std::fopen("logvbs.tmp", "w");
    if (!f)
        fatal("logvbs.tmp");
    cnfmodelwrite(cnf, f);
    std::fclose(f);
    // A solver that writes no model must not leave an earlier run's model
    // to be read as this one's.
    std::remove("logsat.cex");
    return SOLVEapply_0(setting);
}

int SOLVEapply(const char *setting, cnfmodel *cnf, int polarity)
{
    int a = SOLVEdecide(setting, cnf);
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
    // From bound 100 on the bound has no blank to fill: the fill of the CNF
    // forms goes before the digits, so that they keep names of their own.
    if (k >= 100 && fill != '0')
        std::snprintf(buf, sizeof buf, ".tamel_%i.%c%i", polarity, fill, k);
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

// The matrix of a one-kind formula as clauses: blocks dropped, the tree in
// negation normal form and simplified, definition variables above nvars.
static cnfmodel *md2cnf(const qmdata *f, int nvars)
{
    // TLFnnf normalises the whole tree below the node it is given, so one
    // call at the root does what a call at every node would.
    tree *t = TLFnnf(md2tree(f));
    t = treedopost(t, TLFnnfsimp);
    cnfmodel *cnf = CNFspec2model(t, nvars);
    treefree(t);
    return cnf;
}

void qmdwritecnf(const qmdata *f, const qinfo *qi, FILE *file)
{
    cnfmodel *cnf = md2cnf(f, qi->nvars);
    cnfmodelwrite(cnf, file);
    cnfmodelfree(cnf);
}

int SOLVEapplyq(const char *setting, qmdata *f, qinfo *qi, int polarity)
{
    int b;
    if (isexternal(setting)) {
        FILE *file = std::fopen("logvbs.tmp", "w");
        if (!file)
            fatal("logvbs.tmp");
        qmdwrite(f, qi, file);
        std::fclose(file);
        if (f)
            freeqmdata(f);
        freeqinfo(qi);
        b = SOLVEapply_0(setting);
    } else {
        b = QBFapply(qi, f);
    }
    if (b != 1)
        return 0;
    return polarity ? 1 : -1;
}

// Opens a dump file for writing; one that cannot be opened is fatal.
static FILE *opendump(const std::string &name)
{
    FILE *file = std::fopen(name.c_str(), "w");
    if (!file)
        fatal(name.c_str());
    return file;
}

void dumpqbf(qmdata *f, const qinfo *qi, int polarity, int k, bool cnfforms)
{
    FILE *file = opendump(dumpname(polarity, k, '0'));
    qmdwrite(f, qi, file);
    std::fclose(file);
    int t = cnfforms ? md2treetype(f) : 0;
    if (t != 1 && t != 2)
        return;
    if (t == 1)
        mdnegate(f);
    file = opendump(dumpname(polarity, k, t == 1 ? 'a' : 'e'));
    qmdwritecnf(f, qi, file);
    std::fclose(file);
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

// One SAT check of the loops: the encoding of bound k in one polarity,
// dumped or decided, then the progress line.  Returns the solver's answer
// (0 when dumped or undecided).  With a fairness list the counterexample
// polarity looks for fair lassos only.
static int satstep(tree *property, tree *program, tree *VARC, int n, int k, int polarity,
                   const tree *fairness = nullptr)
{
    cnfmodel *cnf = fairness && polarity == 0 ? bp2sfair(program, property, fairness, n, k, opLIN)
                                              : bp2s(program, VARC, property, n, k, polarity, opLIN);
    int r = 0;
    if (isdump(op0.satsolver))
        dumpcnf(cnf, polarity, k);
    else
        r = SOLVEapply(op0.satsolver, cnf, polarity);
    cnfmodelfree(cnf);
    reportprogress(polarity, k);
    return r;
}

int satbmc(tree *property, tree *program, tree *fairness, tree *VARC, int n)
{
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
            int r = satstep(property, program, VARC, n, k, polarity, fairness);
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
   The QBF loops
   --------------------------------------------------------------------- */

int satbmc0(tree *property, tree *program, tree *fairness, tree *VARC, int n)
{
    for (int polarity = 1; polarity >= 0; polarity--) {
        tree *g = treecopy(property);
        if (fairness)
            g = k0fair(g, polarity);
        g = k0simplify2(g, polarity);
        int r = satstep(g, program, VARC, n, 0, polarity);
        treefree(g);
        if (r != 0) {
            op0.bound = 0;
            return r;
        }
    }
    return 0;
}

// A formula whose blocks are all of one kind (t = 1 universal, 2
// existential), decided by the SAT side: a universal formula through its
// negation (unsatisfiable exactly when the formula is true), an existential
// one through its matrix.  Releases formula and qinfo.
static int qbfbysat(qmdata *f, qinfo *qi, int t, int polarity)
{
    if (t == 1)
        mdnegate(f);
    cnfmodel *cnf = md2cnf(f, qi->nvars);
    freeqmdata(f);
    freeqinfo(qi);
    int r = t == 1 ? SOLVEapply(op0.satsolver, cnf, 1) : -SOLVEapply(op0.satsolver, cnf, 0);
    cnfmodelfree(cnf);
    return polarity ? r : -r;
}

int qbfbmc(tree *property, tree *program, tree *fairness, tree *VARC, int n)
{
    const char *qbf = op0.qbfsolver;
    const char *shown = op0.mode == MODEQBFS ? op0.satsolver : qbf;
    if (!isdump(shown))
        std::printf("INFO:       applying %s\n",
                    shown ? shown : op0.mode == MODEQBFS ? "an internal SAT-solver" : "an internal QBF-solver");
    int k = op0.lbound;
    for (; k <= op0.bound; k++) {
        if (k == 0) {
            int r = satbmc0(property, program, fairness, VARC, n);
            if (r != 0)
                return r;
            continue;
        }
        for (int polarity = 1; polarity >= 0; polarity--) {
            if (timeisup()) {
                op0.bound = k;
                return 0;
            }
            qinfo *qi = new qinfo();
            qmdata *f = bp2q(qi, program, fairness, property, n, k, polarity);
            int r = 0;
            int t = md2treetype(f);
            if (isdump(qbf)) {
                dumpqbf(f, qi, polarity, k, true);
                freeqmdata(f);
                freeqinfo(qi);
            } else if (op0.mode == MODEQBFS && (t == 1 || t == 2)) {
                r = qbfbysat(f, qi, t, polarity);
            } else {
                r = SOLVEapplyq(qbf, f, qi, polarity);
            }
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

int qbfdiameter(tree *property, tree *program, int n)
{
    (void)property;  // the diameter does not depend on the property
    const char *qbf = op0.qbfsolver;
    int i = op0.lbound, r = 0;
    for (; i <= op0.bound; i++) {
        if (i == 0)
            continue;
        if (timeisup()) {
            op0.bound = i;
            return 0;
        }
        qinfo *qi = new qinfo();
        qmdata *f = bp2dm(qi, program, n, i);
        if (isdump(qbf)) {
            dumpqbf(f, qi, 1, i, false);
            freeqmdata(f);
            freeqinfo(qi);
        } else {
            r = SOLVEapplyq(qbf, f, qi, 1);
        }
        reportprogress(1, i);
        if (r == 1)
            break;
    }
    op0.bound = i;
    return r;
}

// The QBF modes take properties in which every path quantifier stands over
// a temporal operator and every temporal operator directly under a path
// quantifier (the inner operator of F G / G F counting with its pair).
static bool qbfproperty(const tree *property)
{
    if (!TLFisCTLx(property))
        return false;
    bool ok = true;
    treeeach(const_cast<tree *>(property), [&](tree *x) {
        if ((x->label[0] == 'A' || x->label[0] == 'E') && x->label[1] == '\0') {
            const tree *o = x->right;
            if (!o || o->label[1] != '\0' || !std::strchr("FGXUR", o->label[0]))
                ok = false;
        }
        return ok;
    });
    return ok;
}

/* ---------------------------------------------------------------------
   Method dispatch
   --------------------------------------------------------------------- */

// The most path quantifiers and temporal operators nested in each other
// along one branch of the formula (walked without recursion: the formula
// may be deep).
static int temporalnesting(const tree *f)
{
    int most = 0;
    std::vector<std::pair<const tree *, int>> todo;
    if (f)
        todo.push_back({f, 0});
    while (!todo.empty()) {
        auto [t, above] = todo.back();
        todo.pop_back();
        bool temporal = (t->left || t->right) && t->label[0] && !t->label[1] && std::strchr("AEXFGUR", t->label[0]);
        int here = above + (temporal ? 1 : 0);
        most = std::max(most, here);
        for (const tree *c : {t->left, t->right})
            if (c)
                todo.push_back({c, here});
    }
    return most;
}

int bmc(tree *property, tree *program, tree *fairness, tree *VARC, int n)
{
    // The encodings follow the formula's nesting on the stack, and each
    // level multiplies their size: a formula nested deeper than any bound
    // could take is refused.
    if (int depth = temporalnesting(property); depth > BMCNESTMAX) {
        std::printf("INFO:       the property nests %i path quantifiers and temporal operators; bounded checking "
                    "takes at most %i\n",
                    depth, BMCNESTMAX);
        op0.bound = 0;
        return 0;
    }
    unsigned t = TLFnnftype(property);
    bool hasA = t & 1, hasE = t & 2;
    bool ctlx = TLFisCTLx(property);
    // The SAT side encodes properties without path quantifiers and ACTL
    // properties; everything else (also E without A) needs the QBF side.
    bool satside = (!hasA && !hasE) || (hasA && !hasE && ctlx);
    // Under fairness the SAT side refutes along fair lassos only but proves
    // over all paths: the automatic choice takes the QBF side, which proves
    // under fairness too, for every property it can encode, and the SAT side
    // for those without path quantifiers.
    if (op0.mode == MODEBYPROPERTY)
        op0.mode = satside && (!fairness || (!hasA && !hasE)) ? MODESAT : MODEQBF;
    switch (op0.mode) {
    case MODESAT:
        checksolver(op0.satsolver, "SATSOLVER");
        if (!satside) {
            std::printf("ERROR:      invalid options\n");
            op0.bound = 0;
            return 0;
        }
        return bmcconfirm(satbmc(property, program, fairness, VARC, n), property, program, n);
    case MODEQBF:
    case MODEQBFS:
        // "-QBFS" checks the QBF solver as well: a one-kind formula goes to
        // the SAT side, a mixed one to the QBF solver.
        checksolver(op0.qbfsolver, "QBFSOLVER");
        checksolver(op0.satsolver, "SATSOLVER");
        if (!qbfproperty(property)) {
            std::printf("ERROR:      invalid options\n");
            op0.bound = 0;
            return 0;
        }
        return bmcconfirm(qbfbmc(property, program, fairness, VARC, n), property, program, n);
    case MODEDIAMETER:
        checksolver(op0.qbfsolver, "QBFSOLVER");
        return qbfdiameter(property, program, n);
    default:
        op0.bound = 0;
        return 0;
    }
}

// Run control: the life of one run, stage by stage, from the work files and
// the options to the verdict and the exit status.  Owns the main log
// `qeblog`, the start time `t0` and the loaded model `ggb`; the option record
// and globals are set in options.cpp, the property helpers live in
// runprop.cpp.
#include "driver/main.h"

#include "driver/prep.h"
#include "driver/util.h"
#include "program/f2p.h"
#include "symbolic/bp2t.h"
#include "symbolic/cex.h"
#include "symbolic/dmc.h"
#include "symbolic/report.h"

#include <cstdio>
#include <ctime>
#include <string>

FILE *qeblog;
time_t t0;
ggbdata *ggb;

// The run is an integer-overflow check run of the integer-width probe ("-ck"
// with a width selector). Kept apart because the property choice overwrites
// the selector with the number of the property it takes.
static bool overflowrun;

// The symbolic road: the symbolic program of the Boolean program, the check
// of the property (or of deadlock-freeness or totality), the counterexample
// file and the verdict, which is also the exit status (1 holds, -1 fails).
static int symbolicroad(tree *property)
{
    ggt = prg2t(ggb->bprg);
    // The restriction file ("-SYM") is read here once its unit arrives:
    // SYMcreate(op0.sym, VAR section of the Boolean program tree).
    int f = opDFTT ? dmcDFTT(opDFTT) : dmc(property, op0.alg);

    // The counterexample file, when the check left a store: always at debug
    // level 1 (after a check that holds, with the set of all states as the
    // bad set, so that the trace leads into the deepest layer), otherwise
    // when the check failed outside an integer-overflow check run.
    cexvec *store = ggt->cex;
    if (!Xce && store != nullptr && ggb->FILE != nullptr && (PAR_debug == 1 || (f == 0 && !overflowrun))) {
        if (PAR_debug == 1 && f == 1) {
            TBDdr(store->items[CEXlist2]);
            store->items[CEXlist2] = TBDtau;
        }
        CEXoptcex(store, &op0);
        std::string base = gfilename(op0.cfile ? op0.cfile : ggb->FILE);
        std::printf("The property is false, preparing %s.cex ...\n", base.c_str());
        CEXwrite(store, ggb->bprg->PROG->left, ggb->FILE);
    }
    return reportresult(2 * f - 1, -2);
}

int tamelmain(int argc, char **argv)
{
    // Work files: an empty text-layer log and the main log.
    if (FILE *f = std::fopen("logtmp.tmp", "w"))
        std::fclose(f);
    if (qeblog)
        std::fclose(qeblog);
    qeblog = std::fopen("logqeb.tmp", "w");

    std::printf("VERSION:    tamel 0.1\n");

    t0 = std::time(nullptr);
    utiltime(0);

    setdefaults();
    repinit();
    char *model = mainparameters(argc, argv);
    overflowrun = op0.prop == -3;

    // With "-c" the KRC program is translated here and its model becomes the
    // model path.

    if (PAR_debug == 6)
        return 0;

    std::printf("FILE:       %s\n", model ? model : "(null)");
    // A run without a model path is reported like a missing file.
    if (!fileok(model))
        return 0;
    if (PAR_debug == 5)
        return 0;

    // The text layer.  The loader calls it itself; until the loader
    // arrives, it runs here and the run stops after it at every debug level.
    PREPfile2txt(model);

    // The later stages go here, in this order, as their units arrive:
    // - load the model into ggb, partial-order tables; dump (ggbwrite to
    //   qeblog), level 4 stops
    // - property set-up: merge all properties (specmerge21 on the SPEC list
    //   of the integer program), or stop on a missing procedure
    // - raise the algorithm code for models with procedures
    // - announce the property (or deadlock-freeness / totality): mgetp with
    //   announce 1; NULL ends the run undecided
    // - rewriting passes; dump (ggbwrite), level 3 stops; VARALL and TRANSALL
    //   to the log
    // - variable order, dependency order, cone of influence
    // - Boolean numbering; VAR line and variable list to the log
    // - Boolean encoding, counterexample preparation, the Boolean property
    //   (mgetp with announce 0); dump (prgwrite), level 2 stops
    // - bounded road: transition disjunction (mgett), bmc, STP/PAT, verdict, bounded
    //   counterexample file, exit with the verdict

    // Until the loader and the Boolean encoding arrive there is no Boolean
    // program, and the run stops here.
    if (ggb == nullptr || ggb->bprg == nullptr)
        return 0;
    // The property of the Boolean program (the last step of the encoding
    // stage), in negation normal form as the encoding leaves it.
    tree *property = mgetp(ggb->bprg->PROG, op0.prop, 0);
    return symbolicroad(property);
}

// Run control: the life of one run, stage by stage, from the work files and
// the options to the verdict and the exit status.  Owns the main log
// `qeblog` and the start time `t0`; the option record and globals are set in
// options.cpp.
#include "driver/main.h"

#include "driver/mod.h"

#include <cstdio>
#include <ctime>

FILE *qeblog;
time_t t0;

// Whether the model file opens for reading; prints the not-found line when
// it does not.  A run without a model path is reported the same way.
static int modelfound(const char *path)
{
    FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        std::printf("ERROR:      %s not found\n", path ? path : "(null)");
        return 0;
    }
    std::fclose(f);
    return 1;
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
    // The CPU stopwatch starts here once the utilities provide it.

    setdefaults();
    // The macro table is created here, before the options fill it.
    char *model = mainparameters(argc, argv);

    // With "-c" the KRC program is translated here and its model becomes the
    // model path.

    if (PAR_debug == 6)
        return 0;

    std::printf("FILE:       %s\n", model ? model : "(null)");
    if (!modelfound(model))
        return 0;
    if (PAR_debug == 5)
        return 0;

    // The text layer.  Until the loader arrives (which calls it through the
    // preprocessing), the run ends after it at every debug level.
    MODapply(model);

    // The later stages go here, in this order, as their units arrive:
    // - load the model into ggb, partial-order tables; dump, level 4 stops
    // - property set-up: merge all properties, or stop on a missing procedure
    // - raise the algorithm code for models with procedures
    // - announce the property (or deadlock-freeness / totality)
    // - rewriting passes; dump, level 3 stops; VARALL and TRANSALL to the log
    // - variable order, dependency order, cone of influence
    // - Boolean numbering; VAR line and variable list to the log
    // - Boolean encoding, counterexample preparation, the Boolean property;
    //   dump, level 2 stops
    // - bounded road: transition disjunction, bmc, STP/PAT, verdict, bounded
    //   counterexample file, exit with the verdict
    // - symbolic road: symbolic program, restriction file, fixpoint check,
    //   counterexample file, verdict, exit with the verdict
    return 0;
}

// Run control: the life of one run, stage by stage, from the work files and
// the options to the verdict and the exit status.  Owns the main log
// `qeblog` and the start time `t0`; the option record and globals are set in
// options.cpp.
#include "driver/main.h"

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

    // Loading, property set-up, rewriting, numbering, encoding and the
    // bounded or symbolic check follow here as their units arrive; until
    // then a run ends after the model file check.
    return 0;
}

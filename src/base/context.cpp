// The run context's storage: the option record, the option globals, the
// main log and the start time (see context.h); and the check that keeps the
// counterexample writers off the run's input files.
#include "base/context.h"

#include <sys/stat.h>

opdata op0;
int PAR_debug;
int PAR_tm;
int opNOREP = 1;
int opDFTT;
int opLIN;
int Xce;

FILE *qeblog;
time_t t0;

bool overinput(const char *path, const char *modelpath)
{
    struct stat target;
    if (stat(path, &target) != 0)
        return false;  // a file that does not exist was read by nobody
    const char *inputs[] = {modelpath, op0.cfile, op0.sp, op0.fsp, op0.name, op0.sym};
    for (const char *in : inputs) {
        struct stat s;
        if (in != nullptr && in[0] != '\0' && stat(in, &s) == 0 && s.st_dev == target.st_dev &&
            s.st_ino == target.st_ino) {
            std::printf("%s is an input file of this run: no counterexample is written over it\n", path);
            return true;
        }
    }
    return false;
}

bool PARtimeup()
{
    if (PAR_tm == 0)
        return false;
    return static_cast<long long>(std::difftime(std::time(nullptr), t0)) > PAR_tm;
}

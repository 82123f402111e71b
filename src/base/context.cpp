// The run context's storage: the option record, the option globals, the
// main log and the start time (see context.h).
#include "base/context.h"

opdata op0;
int PAR_debug;
int PAR_tm;
int opNOREP = 1;
int opDFTT;
int opLIN;
int Xce;

FILE *qeblog;
time_t t0;

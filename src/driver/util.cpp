// Text, name and file utilities shared by every unit, and the fatal-error exit.
#include "driver/util.h"

#include <cstdio>
#include <cstdlib>

void fatal(const char *tag)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s error\n", tag);
    std::exit(0);
}

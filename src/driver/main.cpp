// Run control: the stages of one run, from the options to the verdict.
#include "driver/main.h"

#include <cstdio>

int tamelmain(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    std::printf("VERSION:    tamel 0.1\n");
    return 0;
}

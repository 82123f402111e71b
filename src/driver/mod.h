// Module layer: the options of the clock and deadlock-freedom processing and
// their command-line handler.  The option walk of the driver hands every
// option word to MODparam first; the module layer reads MODopt when it
// flattens a model.
#pragma once

#include <cstdint>

struct modopts {
    int32_t clockmode;     // clock mode 1..4; 0 until an option or the module layer sets it
    int32_t clockmax;      // largest clock value, a power of two minus one; 0 until set
    int32_t deadlockfree;  // 4 after "-deadlockfree", else 0
};

// The module-layer options of the run.  Never NULL; the record is zeroed by
// MODinit, which the driver calls at start-up before the options are read.
extern modopts *MODopt;

// Zeroes the record MODopt points to.
void MODinit();

// Handles the option word argv[i] when it is one of "-deadlockfree", "-dir",
// "-MAXD", "-MAXT"; returns the number of following words consumed (0 or 1),
// or -1 (and changes nothing) for any other word.  A numeric argument is the
// next word read as a decimal with an optional sign (no digits: 0), clamped
// to the int range.
int MODparam(char **argv, int i);

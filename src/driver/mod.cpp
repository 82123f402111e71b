// Module layer: its option record and the command-line handler that fills it.
#include "driver/mod.h"

#include "driver/main.h"

#include <cstdio>
#include <cstring>

static modopts modoptions;
modopts *MODopt = &modoptions;

void MODinit() { *MODopt = modopts{0, 0, 0}; }

// The least power of two greater than n (1 when n < 1), capped at 2^31 so
// that the power minus one still fits the 32-bit field.
static int64_t powerabove(int64_t n)
{
    int64_t c = 1;
    while (c <= n && c < (int64_t{1} << 31))
        c <<= 1;
    return c;
}

int MODparam(char **argv, int i)
{
    const char *w = argv[i];
    if (std::strcmp(w, "-deadlockfree") == 0) {
        MODopt->deadlockfree = 4;
        return 0;
    }
    bool dir = std::strcmp(w, "-dir") == 0;
    bool maxd = std::strcmp(w, "-MAXD") == 0;
    bool maxt = std::strcmp(w, "-MAXT") == 0;
    if (!dir && !maxd && !maxt)
        return -1;
    if (!argv[i + 1])  // no word follows: nothing to read (the option walk never gets here)
        return 0;
    int n = paramint(argv[i + 1]);
    if (dir) {
        MODopt->clockmode = n;
    } else if (maxd) {
        // A clock that may reach n+1 needs the values 0..c-1 with c > n+1.
        int64_t c = powerabove(int64_t{n} + 1);
        MODopt->clockmode = 4;
        MODopt->clockmax = static_cast<int32_t>(c - 1);
        std::printf("INFO:\tMAXD=%i\n", static_cast<int>(c - 2));
    } else {
        int64_t c = powerabove(n);
        MODopt->clockmode = 1;
        MODopt->clockmax = static_cast<int32_t>(c - 1);
    }
    return 1;
}

// Peak resident memory of the benchmark process, for the benchmarks' counters.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The peak resident set of this process in MB ("VmHWM" of /proc/self/status),
// 0 when it cannot be read.
inline double peakmb()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atof(line + 6);
    std::fclose(f);
    return kb / 1024.0;
}

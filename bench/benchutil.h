// Shared by the benchmark programs: the peak resident memory of the process
// and a guard that sends standard output to /dev/null while the checks
// print their progress lines.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Standard output goes to /dev/null while a check prints its progress lines.
struct silenced {
    int saved;
    silenced()
    {
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~silenced()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    silenced(const silenced &) = delete;
    silenced &operator=(const silenced &) = delete;
};

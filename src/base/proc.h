// Running another program: one child started from an argument vector (never
// through a shell), its standard output optionally sent to a file, its
// standard error optionally captured, and the wait for its end, bounded by
// the run's time limit where the caller asks for it.  Used by the external
// solver runs of bounded checking and by the integer-width probe.
#pragma once

#include <string>
#include <vector>

// What to start.
struct procrun {
    std::string path;                // the program file, started as it is (no PATH search)
    std::vector<std::string> argv;   // the whole argument vector, argv[0] included
    const char *out = nullptr;       // file for standard output (created or emptied), nullptr: inherited
    int outmode = 0644;              // permissions of a newly created output file (before the umask)
    bool captureerr = false;         // standard error read into procend::err instead of inherited
    bool timelimit = false;          // stop the program when the run's time limit passes (PARtimeup)
};

// How it ended.
struct procend {
    enum how { NOSTART, EXITED, SIGNALED, STOPPED, LOST };
    how end = NOSTART;
    int code = 0;       // NOSTART: the error number of the failed start (0: unknown)
                        // EXITED: the exit status; SIGNALED: the signal number
    std::string err;    // captureerr: what the program wrote to standard error (its last 64 KB)
};
// NOSTART: the program could not be started.  STOPPED: the time limit
// passed first; the program was sent SIGTERM and, when it had not ended a
// second later, SIGKILL.  LOST: the wait failed, the end is unknown.
// Everything buffered in this process's output streams is flushed before
// the start.
procend runprocess(const procrun &run);

// Running another program (see proc.h): posix_spawn with file actions for
// the redirections, then a blocking wait, or, under the run's time limit, a
// polling wait that ends the program once the limit has passed.
#include "base/proc.h"

#include "base/context.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

extern char **environ;

// Of the captured standard error only the last part is kept.
static constexpr size_t ERRKEEP = 65536;

// Reads what is there on the capture pipe into text; false at its end
// (or on an error), when the descriptor is closed.
static bool readerr(int &fd, std::string &text)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            fd = -1;
            return false;
        }
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > 2 * ERRKEEP)
            text.erase(0, text.size() - ERRKEEP);
        return true;
    }
}

// Sleeps for the given nanoseconds, or until the capture pipe has something
// to read, which is then read.
static void nap(long ns, int &fd, std::string &text)
{
    if (fd < 0) {
        struct timespec ts {0, ns};
        nanosleep(&ts, nullptr);
        return;
    }
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(ns / 1000000)) > 0)
        readerr(fd, text);
}

// The wait of a run under the time limit: the program's wait status, or
// STOPPED / LOST in end.
static bool waitlimited(pid_t pid, int &status, int &fd, procend &end)
{
    // Poll: a few milliseconds at first, so that short runs cost nothing,
    // then a tenth of a second.
    long wait = 1000000;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno != EINTR) {
            end.end = procend::LOST;
            return false;
        }
        if (PARtimeup())
            break;
        nap(wait, fd, end.err);
        wait = std::min(wait * 2, 100000000L);
    }
    // The time is up: ask the program to end, and end it a second later.
    end.end = procend::STOPPED;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; i++) {
        if (waitpid(pid, &status, WNOHANG) != 0)
            return false;
        struct timespec ts {0, 10000000};
        nanosleep(&ts, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

procend runprocess(const procrun &run)
{
    procend end;
    std::vector<char *> args;
    for (const std::string &s : run.argv)
        args.push_back(const_cast<char *>(s.c_str()));
    args.push_back(nullptr);

    int err[2] = {-1, -1};
    if (run.captureerr && pipe(err) != 0) {
        end.code = errno;
        return end;
    }
    auto closeerr = [&err]() {
        for (int &fd : err)
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
    };
    posix_spawn_file_actions_t actions;
    int failed = posix_spawn_file_actions_init(&actions);
    if (failed) {
        closeerr();
        end.code = failed;
        return end;
    }
    if (run.out)
        failed = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.out, O_WRONLY | O_CREAT | O_TRUNC,
                                                  run.outmode);
    if (!failed && run.captureerr)
        failed = posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!failed && run.captureerr)
        failed = posix_spawn_file_actions_addclose(&actions, err[0]);
    if (!failed && run.captureerr)
        failed = posix_spawn_file_actions_addclose(&actions, err[1]);
    pid_t pid = 0;
    if (!failed) {
        // Anything still buffered would otherwise be written twice or lost
        // to a failed start.
        std::fflush(nullptr);
        failed = posix_spawn(&pid, run.path.c_str(), &actions, nullptr, args.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (err[1] >= 0) {
        close(err[1]);
        err[1] = -1;
    }
    if (failed) {
        closeerr();
        end.code = failed;
        return end;
    }

    int status = 0;
    bool ended;
    if (run.timelimit && PAR_tm != 0) {
        ended = waitlimited(pid, status, err[0], end);
    } else {
        while (err[0] >= 0 && readerr(err[0], end.err)) {
        }
        ended = true;
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) {
                end.end = procend::LOST;
                ended = false;
                break;
            }
    }
    if (ended)
        while (err[0] >= 0 && readerr(err[0], end.err)) {
        }
    closeerr();
    if (end.err.size() > ERRKEEP)
        end.err.erase(0, end.err.size() - ERRKEEP);
    if (!ended)
        return end;
    if (WIFSIGNALED(status)) {
        end.end = procend::SIGNALED;
        end.code = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        end.end = procend::EXITED;
        end.code = WEXITSTATUS(status);
    } else {
        end.end = procend::LOST;
    }
    return end;
}

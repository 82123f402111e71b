// Test helpers for tests that read and write files: the whole text of a
// file, what a block of code prints on standard output or writes to a log
// stream or to a given stream, and a scratch directory for the files of one test (optionally the
// working directory while it lives), removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace filetest {

// The whole text of a file, "" when it cannot be read.
inline std::string readfile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `body` prints on standard output.
inline std::string printed(const std::function<void()> &body)
{
    testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// What `write` writes to the stream it is given (one in memory).
inline std::string dumped(const std::function<void(FILE *)> &write)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    write(f);
    std::fclose(f);
    std::string s(data, size);
    std::free(data);
    return s;
}

// Runs `body` with the log stream `log` on a scratch file; returns what was
// logged and puts the stream back.
inline std::string logged(FILE *&log, const std::function<void()> &body)
{
    FILE *saved = log;
    log = std::tmpfile();
    body();
    std::string text;
    std::rewind(log);
    for (int c; (c = std::fgetc(log)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(log);
    log = saved;
    return text;
}

struct scratchdir {
    static constexpr bool enter = true;

    std::string dir;  // the directory, "/tmp/tamel-test-XXXXXX" made unique
    std::string back; // with enter: the working directory to go back to

    // A new directory; with enter it is the working directory until the end.
    explicit scratchdir(bool enterit = false)
    {
        char tmpl[] = "/tmp/tamel-test-XXXXXX";
        EXPECT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        if (enterit) {
            back = std::filesystem::current_path().string();
            std::filesystem::current_path(dir);
        }
    }
    ~scratchdir()
    {
        if (!back.empty())
            std::filesystem::current_path(back);
        std::filesystem::remove_all(dir);
    }
    scratchdir(const scratchdir &) = delete;
    scratchdir &operator=(const scratchdir &) = delete;

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // Writes a file of the directory; returns its path.
    std::string write(const std::string &name, const std::string &text) const
    {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string read(const std::string &name) const { return readfile(path(name)); }
    bool exists(const std::string &name) const { return std::ifstream(path(name)).good(); }

    // The names of the files of the directory, sorted.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (auto &e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace filetest

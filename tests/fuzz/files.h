// Whole-file reads and writes of the fuzz drivers (fuzz.cpp, wholeruns.cpp).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace fuzzfiles {

// The file's bytes; empty when it cannot be read.
inline std::string readfile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes the text over the file.
inline void writefile(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

}  // namespace fuzzfiles

// Bounded counterexample file: the values of all model variables in every
// state of every path of a counterexample, read from the SAT model in
// "logsat.cex" (one literal per clause variable, in variable order), with
// the variable list and the path count read back from the main log.  Owns
// the variable table `varinfo`.  Called by run control after a failing
// bounded check on the SAT side.
#include "bounded/bmc.h"

#include "base/util.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One model variable: its name (an array element shown as name[i]) and the
// range of its Boolean variables, most significant first.
struct varinfo {
    std::string name;
    int first = 0;
    int last = 0;
};

bool startswith(const std::string &s, const char *p) { return s.compare(0, std::strlen(p), p) == 0; }

// The number at position i of s (digits only), advancing i.
long long readnumber(const std::string &s, size_t &i)
{
    long long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); i++)
        if (v < 1000000000000LL)
            v = v * 10 + (s[i] - '0');
    return v;
}

// "a_x_3" becomes "a[3]": the first "_x_" followed by a digit, and all
// after it, become the number in brackets.
std::string shownname(std::string name)
{
    for (size_t p = name.find("_x_"); p != std::string::npos; p = name.find("_x_", p + 3)) {
        size_t i = p + 3;
        if (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) {
            long long v = readnumber(name, i);
            return name.substr(0, p) + "[" + std::to_string(v) + "]";
        }
    }
    return name;
}

// The variable table of the main log: N from the first "VAR " line, then
// one record per following line that begins with "(" (at most N).
std::vector<varinfo> getvarinfo(const char *logpath, int &N)
{
    std::ifstream in(logpath);
    std::string line;
    bool found = false;
    while (std::getline(in, line))
        if (startswith(line, "VAR ")) {
            found = true;
            break;
        }
    if (!found)
        fatal("VAR ");
    size_t i = 4;
    while (i < line.size() && line[i] == ' ')
        i++;
    long long n = readnumber(line, i);
    N = n > 1000000000 ? 0 : static_cast<int>(n);
    std::vector<varinfo> table;
    while (static_cast<int>(table.size()) < N && std::getline(in, line) && startswith(line, "(")) {
        varinfo v;
        size_t j = line.find_first_of("0123456789");
        if (j != std::string::npos) {
            long long f = readnumber(line, j);
            v.first = f > N ? N + 1 : static_cast<int>(f);
            while (j < line.size() && !std::isalpha(static_cast<unsigned char>(line[j])))
                j++;
            size_t end = line.find(' ', j);
            v.name = line.substr(j, (end == std::string::npos ? line.size() : end) - j).substr(0, 63);
        }
        table.push_back(v);
    }
    for (size_t r = 0; r < table.size(); r++) {
        int next = r + 1 < table.size() ? table[r + 1].first : 0;
        table[r].last = next > 0 ? next - 1 : N;
        table[r].name = shownname(table[r].name);
    }
    return table;
}

// The literals of a model line, one after another; a missing one is false.
struct literals {
    const std::string &s;
    size_t i = 0;
    bool next()
    {
        while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i])) && s[i] != '-')
            i++;
        if (i >= s.size())
            return false;
        bool negative = false;
        size_t start = i;
        for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-'); i++)
            if (s[i] == '-')
                negative = true;
        // a run without a digit ("-" alone) is still one literal, false
        return !negative && s.find_first_of("0123456789", start) < i;
    }
};

}  // namespace

int getpathinfo(const char *logpath)
{
    std::ifstream in(logpath);
    std::string line;
    int P = 0;
    while (std::getline(in, line))
        if (startswith(line, "PAT ")) {
            size_t i = 4;
            while (i < line.size() && line[i] == ' ')
                i++;
            long long v = readnumber(line, i);
            P = v > 1000000000 ? 0 : static_cast<int>(v);
        }
    return P;
}

void bmcce(const char *logpath, int k, const std::string &outpath, int n)
{
    FILE *out = std::fopen(outpath.c_str(), "w");
    if (!out)
        return;
    std::ifstream cex("logsat.cex");
    if (!cex) {
        std::fclose(out);
        return;
    }
    int P = getpathinfo(logpath);
    int N = 0;
    std::vector<varinfo> table = getvarinfo(logpath, N);

    // The model: the line after the first line that begins with "SAT".
    std::string line, model;
    bool found = false;
    while (std::getline(cex, line))
        if (startswith(line, "SAT")) {
            found = std::getline(cex, model).good() || !model.empty();
            break;
        }
    if (P == 0 || N == 0 || N != n || table.empty() || !found || k < 0) {
        std::fputs("Counterexample not available for this case.\n", out);
        std::fclose(out);
        return;
    }
    literals lit{model};
    for (int p = 1; p <= P; p++)
        for (int j = 0; j <= k; j++) {
            std::fprintf(out, "\nSTATE %i-%i\n", p, j);
            for (const varinfo &v : table) {
                if (v.first <= 0)
                    break;
                long long value = 0;
                for (int b = v.first; b <= v.last; b++)
                    value = (value << 1 | (lit.next() ? 1 : 0)) & 0x7fffffffLL;
                std::fprintf(out, "\t%s =\t%lli\n", v.name.c_str(), value);
            }
        }
    std::fclose(out);
}

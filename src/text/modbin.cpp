// Local-clock transitions of the clock processes: enumeration of the sets of
// local clocks by binomial unranking, and the guard and action texts of one
// set.  Called by createclockmodule (modclock.cpp).
#include "text/modbin.h"

#include "text/moddef.h"
#include "base/util.h"

#include <string>

int32_t bin(int32_t n, int32_t k)
{
    // C(n, i+1) = C(n, i) * (n-i) / (i+1) is exact at every step; a factor
    // of 0 (k > n >= 0) gives 0.
    int64_t r = 1;
    for (int32_t i = 0; i < k; i++) {
        r = r * (n - i) / (i + 1);
        if (r == 0)
            break;
    }
    return static_cast<int32_t>(r);
}

void binmarkpos(std::vector<int32_t> &marks, int32_t k, int32_t j)
{
    const int32_t n = static_cast<int32_t>(marks.size());
    int32_t x = 1;
    for (int32_t r = k; r >= 1 && x <= n; r--) {
        // Skip the subsets whose smallest remaining member is x.
        while (x < n && bin(n - x, r - 1) < j) {
            j -= bin(n - x, r - 1);
            x++;
        }
        marks[x - 1] = -marks[x - 1];
        x++;
    }
}

std::string bin0(const std::vector<std::string> &lclocks, const std::vector<int32_t> &marks,
                 const std::string &clock, int32_t max, const std::string *X)
{
    std::string guard = clock + "=" + std::to_string(max);
    if (X)
        guard = joinTXT(guard, '&', *X);
    for (std::size_t i = 0; i < lclocks.size(); i++)
        guard = joinTXT(guard, '&', lclocks[i] + (marks[i] < 0 ? ">1" : "=0"));
    return guard;
}

std::string bin1(const std::vector<std::string> &lclocks, const std::vector<int32_t> &marks,
                 const std::string &clock, const std::string *X)
{
    std::size_t s = 0, member = 0;
    for (std::size_t i = 0; i < marks.size(); i++)
        if (marks[i] < 0) {
            s++;
            member = i;
        }
    if (!X && s == 1) {
        // One clock c renormalised to 1: t moves back by c-1.
        const std::string &c = lclocks[member];
        return joinTXT(clock + "=(" + clock + "-" + c + ")+1", '&', c + "=1");
    }
    // With X, t stays ("t-(1-1)"); without, it moves down with the clocks.
    std::string action = clock + "=" + clock + (X ? "-(1-1)" : "-1");
    for (std::size_t i = 0; i < lclocks.size(); i++)
        if (marks[i] < 0)
            action = joinTXT(action, '&', lclocks[i] + "=" + lclocks[i] + "-1");
    return action;
}

std::string consLCLOCKtrans(const std::string &clock, const std::vector<std::string> &lclocks,
                            int32_t max, const std::string *X)
{
    const int32_t n = static_cast<int32_t>(lclocks.size());
    if (lclocks.size() > static_cast<std::size_t>(LCLOCKMAX))
        fatal("more than 12 local clocks");
    std::string text;
    std::vector<int32_t> marks(n);
    for (int32_t k = 1; k <= n; k++) {
        const int32_t count = bin(n, k);
        for (int32_t j = 1; j <= count; j++) {
            for (int32_t i = 0; i < n; i++)
                marks[i] = i + 1;
            binmarkpos(marks, k, j);
            text += bin0(lclocks, marks, clock, max, X);
            text += ": ";
            text += bin1(lclocks, marks, clock, X);
            text += ";\n";
            // Every line repeats the extra condition: a long one would
            // make a text no flat model can hold.
            if (text.size() > MODTEXTMAX)
                fatal("model text too long");
        }
    }
    return text;
}

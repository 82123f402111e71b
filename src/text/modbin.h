// Local-clock transitions: for a clock t with largest value M and the local
// clocks c1..cn, one transition per non-empty set S of local clocks that
// fires when t is M, the clocks in S are above 1 and the others are 0, and
// moves the clocks of S down.  The sets are enumerated by size, and within
// one size in lexicographic order, through the binomial unranking below.
// Called by the clock pass of the module layer (modclock.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Most local clocks a model may have: 2^n - 1 transitions, and C(n, k)
// computed exactly.
constexpr int LCLOCKMAX = 12;

// All 2^n - 1 transitions, one per line ("guard: action;\n"); X is the
// extra condition of the guards, NULL for none.  More than LCLOCKMAX local
// clocks end the run.
std::string consLCLOCKtrans(const std::string &clock, const std::vector<std::string> &lclocks,
                            int32_t max, const std::string *X);
// C(n, k); 1 when k <= 0.
int32_t bin(int32_t n, int32_t k);
// Negates the marks (1..n on entry) of the members of the j-th k-subset of
// {1..n}, j from 1 to C(n, k).
void binmarkpos(std::vector<int32_t> &marks, int32_t k, int32_t j);
// The guard of the set marked in `marks`.
std::string bin0(const std::vector<std::string> &lclocks, const std::vector<int32_t> &marks,
                 const std::string &clock, int32_t max, const std::string *X);
// The action of the set marked in `marks`.
std::string bin1(const std::vector<std::string> &lclocks, const std::vector<int32_t> &marks,
                 const std::string &clock, const std::string *X);

// The differential test of the KRC translator, a slice of the campaign that
// tools/krcdiff.sh runs: random programs with assertion files, each run
// through "tamel -c ... -sp ..." and through the interpreter of krcgen.h
// (krcdiff.h says what must agree), one clean and one full program per seed.
#include "krcdiff.h"

#include <gtest/gtest.h>

class KrcDiff : public ::testing::TestWithParam<int> {};

TEST_P(KrcDiff, VerdictIsTheProgramsOrANamedUnknown)
{
    for (bool clean : {true, false}) {
        krcdiff::outcome o = krcdiff::run(static_cast<uint64_t>(GetParam()), clean, TAMEL_BIN);
        EXPECT_TRUE(o.ok) << (clean ? "clean: " : "full: ") << o.why << "\n"
                          << o.program << "---\n"
                          << o.sp << "---\n"
                          << o.out << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KrcDiff, ::testing::Range(1, 13));

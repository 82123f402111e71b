// Restriction files ("-SYM") from the command line: what each section does to
// the verdict of the invariance check, the checks that ignore it, and a file
// that is missing.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// walk.krm: x counts 0..3, c[0] and c[1] are switched on once each; every one
// of the 16 states is reachable, so each property fails without a
// restriction.  1 AG(x < 3), 2 AG(!(c[0] = 0 & c[1] = 1)), 3 AG(x < 2 | c[0] = 1).
// The default search tests each image for bad states before it is
// restricted; "-Oalg 1" tests only the reached set, which holds the
// restricted images.
TEST(Restriction, VerdictsUnderEachSection)
{
    struct vcase {
        const char *model;
        const char *file;
        std::vector<std::string> options;
        int status;
    };
    const vcase cases[] = {
        {"walk.krm", "", {"-ck", "1"}, 255},
        {"walk.krm", "RES\nx<2\n", {"-ck", "1"}, 1},      // x = 2 is seen, never expanded
        {"walk.krm", "RES\nx<2\n", {"-ck", "3"}, 255},    // 200 lies in the second image
        {"walk.krm", "RES\nx<2\n", {"-Oalg", "1", "-ck", "3"}, 1},
        {"walk.krm", "SYM\nc[0]=c[1]\n", {"-ck", "2"}, 255},  // 001 lies in the first image
        {"walk.krm", "SYM\nc[0]=c[1]\n", {"-Oalg", "1", "-ck", "2"}, 1},
        {"walk.krm", "CON\nx=1\n", {"-Oalg", "1", "-ck", "3"}, 1},
        {"walk.krm", "CON\nx=1\n", {"-Oalg", "1", "-ck", "1"}, 255},  // where x = 1 would empty an image
        {"walk.krm", "CUT\nx=1\nx=2\n", {"-Oalg", "1", "-ck", "3"}, 255},  // cuts two images only
        {"walk.krm", "===\nRES\nx<2\n", {"-ck", "1"}, 255},
        {"walk.krm", "RES\nx<2\n", {"-ck", "df"}, 255},  // the deadlock check is not restricted
        {"counter.krm", "RES\nx<5\n", {"-ck", "5"}, 1},  // AG(x < 7)
        {"counter.krm", "RES\nx<5\n", {"-ck", "4"}, 1},  // EF(x = 5): not restricted
    };
    for (const vcase &c : cases) {
        std::vector<std::string> args = {"-SYM", "r.sym"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.model);
        RunResult r = runTamel(RunSpec{args, {{"r.sym", c.file}}, {c.model}, ""});
        std::string what = std::string(c.model) + " [" + c.file + "]";
        for (auto &o : c.options)
            what += " " + o;
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
        EXPECT_EQ(lastline(r.out), c.status == 1 ? "CONCLUSION: TRUE" : "CONCLUSION: FALSE") << what;
        EXPECT_EQ(r.err, "") << what;
    }
}

TEST(Restriction, MissingFileStopsTheRun)
{
    RunResult r = runTamel(RunSpec{{"-SYM", "gone.sym", "-ck", "1", "walk.krm"}, {}, {"walk.krm"}, ""});
    EXPECT_EQ(lastline(r.out), "ERROR:      gone.sym not found") << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

} // namespace

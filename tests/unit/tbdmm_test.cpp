// Diagram store: uniqueness, table growth, the operation cache, protection
// counts, repeat tags, node counts and garbage collection.
#include "symbolic/tbdmm.h"
#include "symbolic/tbdop.h"
#include "tbdtruth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

const tbd T = TBDtau;
const tbd F = TBDomg;

struct StoreTest : tbdtest::storetest {};

// A diagram with shared sub-diagrams over the labels from..from+3.
tbd sample(int from)
{
    tbd a = TBDap(from), b = TBDap(from + 1), c = TBDap(-(from + 2)), d = TBDap(from + 3);
    return TBDds(TBDcn(a, TBDds(b, d)), TBDcn(c, TBDds(TBDng(b), d)));
}

int64_t size(tbd x)
{
    int64_t k = TBDmmnodecntbg(x);
    TBDmmnodeclear(x, 8);
    return k;
}

// Whether node x is still the live unique node of its key: asking the table
// for that key again returns x and creates nothing.
bool alive(tbd x, const tbdnode &key)
{
    uint64_t made = TBDmmcreated;
    return TBDmmunique(key.label, key.c0, key.c1, key.c2) == x && TBDmmcreated == made;
}

TEST_F(StoreTest, TerminalsAndUniqueness)
{
    EXPECT_EQ(TBDnd(T).label, 101);
    EXPECT_EQ(TBDnd(F).label, -101);
    TBDmminitialize(7); // only the first call counts
    EXPECT_EQ(TBDnd(T).label, 101);

    tbd x = TBDmmunique(40, F, T, T);
    EXPECT_EQ(TBDmmunique(40, F, T, T), x);
    uint64_t live = TBDmminfo().nodes;
    EXPECT_EQ(TBDmmaddt(TBDttb, TBDmmnewnode(40, F, T, T)), x) << "a duplicate record yields the existing node";
    EXPECT_EQ(TBDmminfo().nodes, live);
    tbd y = TBDmmaddt(TBDttb, TBDmmnewnode(41, F, T, T));
    EXPECT_EQ(TBDmmunique(41, F, T, T), y);
    EXPECT_EQ(TBDmminfo().nodes, live + 1);
}

// Growth needs a store nobody has used yet: the check runs in a fresh process.
TEST(StoreGrowth, FreshTablesDoubleAfter2049Insertions)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        TBDmminitialize(10);
        bool ok = TBDttb->size == 4096 && TBDttb->threshold == 2048 && TBDttb->count == 0 &&
                  TBDctb->size == 4096 && TBDctb->threshold == 2048 && TBDctb->count == 0;
        for (int i = 1; i <= 2048; i++) {
            TBDmmunique(i, F, T, T);
            uint32_t e;
            TBDmmgetc(TBDctb, 256, (uint32_t)i, 1u, &e);
            TBDmmsetc(e, T);
        }
        ok = ok && TBDttb->size == 4096 && TBDctb->size == 4096;
        TBDmmunique(2049, F, T, T);
        uint32_t e;
        TBDmmgetc(TBDctb, 256, 2049u, 1u, &e);
        TBDmmsetc(e, F);
        ok = ok && TBDttb->size == 8192 && TBDttb->threshold == 4096 && TBDttb->count == 2049;
        ok = ok && TBDctb->size == 8192 && TBDctb->threshold == 4096 && TBDctb->count == 2049;
        // Every node and entry is found again after re-insertion.
        for (int i = 1; i <= 2049; i++) {
            uint64_t made = TBDmmcreated;
            TBDmmunique(i, F, T, T);
            ok = ok && TBDmmcreated == made;
            ok = ok && TBDmmgetc(TBDctb, 256, (uint32_t)i, 1u, &e) == (i == 2049 ? F : T);
        }
        std::fprintf(stderr, ok ? "grown\n" : "wrong\n");
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "^grown\n$");
}

TEST_F(StoreTest, CacheReservesAndKeepsHandlesThroughGrowth)
{
    uint32_t e, e2;
    EXPECT_EQ(TBDmmgetc(TBDctb, 4096, TBDnone, 123456u, &e), TBDnone);
    // An entry that is reserved but not filled is handed out again.
    EXPECT_EQ(TBDmmgetc(TBDctb, 4096, TBDnone, 123456u, &e2), TBDnone);
    EXPECT_EQ(e2, e);
    // Enough further entries to grow the cache at least once.
    int size = TBDctb->size;
    for (uint32_t i = 0; i < (uint32_t)size; i++) {
        uint32_t f;
        TBDmmgetc(TBDctb, 2048, 7u, i, &f);
        TBDmmsetc(f, T);
    }
    EXPECT_GT(TBDctb->size, size);
    TBDmmsetc(e, F);
    EXPECT_EQ(TBDmmgetc(TBDctb, 4096, TBDnone, 123456u, &e2), F);
    // Codes and operand slots are all part of the key.
    EXPECT_EQ(TBDmmgetc(TBDctb, 2048, TBDnone, 123456u, &e2), TBDnone);
    EXPECT_EQ(TBDmmgetc(TBDctb, 4096, 123456u, TBDnone, &e2), TBDnone);
}

TEST_F(StoreTest, DuplicateCacheEntryIsFatal)
{
    uint32_t e;
    TBDmmgetc(TBDctb, 1024, 5u, 6u, &e);
    EXPECT_EXIT(TBDmmaddc(TBDctb, e), ::testing::ExitedWithCode(0), "^TBDmmaddc error\n$");
}

TEST_F(StoreTest, ProtectionCounts)
{
    tbd x = sample(10);
    EXPECT_EQ(TBDmmkept(x), 0);
    TBDdr(x); // not kept: nothing happens
    EXPECT_EQ(TBDmmkept(x), 0);
    TBDkp(x);
    TBDkp(x);
    EXPECT_EQ(TBDmmkept(x), 2);
    TBDdr(x);
    EXPECT_EQ(TBDmmkept(x), 1);
    TBDdr(x);
    EXPECT_EQ(TBDmmkept(x), 0);
    TBDdr(x);
    EXPECT_EQ(TBDmmkept(x), 0);

    for (tbd t : {T, F}) {
        TBDkp(t);
        EXPECT_EQ(TBDmmkept(t), 0);
        TBDdr(t);
    }
}

TEST_F(StoreTest, RepeatTagsAnswerZeroOneZero)
{
    tbd x = sample(20), y = sample(30);
    for (tbd z : {x, T, F}) {
        EXPECT_EQ(TBDmmmarkset(z, -1), 0);
        EXPECT_EQ(TBDmmmarkset(z, -1), 1);
        EXPECT_EQ(TBDmmmarkset(z, -1), 0);
        EXPECT_EQ(TBDmmmarkset(TBDnone, -1), 1);
        EXPECT_EQ(TBDnd(z).mark, 0);
    }
    // A positive answer clears every tag, not only the repeated one.
    EXPECT_EQ(TBDmmmarkset(x, -1), 0);
    EXPECT_EQ(TBDmmmarkset(y, -1), 0);
    EXPECT_EQ(TBDmmmarkset(T, -1), 0);
    EXPECT_EQ(TBDmmmarkset(y, -1), 1);
    EXPECT_EQ(TBDnd(x).mark, 0);
    EXPECT_EQ(TBDnd(T).mark, 0);
    EXPECT_EQ(TBDmmmarkset(x, -1), 0);
    EXPECT_EQ(TBDmmmarkset(TBDnone, -1), 1);
    EXPECT_EQ(TBDnd(x).mark, 0);
}

TEST_F(StoreTest, NodeCountsShareSubdiagramsAndRestoreMarks)
{
    tbd c = TBDcn(TBDap(50), TBDcn(TBDap(-51), TBDap(52)));
    EXPECT_EQ(size(c), 3);
    EXPECT_EQ(size(T), 0);
    EXPECT_EQ(size(TBDap(50)), 1);
    // Two branches over one shared tail: the tail counts once.
    tbd tail = TBDcn(TBDap(-52), TBDap(53));
    tbd d = TBDnewnode(50, TBDnewnode(51, F, T, tail), tail, T);
    EXPECT_EQ(size(d), size(tail) + 2);
    EXPECT_EQ(TBDnd(d).mark, 0);
    EXPECT_EQ(TBDnd(tail).mark, 0);
    // A node already marked is not entered again.
    EXPECT_EQ(TBDmmnodecntbg(tail), 2);
    EXPECT_EQ(TBDmmnodecntbg(d), 2);
    TBDmmnodeclear(d, 8);
    EXPECT_EQ(TBDnd(tail).mark, 0);
}

TEST_F(StoreTest, CollectionKeepsProtectedAndTaggedDiagramsAndEmptiesTheCache)
{
    TBDcl(); // start from what other tests left protected or tagged
    uint64_t base = TBDmminfo().nodes;

    tbd kept2 = sample(60), tagged = sample(70), garbage = sample(80);
    tbdnode kk = TBDnd(kept2), tk = TBDnd(tagged), gk = TBDnd(garbage);
    tbd taggedchild = tk.c2;
    tbdnode tck = TBDnd(taggedchild);
    int64_t nk = size(kept2), nt = size(tagged);
    ASSERT_FALSE(TBDisterm(taggedchild));

    TBDkp(kept2);
    TBDkp(kept2);
    TBDdr(kept2); // still kept once
    EXPECT_EQ(TBDmmmarkset(tagged, -1), 0);
    EXPECT_EQ(TBDmmmarkset(F, -1), 0);
    ASSERT_GT(TBDctb->count, 0);

    TBDcl();
    EXPECT_EQ(TBDctb->count, 0);
    EXPECT_EQ(TBDmminfo().cacheentries, 0u);
    EXPECT_EQ(TBDmminfo().nodes, base + (uint64_t)(nk + nt)) << "exactly the kept and tagged diagrams survive";
    EXPECT_TRUE(alive(kept2, kk));
    EXPECT_TRUE(alive(tagged, tk));
    EXPECT_TRUE(alive(taggedchild, tck)) << "nodes below a tagged node survive";
    EXPECT_FALSE(alive(garbage, gk));
    EXPECT_EQ(size(kept2), nk);
    EXPECT_EQ(TBDnd(kept2).mark, 0);

    // Tags survive a collection, the terminal's as well.
    EXPECT_EQ(TBDnd(tagged).mark, -1);
    EXPECT_EQ(TBDmmmarkset(F, -1), 1);
    EXPECT_EQ(TBDnd(tagged).mark, 0);

    // Once released and untagged, the diagrams go with the next collection.
    TBDdr(kept2);
    TBDcl();
    EXPECT_EQ(TBDmminfo().nodes, base);
    EXPECT_FALSE(alive(kept2, kk));
}

TEST_F(StoreTest, CollectionCheckCollectsOncePastTheLimit)
{
    tbd x = sample(90);
    int64_t n = size(x);
    TBDcltotal = 0;
    TBDcn(TBDap(91), TBDap(95)); // something in the cache
    int cached = TBDctb->count;
    ASSERT_GT(cached, 0);

    EXPECT_EQ(TBDclck(x), n);
    EXPECT_EQ(TBDcltotal, n);
    EXPECT_EQ(TBDctb->count, cached) << "below the limit the check only counts";

    TBDcltotal = 1048576 - n; // this call reaches the limit without passing it
    EXPECT_EQ(TBDclck(x), n);
    EXPECT_EQ(TBDcltotal, 1048576);
    EXPECT_EQ(TBDctb->count, cached);

    tbdnode key = TBDnd(x);
    EXPECT_EQ(TBDclck(x), n); // passes it: collects with x kept
    EXPECT_EQ(TBDcltotal, 0);
    EXPECT_EQ(TBDctb->count, 0);
    EXPECT_TRUE(alive(x, key));
    EXPECT_EQ(TBDmmkept(x), 0);
    EXPECT_EQ(TBDnd(x).mark, 0);
}

} // namespace

TEST_F(StoreTest, NodePoolStopsAtTheMemoryCeiling)
{
    // Far more nodes than one pool chunk holds, under a ceiling the process
    // has passed already: the store stops instead of growing.
    EXPECT_EXIT(
        {
            TBDmmsetceiling(1);
            tbd x = T;
            for (int i = 0; i < (1 << 20); i++)
                x = TBDmmunique(5, F, T, x);
        },
        ::testing::ExitedWithCode(0), "^low memory, exit error\n$");
}

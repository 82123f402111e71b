// Diagram store: uniqueness, table growth, the operation cache, protection
// counts, repeat tags, node counts and garbage collection.
#include "symbolic/tbdmm.h"
#include "symbolic/tbdop.h"
#include "tbdtruth.h"

#include <gtest/gtest.h>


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
    uint64_t made = TBDmminfo().created;
    return TBDmmunique(key.label, key.c0, key.c1, key.c2) == x && TBDmminfo().created == made;
}

TEST_F(StoreTest, TerminalsAndUniqueness)
{
    EXPECT_EQ(TBDnd(T).label, 101);
    EXPECT_EQ(TBDnd(F).label, -101);
    TBDmminitialize(7); // only the first call counts
    EXPECT_EQ(TBDnd(T).label, 101);

    tbd x = TBDmmunique(40, F, T, T);
    uint64_t live = TBDmminfo().nodes;
    EXPECT_EQ(TBDmmunique(40, F, T, T), x) << "the same key yields the existing node";
    EXPECT_EQ(TBDmminfo().nodes, live);
    tbd y = TBDmmunique(41, F, T, T);
    EXPECT_NE(y, x);
    EXPECT_EQ(TBDmmunique(41, F, T, T), y);
    EXPECT_EQ(TBDmminfo().nodes, live + 1);
}

// A reset gives a store nobody has used: fresh tables, no nodes, no roots.
TEST_F(StoreTest, ResetStartsAFreshStore)
{
    tbd x = sample(10);
    TBDkp(x);
    EXPECT_EQ(TBDmmmarkset(x, -1), 0);
    uint64_t gen = TBDmmgeneration();
    TBDmmreset();
    TBDmminitialize(5);
    EXPECT_EQ(TBDmmgeneration(), gen + 1);
    EXPECT_EQ(TBDnd(T).label, 6) << "the terminals are made again";
    tbdmminfo i = TBDmminfo();
    EXPECT_EQ(i.nodes, 0u);
    EXPECT_EQ(i.created, 0u);
    EXPECT_EQ(i.cacheentries, 0u);
    EXPECT_EQ(i.buckets, 4096u);
    EXPECT_EQ(i.cltotal, 0);
    EXPECT_EQ(TBDmmkept(x), 0);
    TBDcl(); // no stale root or tag from before the reset is walked
    EXPECT_EQ(TBDmminfo().nodes, 0u);
}

// The unique table holds as many nodes as it has buckets before it doubles.
TEST_F(StoreTest, FreshTableDoublesAfter4097Insertions)
{
    EXPECT_EQ(TBDmminfo().buckets, 4096u);
    EXPECT_EQ(TBDmminfo().threshold, 4096u);
    for (int i = 1; i <= 4096; i++)
        TBDmmunique(i, F, T, T);
    EXPECT_EQ(TBDmminfo().buckets, 4096u);
    TBDmmunique(4097, F, T, T);
    EXPECT_EQ(TBDmminfo().buckets, 8192u);
    EXPECT_EQ(TBDmminfo().threshold, 8192u);
    // Every node is found again after re-insertion.
    uint64_t made = TBDmminfo().created;
    for (int i = 1; i <= 4097; i++)
        TBDmmunique(i, F, T, T);
    EXPECT_EQ(TBDmminfo().created, made);
}

// The cache follows the table: one slot per four buckets, at least 4096, so
// the table's growth to 32768 buckets doubles it, keeping what it holds; so
// in a store made again after a reset too.
TEST_F(StoreTest, CacheGrowsWithTheTableInEveryFreshStore)
{
    for (int store = 0; store < 2; store++) {
        if (store == 1) {
            TBDmmreset();
            TBDmminitialize(100);
        }
        EXPECT_EQ(TBDmminfo().cacheslots, 4096u);
        tbd x = TBDmmunique(1, F, T, T), y = TBDmmunique(2, F, T, T);
        TBDmmputc(TBDOPcn, x, y, x);
        for (int i = 3; TBDmminfo().buckets < 32768; i++)
            TBDmmunique(i, F, T, T);
        EXPECT_EQ(TBDmminfo().cacheslots, 8192u) << "store " << store;
        EXPECT_EQ(TBDmmgetc(TBDOPcn, x, y), x) << "store " << store;
    }
}

TEST_F(StoreTest, CacheKeepsResultsPerKey)
{
    EXPECT_EQ(TBDmmgetc(4096, TBDnone, 123456u), TBDnone);
    TBDmmputc(4096, TBDnone, 123456u, F);
    EXPECT_EQ(TBDmmgetc(4096, TBDnone, 123456u), F);
    // Codes and operand slots are all part of the key.
    EXPECT_EQ(TBDmmgetc(2048, TBDnone, 123456u), TBDnone);
    EXPECT_EQ(TBDmmgetc(4096, 123456u, TBDnone), TBDnone);
    // Many further entries: each is found with its own result.
    for (uint32_t i = 0; i < 20000; i++)
        TBDmmputc(2048, 7u, i, i % 2 ? T : F);
    int found = 0;
    for (uint32_t i = 0; i < 20000; i++) {
        tbd r = TBDmmgetc(2048, 7u, i);
        EXPECT_TRUE(r == TBDnone || r == (i % 2 ? T : F)) << i;
        found += r != TBDnone;
    }
    EXPECT_GT(found, 0);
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

// The walks keep their own stack: a diagram far deeper than the call stack
// could follow is counted, cleared and kept through a collection.
TEST_F(StoreTest, WalksFollowVeryDeepDiagrams)
{
    const int depth = 300000;
    tbd x = F;
    for (int l = depth; l >= 1; l--)
        x = TBDmmunique(l, x, T, T); // each node's false branch is the next one
    EXPECT_EQ(size(x), depth);
    EXPECT_EQ(TBDnd(x).mark, 0);
    TBDkp(x);
    TBDcl();
    EXPECT_EQ(TBDmminfo().nodes, (uint64_t)depth);
    TBDdr(x);
}

TEST_F(StoreTest, CollectionKeepsProtectedAndTaggedDiagramsAndEmptiesTheCache)
{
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
    ASSERT_GT(TBDmminfo().cacheentries, 0u);

    TBDcl();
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

// Roots protected through several collections are walked once and then kept
// as they are; releasing one of them frees exactly the nodes that only it
// reached, also where it shares nodes with a root that stays.
TEST_F(StoreTest, LongProtectedRootsKeepTheirNodesUntilReleased)
{
    uint64_t base = TBDmminfo().nodes;
    tbd a = sample(100);
    tbd b = TBDds(TBDcn(a, TBDap(110)), TBDap(-111)); // shares nodes with a
    tbdnode ak = TBDnd(a), bk = TBDnd(b);
    int64_t na = size(a), nb = size(b);
    int64_t nab = TBDmmnodecntbg(a) + TBDmmnodecntbg(b); // the shared nodes once
    TBDmmnodeclear(a, 8);
    TBDmmnodeclear(b, 8);
    ASSERT_LT(nab, na + nb) << "the fixture should share nodes";
    TBDkp(a);
    TBDkp(b);
    for (int i = 0; i < 3; i++) {
        sample(120 + 10 * i); // garbage between the collections
        TBDcl();
        EXPECT_EQ(TBDmminfo().nodes, base + (uint64_t)nab) << i;
    }
    tbd c = sample(150); // a root protected after the others settled
    int64_t nc = size(c);
    TBDkp(c);
    TBDcl();
    EXPECT_EQ(TBDmminfo().nodes, base + (uint64_t)(nab + nc));

    TBDdr(b);
    TBDcl();
    EXPECT_EQ(TBDmminfo().nodes, base + (uint64_t)(na + nc));
    EXPECT_TRUE(alive(a, ak));
    EXPECT_FALSE(alive(b, bk));
    EXPECT_EQ(size(a), na);
    EXPECT_EQ(TBDnd(a).mark, 0);

    TBDdr(a);
    TBDdr(c);
    TBDcl();
    EXPECT_EQ(TBDmminfo().nodes, base);
}

TEST_F(StoreTest, CollectionCheckCollectsOncePastTheLimit)
{
    tbd x = sample(90);
    int64_t n = size(x);
    TBDmmsetcltotal(0);
    TBDcn(TBDap(91), TBDap(95)); // something in the cache
    uint64_t cached = TBDmminfo().cacheentries;
    ASSERT_GT(cached, 0u);

    EXPECT_EQ(TBDclck(x), n);
    EXPECT_EQ(TBDmminfo().cltotal, n);
    EXPECT_EQ(TBDmminfo().cacheentries, cached) << "below the limit the check only counts";

    TBDmmsetcltotal(1048576 - n); // this call reaches the limit without passing it
    EXPECT_EQ(TBDclck(x), n);
    EXPECT_EQ(TBDmminfo().cltotal, 1048576);
    EXPECT_EQ(TBDmminfo().cacheentries, cached);

    tbdnode key = TBDnd(x);
    EXPECT_EQ(TBDclck(x), n); // passes it: collects with x kept
    EXPECT_EQ(TBDmminfo().cltotal, 0);
    EXPECT_EQ(TBDmminfo().cacheentries, 0u);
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

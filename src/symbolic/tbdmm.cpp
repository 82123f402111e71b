// Diagram store, bottom layer: the node pool, the unique table, the tables
// that grow in place, the walks over diagrams and the sweep of a
// collection. Called by the diagram operations (tbdop and the
// quantification and image units) for nodes, and by the two upper parts of
// the store (tbdmm_cache.cpp, tbdmm_gc.cpp, which share tbdmm_store.h with
// this file); it calls neither of them, and tells the cache that the table
// grew through the hook the cache installs.
//
// Nodes live in a chunked pool that never moves and are addressed by 32-bit
// indices; the unique table chains them through their `next` index from a
// power-of-two bucket array, so a bucket is the low bits of a mixed hash of
// the key. Freed nodes go to a free list. The bucket array grows in place.
// The walks over diagrams keep their own stack.
#include "symbolic/tbdmm.h"
#include "symbolic/tbdmm_store.h"

#include "base/util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace tbdstore;

// Node pool: chunks of 2^18 records (6 MB, three huge pages), addressed
// through a fixed directory.
static constexpr unsigned CHUNKBITS = TBDchunkbits;
tbdnode *TBDchunk[1u << (32 - CHUNKBITS)];
static tbdnode **const chunk = TBDchunk;

bool tbdstore::made = false;     // the store exists (TBDmminitialize ran)
static uint64_t created = 0;     // nodes inserted into the unique table

static constexpr uint32_t CHUNK = 1u << CHUNKBITS;
static constexpr uint32_t UNLINKED = 0xFFFFFFFFu; // `next` of a record not in the table
static constexpr int MAXBUCKETS = 1 << 30;

tbdtb tbdstore::ttb;
static uint32_t nodetop = 0;   // first never-used node index
static uint32_t nodefree = 0;  // free list of released nodes, chained through `next`
uint64_t tbdstore::nodelive = 0; // live non-terminal nodes
static uint32_t nodechunks = 0;

static region tregion; // the unique table's bucket array
static std::vector<uint64_t> settledbits; // settled nodes, one bit per index (below)

void (*tbdstore::tablegrown)() = nullptr;

[[noreturn]] void tbdstore::lowmemory() { fatal("low memory, exit"); }

// The memory ceiling: the store stops with "low memory, exit" when the
// process's resident memory and a new node chunk would pass three quarters
// of the machine's physical memory, rather than wait for the kernel to kill
// the process.  0 until first needed (or set by TBDmmsetceiling).
static uint64_t ceiling = 0;

void TBDmmsetceiling(uint64_t bytes) { ceiling = bytes; }

static bool overceiling(uint64_t more)
{
#ifdef __linux__
    long page = sysconf(_SC_PAGESIZE);
    if (ceiling == 0) {
        long pages = sysconf(_SC_PHYS_PAGES);
        ceiling = pages > 0 && page > 0 ? (uint64_t)pages * (uint64_t)page / 4 * 3 : UINT64_MAX;
    }
    unsigned long long size = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return false;
    int got = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    return got == 2 && page > 0 && resident * (uint64_t)page + more > ceiling;
#else
    (void)more;
    return false;
#endif
}


// A node and its negation (same children, opposite label) share a bucket:
// negation is not memoised, and its lookup then walks a chain that holds the
// node just read.
static inline uint32_t nodehash(int32_t label, tbd c0, tbd c1, tbd c2)
{
    uint32_t v = label < 0 ? 0u - (uint32_t)label : (uint32_t)label;
    return mix(((uint64_t)v << 32) | c0, ((uint64_t)c1 << 32) | c2);
}

// Large blocks (pool chunks, table ranges) come zeroed from the kernel and
// aligned to 2 MB, so that they can be marked for transparent huge pages
// (hugepages): the tables are read at random, and with small pages a large
// part of a long run went into page faults and TLB misses. A small store
// stays on small pages: a huge page costs the zeroing of 2 MB at its first
// touch, which a store of a few thousand nodes never repays. Small blocks
// and other systems use calloc. With `reserveonly` the block is address
// space that gets memory only where it is touched.
static constexpr size_t HUGEPAGE = (size_t)2 << 20;

static size_t hugeround(size_t bytes) { return (bytes + HUGEPAGE - 1) & ~(HUGEPAGE - 1); }

static void *bigalloc(size_t bytes, bool reserveonly = false)
{
#ifdef __linux__
    if (bytes >= HUGEPAGE) {
        size_t len = hugeround(bytes);
        int flags = MAP_PRIVATE | MAP_ANONYMOUS | (reserveonly ? MAP_NORESERVE : 0);
        void *m = mmap(nullptr, len + HUGEPAGE, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        char *p = static_cast<char *>(m);
        char *a = reinterpret_cast<char *>(((uintptr_t)p + HUGEPAGE - 1) & ~(uintptr_t)(HUGEPAGE - 1));
        if (a > p)
            munmap(p, (size_t)(a - p));
        if (a + len < p + len + HUGEPAGE)
            munmap(a + len, (size_t)(p + len + HUGEPAGE - (a + len)));
        return a;
    }
#endif
    (void)reserveonly;
    return std::calloc(bytes, 1);
}

static void hugepages(void *p, size_t bytes)
{
#ifdef __linux__
    if (bytes >= HUGEPAGE)
        madvise(p, hugeround(bytes), MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

static void bigfree(void *p, size_t bytes)
{
#ifdef __linux__
    if (bytes >= HUGEPAGE) {
        munmap(p, hugeround(bytes));
        return;
    }
#endif
    std::free(p);
}

// Tables that grow in place. Touching fresh memory is the dearest part of
// growing a table (the kernel zeroes every page, and on some machines far
// more slowly than the table is then filled), so a table never moves to a
// fresh copy: a range of address space is reserved once for the largest
// size the table may reach, and growing only starts to use more of it,
// whose pages read as zeros. Where the reservation is refused (a limit on
// the address space), a range for the size asked is taken, and a later
// growth moves the table after all.

// Makes `bytes` bytes of r usable (at least what is in use now); false when
// there is no memory for them.
bool tbdstore::regiongrow(region &r, size_t bytes, size_t maxbytes)
{
    if (bytes > r.cap) {
        size_t want = hugeround(maxbytes > bytes ? maxbytes : bytes);
        char *n = static_cast<char *>(bigalloc(want, true));
        if (n == nullptr && want > hugeround(bytes)) {
            want = hugeround(bytes);
            n = static_cast<char *>(bigalloc(want, true));
        }
        if (n == nullptr)
            return false;
        if (r.base != nullptr) {
            std::memcpy(n, r.base, r.size);
            bigfree(r.base, r.cap);
        }
        r.base = n;
        r.cap = want;
        r.huge = false;
    }
    if (bytes > r.size)
        r.size = bytes;
    if (!r.huge && r.size >= 2 * HUGEPAGE) {
        hugepages(r.base, r.cap);
        r.huge = true;
    }
    return true;
}

// Zeroes the first `bytes` bytes of r (all of it in use with bytes = size).
void tbdstore::regionclear(region &r, size_t bytes) { std::memset(r.base, 0, bytes < r.size ? bytes : r.size); }

void tbdstore::regionfree(region &r)
{
    if (r.base != nullptr)
        bigfree(r.base, r.cap);
    r = region{};
}

// ---------------------------------------------------------------------------
// Pools

static tbd nodealloc()
{
    if (nodefree != 0) {
        tbd x = nodefree;
        nodefree = TBDnd(x).next;
        return x;
    }
    if (nodetop == UNLINKED)
        lowmemory();
    if ((nodetop >> CHUNKBITS) >= nodechunks) {
        if (overceiling(sizeof(tbdnode) * CHUNK))
            lowmemory();
        tbdnode *c = static_cast<tbdnode *>(bigalloc(sizeof(tbdnode) * CHUNK));
        if (c == nullptr)
            lowmemory();
        chunk[nodechunks++] = c;
        // From the second chunk on the pool is large: huge pages for every
        // chunk (for the first one where it is not touched yet).
        if (nodechunks == 2)
            hugepages(chunk[0], sizeof(tbdnode) * CHUNK);
        if (nodechunks >= 2)
            hugepages(c, sizeof(tbdnode) * CHUNK);
    }
    return nodetop++;
}

// ---------------------------------------------------------------------------
// Initialisation and reset

void tbdstore::tablemake(int n)
{
    if (n < 0 || n >= TBDlabelmax)
        fatal("too many variables");
    made = true;
    ttb.size = 4096;
    ttb.threshold = 4096;
    ttb.count = 0;
    if (!regiongrow(tregion, (size_t)ttb.size * sizeof(uint32_t), (size_t)MAXBUCKETS * sizeof(uint32_t)))
        lowmemory();
    ttb.buckets = reinterpret_cast<uint32_t *>(tregion.base);
    // Index 0 is the empty slot; 1 and 2 are the terminals.
    for (tbd x = 0; x < 3; x++)
        nodealloc();
    TBDnd(TBDnone) = tbdnode{0, 0, TBDnone, TBDnone, TBDnone, UNLINKED, TBDnone};
    TBDnd(TBDtau) = tbdnode{n + 1, 0, TBDnone, TBDnone, TBDnone, UNLINKED, TBDnone};
    TBDnd(TBDomg) = tbdnode{-(n + 1), 0, TBDnone, TBDnone, TBDnone, UNLINKED, TBDnone};
}

void tbdstore::tablereset()
{
    made = false;
    for (uint32_t c = 0; c < nodechunks; c++)
        bigfree(chunk[c], sizeof(tbdnode) * CHUNK);
    regionfree(tregion);
    ttb = tbdtb{};
    nodechunks = 0;
    nodetop = nodefree = 0;
    nodelive = 0;
    created = 0;
    settledbits.clear();
}


// ---------------------------------------------------------------------------
// Unique table

static void grow();

tbd TBDmmunique(int32_t label, tbd c0, tbd c1, tbd c2)
{
    if (label > TBDlabelmax || label < -TBDlabelmax)
        fatal("too many variables");
    uint32_t &head = ttb.buckets[nodehash(label, c0, c1, c2) & (uint32_t)(ttb.size - 1)];
    for (tbd x = head; x != 0;) {
        const tbdnode &n = TBDnd(x);
        if (n.label == label && n.c0 == c0 && n.c1 == c1 && n.c2 == c2)
            return x;
        x = n.next;
    }
    tbd x = nodealloc();
    TBDnd(x) = tbdnode{label, 0, c0, c1, c2, head, TBDnone};
    head = x;
    nodelive++;
    created++;
    if (++ttb.count > ttb.threshold)
        grow();
    return x;
}

// Links every pool node that belongs in the unique table into the (empty)
// bucket array and returns their number. The writes land at random, so the
// bucket of a node some way ahead is prefetched.
static int relinknodes()
{
    constexpr uint32_t AHEAD = 16;
    const uint32_t mask = (uint32_t)ttb.size - 1;
    uint32_t *b = ttb.buckets;
    int k = 0;
    for (tbd x = 3; x < nodetop; x++) {
        if (x + AHEAD < nodetop) {
            const tbdnode &m = TBDnd(x + AHEAD);
            __builtin_prefetch(&b[nodehash(m.label, m.c0, m.c1, m.c2) & mask], 1);
        }
        tbdnode &n = TBDnd(x);
        if (n.label != 0 && n.next != UNLINKED) {
            uint32_t &head = b[nodehash(n.label, n.c0, n.c1, n.c2) & mask];
            n.next = head;
            head = x;
            k++;
        }
    }
    return k;
}

// Doubles the unique table (capped at 2^30 buckets; a table that cannot grow
// restarts its count and keeps its longer chains); the cache hears of it.
static void grow()
{
    if (ttb.size >= MAXBUCKETS ||
        !regiongrow(tregion, (size_t)ttb.size * 2 * sizeof(uint32_t), (size_t)MAXBUCKETS * sizeof(uint32_t))) {
        ttb.count = 0;
        return;
    }
    ttb.buckets = reinterpret_cast<uint32_t *>(tregion.base);
    std::memset(ttb.buckets, 0, (size_t)ttb.size * sizeof(uint32_t));
    ttb.size *= 2;
    ttb.threshold = ttb.size;
    // Re-insert every node: a linear pass over the pool finds them all.
    ttb.count = relinknodes();
    if (tablegrown != nullptr)
        tablegrown();
}

// ---------------------------------------------------------------------------
// Walks
//
// Every walk visits the nodes in the same order as a depth-first walk that
// enters c0, then c1, then c2, on a stack of its own (diagrams may be deep).

static std::vector<tbd> walkstack;

// Walks the non-terminal nodes below and at x; `enter`(y) says whether to go
// on below y (and does its work on y). Without memory for the stack the run
// ends with "low memory, exit".
template <class F> static void walkfrom(tbd x, F enter)
{
    try {
        walkstack.push_back(x);
        while (!walkstack.empty()) {
            tbd y = walkstack.back();
            walkstack.pop_back();
            if (y <= TBDomg || !enter(y))
                continue;
            const tbdnode &n = TBDnd(y);
            walkstack.push_back(n.c2);
            walkstack.push_back(n.c1);
            walkstack.push_back(n.c0);
        }
    } catch (const std::bad_alloc &) {
        lowmemory();
    }
}

int64_t TBDmmnodecntbg(tbd x)
{
    int64_t k = 0;
    walkfrom(x, [&k](tbd y) {
        tbdnode &n = TBDnd(y);
        if (n.mark > 0)
            return false;
        n.mark += 8;
        k++;
        return true;
    });
    return k;
}

void TBDmmnodeclear(tbd x, int32_t w)
{
    walkfrom(x, [w](tbd y) {
        tbdnode &n = TBDnd(y);
        if (n.mark <= 0)
            return false;
        n.mark -= w;
        return true;
    });
}

// ---------------------------------------------------------------------------
// Settled nodes
//
// One bit per pool index. A settled node stays through every sweep without
// being marked, and so does everything below it (nodes never change their
// children); the collections settle the roots that stay protected and walk
// them no more.

static inline bool issettled(tbd x)
{
    size_t w = x >> 6;
    return w < settledbits.size() && (settledbits[w] >> (x & 63) & 1);
}

void tbdstore::settle(tbd x)
{
    try {
        if (settledbits.size() < ((size_t)nodetop + 63) / 64)
            settledbits.resize(((size_t)nodetop + 63) / 64, 0);
    } catch (const std::bad_alloc &) {
        lowmemory();
    }
    walkfrom(x, [](tbd y) {
        uint64_t &w = settledbits[y >> 6];
        uint64_t bit = 1ull << (y & 63);
        if (w & bit)
            return false;
        w |= bit;
        return true;
    });
}

void tbdstore::unsettleall() { std::fill(settledbits.begin(), settledbits.end(), 0); }

void tbdstore::markfrom(tbd x)
{
    walkfrom(x, [](tbd y) {
        tbdnode &n = TBDnd(y);
        if (n.mark > 0 || issettled(y))
            return false;
        n.mark += 8;
        return true;
    });
}

// ---------------------------------------------------------------------------
// Sweep

// The marks of the nodes to keep are set (positive) or are repeat tags
// (negative), or the nodes are settled. The free list is rebuilt so that low
// indices are handed out first, and the survivors go into the emptied unique
// table on the same pass (the bucket of a node some way ahead is prefetched,
// as the writes land at random). A survivor forgets a negation that goes (the
// sweep has passed the nodes above it, where the freed ones have label 0 now).
void tbdstore::sweep()
{
    auto survives = [](tbd x) {
        const tbdnode &n = TBDnd(x);
        return n.label != 0 && n.next != UNLINKED && (n.mark != 0 || issettled(x));
    };
    constexpr uint32_t AHEAD = 16;
    const uint32_t mask = (uint32_t)ttb.size - 1;
    uint32_t *b = ttb.buckets;
    std::memset(b, 0, sizeof(uint32_t) * (size_t)ttb.size);
    int k = 0;
    nodefree = 0;
    for (tbd x = nodetop; x-- > 3;) {
        if (x >= 3 + AHEAD) {
            const tbdnode &m = TBDnd(x - AHEAD);
            __builtin_prefetch(&b[nodehash(m.label, m.c0, m.c1, m.c2) & mask], 1);
        }
        tbdnode &n = TBDnd(x);
        if (survives(x)) {
            if (n.mark > 0)
                n.mark -= 8;
            if (n.neg > TBDomg && (n.neg > x ? TBDnd(n.neg).label == 0 : !survives(n.neg)))
                n.neg = TBDnone;
            uint32_t &head = b[nodehash(n.label, n.c0, n.c1, n.c2) & mask];
            n.next = head;
            head = x;
            k++;
        } else {
            // A freed record keeps nothing of its node: a stale reference
            // (a set that was not protected) fails loudly instead of reading
            // a diagram that looks alive.
            n = tbdnode{0, 0, TBDnone, TBDnone, TBDnone, nodefree, TBDnone};
            nodefree = x;
        }
    }
    ttb.count = k;
    nodelive = (uint64_t)k;
}

void tbdstore::tableinfo(tbdmminfo &r)
{
    r.nodes = nodelive;
    r.created = created;
    r.buckets = (uint64_t)ttb.size;
    r.threshold = (uint64_t)ttb.threshold;
    r.bytes = (uint64_t)nodetop * sizeof(tbdnode) + (uint64_t)ttb.size * sizeof(uint32_t);
}

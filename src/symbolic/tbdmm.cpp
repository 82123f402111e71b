// Diagram store: node pool, unique table, operation cache, protection counts,
// repeat tags and garbage collection. Called by the diagram operations (tbdop
// and the quantification and image units) and, for protection, tags and the
// collection check, by the fixpoint and reachability checks.
//
// Nodes and cache entries live in chunked pools that never move and are
// addressed by 32-bit indices; both tables chain their entries through a
// `next` index and start from power-of-two bucket arrays, so a bucket is the
// low bits of a mixed hash of the key. Freed nodes go to a free list; cache
// entries are only ever released all at once by a collection.
#include "symbolic/tbdmm.h"

#include "base/util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

tbdnode *TBDchunk[1u << (32 - TBDchunkbits)];
tbdtb *TBDttb = nullptr;
tbdtb *TBDctb = nullptr;
int64_t TBDcltotal = 0;
uint64_t TBDmmcreated = 0;

// A cache entry: key (code, x, y), result r (TBDnone while reserved), chain link.
struct tbdcentry {
    int32_t code;
    uint32_t x, y;
    tbd r;
    uint32_t next;
};

static constexpr uint32_t CHUNK = 1u << TBDchunkbits;
static constexpr uint32_t UNLINKED = 0xFFFFFFFFu; // `next` of a record not in the table
static constexpr int MAXBUCKETS = 1 << 30;
static constexpr int64_t CLLIMIT = 1048576; // node total that triggers a collection

static tbdtb ttb, ctb;
static uint32_t nodetop = 0;   // first never-used node index
static uint32_t nodefree = 0;  // free list of released nodes, chained through `next`
static uint64_t nodelive = 0;  // live non-terminal nodes
static uint32_t nodechunks = 0;

// Cache entry pool: chunks of 2^19 entries (10 MB, five huge pages).
static constexpr unsigned CCHUNKBITS = 19;
static constexpr uint32_t CCHUNK = 1u << CCHUNKBITS;
static tbdcentry *cchunk[1u << (32 - CCHUNKBITS)];
static uint32_t centtop = 1; // first unused cache entry (0 is "no entry")
static uint32_t cchunks = 0;

static std::unordered_map<tbd, int> kept; // protection counts of the roots
static std::vector<tbd> tagged;           // nodes that got a negative tag

[[noreturn]] static void lowmemory() { fatal("low memory, exit"); }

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

static inline tbdcentry &CE(uint32_t e) { return cchunk[e >> CCHUNKBITS][e & (CCHUNK - 1)]; }

// Hash mixing: the two 64-bit halves of a key are multiplied by odd constants,
// combined and finished with a xor-shift-multiply round, so that consecutive
// indices spread over all buckets.
static inline uint32_t mix(uint64_t a, uint64_t b)
{
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return (uint32_t)h;
}

// A node and its negation (same children, opposite label) share a bucket:
// negation is not memoised, and its lookup then walks a chain that holds the
// node just read.
static inline uint32_t nodehash(int32_t label, tbd c0, tbd c1, tbd c2)
{
    uint32_t v = label < 0 ? 0u - (uint32_t)label : (uint32_t)label;
    return mix(((uint64_t)v << 32) | c0, ((uint64_t)c1 << 32) | c2);
}

static inline uint32_t cachehash(int32_t code, uint32_t x, uint32_t y)
{
    return mix(((uint64_t)(uint32_t)code << 32) | x, y);
}

// Large blocks (pool chunks, bucket arrays) come zeroed from the kernel,
// aligned to 2 MB and marked for transparent huge pages: the tables are read
// at random, and with small pages a large part of the run went into page
// faults and TLB misses. Small blocks and other systems use calloc.
static constexpr size_t HUGEPAGE = (size_t)2 << 20;

static size_t hugeround(size_t bytes) { return (bytes + HUGEPAGE - 1) & ~(HUGEPAGE - 1); }

static void *bigalloc(size_t bytes)
{
#ifdef __linux__
    if (bytes >= HUGEPAGE) {
        size_t len = hugeround(bytes);
        void *m = mmap(nullptr, len + HUGEPAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        char *p = static_cast<char *>(m);
        char *a = reinterpret_cast<char *>(((uintptr_t)p + HUGEPAGE - 1) & ~(uintptr_t)(HUGEPAGE - 1));
        if (a > p)
            munmap(p, (size_t)(a - p));
        if (a + len < p + len + HUGEPAGE)
            munmap(a + len, (size_t)(p + len + HUGEPAGE - (a + len)));
        madvise(a, len, MADV_HUGEPAGE);
        return a;
    }
#endif
    return std::calloc(bytes, 1);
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

static uint32_t *newbuckets(int size) { return static_cast<uint32_t *>(bigalloc((size_t)size * sizeof(uint32_t))); }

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
    if ((nodetop >> TBDchunkbits) >= nodechunks) {
        if (overceiling(sizeof(tbdnode) * CHUNK))
            lowmemory();
        tbdnode *c = static_cast<tbdnode *>(bigalloc(sizeof(tbdnode) * CHUNK));
        if (c == nullptr)
            lowmemory();
        TBDchunk[nodechunks++] = c;
    }
    return nodetop++;
}

static void noderelease(tbd x)
{
    tbdnode &n = TBDnd(x);
    n.label = 0;
    n.next = nodefree;
    nodefree = x;
}

static uint32_t centalloc()
{
    if (centtop == UNLINKED)
        lowmemory();
    if ((centtop >> CCHUNKBITS) >= cchunks) {
        tbdcentry *c = static_cast<tbdcentry *>(bigalloc(sizeof(tbdcentry) * CCHUNK));
        if (c == nullptr)
            lowmemory();
        cchunk[cchunks++] = c;
    }
    return centtop++;
}

// ---------------------------------------------------------------------------
// Initialisation

static void tableinit(tbdtb &t)
{
    t.size = 4096;
    t.threshold = 2048;
    t.count = 0;
    t.buckets = newbuckets(t.size);
    if (t.buckets == nullptr)
        lowmemory();
}

void TBDmminitialize(int n)
{
    if (TBDttb != nullptr)
        return;
    tableinit(ttb);
    tableinit(ctb);
    TBDttb = &ttb;
    TBDctb = &ctb;
    // Index 0 is the empty slot; 1 and 2 are the terminals.
    for (tbd x = 0; x < 3; x++)
        nodealloc();
    TBDnd(TBDnone) = tbdnode{0, 0, TBDnone, TBDnone, TBDnone, UNLINKED};
    TBDnd(TBDtau) = tbdnode{n + 1, 0, TBDnone, TBDnone, TBDnone, UNLINKED};
    TBDnd(TBDomg) = tbdnode{-(n + 1), 0, TBDnone, TBDnone, TBDnone, UNLINKED};
}

// ---------------------------------------------------------------------------
// Unique table

// Counts an insertion into a table and grows the table past its threshold.
static inline void counted(tbdtb *t)
{
    if (++t->count > t->threshold)
        TBDmmresize(t);
}

tbd TBDmmnewnode(int32_t label, tbd c0, tbd c1, tbd c2)
{
    tbd x = nodealloc();
    TBDnd(x) = tbdnode{label, 0, c0, c1, c2, UNLINKED};
    return x;
}

tbd TBDmmunique(int32_t label, tbd c0, tbd c1, tbd c2)
{
    uint32_t &head = ttb.buckets[nodehash(label, c0, c1, c2) & (uint32_t)(ttb.size - 1)];
    for (tbd x = head; x != 0;) {
        const tbdnode &n = TBDnd(x);
        if (n.label == label && n.c0 == c0 && n.c1 == c1 && n.c2 == c2)
            return x;
        x = n.next;
    }
    tbd x = nodealloc();
    TBDnd(x) = tbdnode{label, 0, c0, c1, c2, head};
    head = x;
    nodelive++;
    TBDmmcreated++;
    counted(&ttb);
    return x;
}

tbd TBDmmaddt(tbdtb *table, tbd node)
{
    (void)table; // there is one unique table
    const tbdnode n = TBDnd(node);
    noderelease(node);
    return TBDmmunique(n.label, n.c0, n.c1, n.c2);
}

// ---------------------------------------------------------------------------
// Operation cache

tbd TBDmmgetc(tbdtb *table, int32_t code, uint32_t x, uint32_t y, uint32_t *entry)
{
    (void)table; // there is one operation cache
    uint32_t &head = ctb.buckets[cachehash(code, x, y) & (uint32_t)(ctb.size - 1)];
    for (uint32_t e = head; e != 0;) {
        const tbdcentry &c = CE(e);
        if (c.x == x && c.y == y && c.code == code) {
            if (c.r != TBDnone)
                return c.r;
            *entry = e;
            return TBDnone;
        }
        e = c.next;
    }
    uint32_t e = centalloc();
    CE(e) = tbdcentry{code, x, y, TBDnone, head};
    head = e;
    *entry = e;
    counted(&ctb);
    return TBDnone;
}

void TBDmmsetc(uint32_t entry, tbd result) { CE(entry).r = result; }

void TBDmmprefetchc(int32_t code, uint32_t x, uint32_t y)
{
    __builtin_prefetch(&ctb.buckets[cachehash(code, x, y) & (uint32_t)(ctb.size - 1)]);
}

void TBDmmaddc(tbdtb *table, uint32_t entry)
{
    tbdcentry &c = CE(entry);
    uint32_t &head = table->buckets[cachehash(c.code, c.x, c.y) & (uint32_t)(table->size - 1)];
    for (uint32_t e = head; e != 0; e = CE(e).next) {
        const tbdcentry &d = CE(e);
        if (d.x == c.x && d.y == c.y && d.code == c.code)
            fatal("TBDmmaddc");
    }
    c.next = head;
    head = entry;
    table->count++;
}

// ---------------------------------------------------------------------------
// Growth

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

void TBDmmresize(tbdtb *table)
{
    uint32_t *nb = table->size >= MAXBUCKETS ? nullptr : newbuckets(table->size * 2);
    if (nb == nullptr) {
        // At the cap (or without memory for a larger array) the table keeps its
        // size and its chains get longer.
        table->count = 0;
        return;
    }
    bigfree(table->buckets, (size_t)table->size * sizeof(uint32_t));
    table->threshold = table->size;
    table->size *= 2;
    table->count = 0;
    table->buckets = nb;
    // Re-insert every entry: a linear pass over the pool finds them all.
    if (table == &ttb) {
        table->count = relinknodes();
        return;
    }
    constexpr uint32_t AHEAD = 16;
    const uint32_t mask = (uint32_t)table->size - 1;
    for (uint32_t e = 1; e < centtop; e++) {
        if (e + AHEAD < centtop) {
            const tbdcentry &c = CE(e + AHEAD);
            __builtin_prefetch(&nb[cachehash(c.code, c.x, c.y) & mask], 1);
        }
        TBDmmaddc(table, e);
    }
}

// ---------------------------------------------------------------------------
// Protection and repeat tags

void TBDkp(tbd x)
{
    if (TBDisterm(x) || x == TBDnone)
        return;
    try {
        kept[x]++;
    } catch (const std::bad_alloc &) {
        lowmemory();
    }
}

void TBDdr(tbd x)
{
    auto it = kept.find(x);
    if (it == kept.end())
        return;
    if (--it->second == 0)
        kept.erase(it);
}

int TBDmmkept(tbd x)
{
    auto it = kept.find(x);
    return it == kept.end() ? 0 : it->second;
}

// Clears `tag` from every node that carries it; the list keeps the nodes that
// carry another negative tag.
static void cleartag(int32_t tag)
{
    size_t k = 0;
    for (tbd x : tagged) {
        tbdnode &n = TBDnd(x);
        if (n.mark == tag)
            n.mark = 0;
        else if (n.mark < 0)
            tagged[k++] = x;
    }
    tagged.resize(k);
}

int TBDmmmarkset(tbd x, int32_t tag)
{
    if (x == TBDnone) {
        cleartag(tag);
        return 1;
    }
    tbdnode &n = TBDnd(x);
    if (n.mark != tag) {
        n.mark = tag;
        try {
            tagged.push_back(x);
        } catch (const std::bad_alloc &) {
            lowmemory();
        }
        return 0;
    }
    cleartag(tag);
    return 1;
}

// ---------------------------------------------------------------------------
// Walks

int64_t TBDmmnodecntbg(tbd x)
{
    int64_t k = 0;
    while (x > TBDomg) {
        tbdnode &n = TBDnd(x);
        if (n.mark > 0)
            break;
        n.mark += 8;
        k += 1 + TBDmmnodecntbg(n.c0) + TBDmmnodecntbg(n.c1);
        x = n.c2;
    }
    return k;
}

void TBDmmnodeclear(tbd x, int32_t w)
{
    while (x > TBDomg) {
        tbdnode &n = TBDnd(x);
        if (n.mark <= 0)
            return;
        n.mark -= w;
        TBDmmnodeclear(n.c0, w);
        TBDmmnodeclear(n.c1, w);
        x = n.c2;
    }
}

// ---------------------------------------------------------------------------
// Garbage collection

int64_t TBDclck(tbd x)
{
    int64_t a = TBDmmnodecntbg(x);
    TBDmmnodeclear(x, 8);
    TBDcltotal += a;
    if (TBDcltotal > CLLIMIT) {
        TBDcltotal = 0;
        TBDkp(x);
        TBDcl();
        TBDdr(x);
    }
    return a;
}

// Marks a root and everything below it that is not yet marked.
static void markroot(tbd x)
{
    if (x <= TBDomg)
        return;
    tbdnode &n = TBDnd(x);
    if (n.mark > 0)
        return;
    n.mark += 8;
    TBDmmnodecntbg(n.c0);
    TBDmmnodecntbg(n.c1);
    TBDmmnodecntbg(n.c2);
}

void TBDcl()
{
    // The terminals are never walked, so their marks can only be repeat tags of
    // a loop in progress; those stay (a loop that collects must still recognise
    // a terminal it has met).
    for (tbd t : {TBDtau, TBDomg})
        if (TBDnd(t).mark > 0)
            TBDnd(t).mark = 0;

    // No cached result survives.
    std::memset(ctb.buckets, 0, sizeof(uint32_t) * (size_t)ctb.size);
    ctb.count = 0;
    centtop = 1;

    // Mark everything reachable from the protected roots and from tagged nodes.
    for (const auto &kv : kept)
        markroot(kv.first);
    for (tbd x : tagged)
        if (TBDnd(x).mark < 0)
            markroot(x);

    // Sweep the pool: marked nodes lose the mark, tagged ones stay as they are,
    // the rest is freed. The free list is rebuilt so that low indices are
    // handed out first; the unique table is rebuilt from the survivors.
    nodefree = 0;
    for (tbd x = nodetop; x-- > 3;) {
        tbdnode &n = TBDnd(x);
        if (n.label != 0 && n.next != UNLINKED && n.mark != 0) {
            if (n.mark > 0)
                n.mark -= 8;
        } else {
            n.label = 0;
            n.next = nodefree;
            nodefree = x;
        }
    }
    std::memset(ttb.buckets, 0, sizeof(uint32_t) * (size_t)ttb.size);
    ttb.count = relinknodes();
    nodelive = (uint64_t)ttb.count;
}

tbdmminfo TBDmminfo()
{
    tbdmminfo r;
    r.nodes = nodelive;
    r.cacheentries = centtop - 1;
    r.bytes = (uint64_t)nodetop * sizeof(tbdnode) + (uint64_t)centtop * sizeof(tbdcentry) +
              ((uint64_t)ttb.size + (uint64_t)ctb.size) * sizeof(uint32_t);
    return r;
}

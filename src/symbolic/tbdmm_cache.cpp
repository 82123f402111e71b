// The diagram store's operation cache: a direct-mapped array of entries, one
// per hash slot; an entry with code 0 is empty. A new result overwrites
// whatever held its slot: the cache only saves recomputation, and a
// recomputed result is the same node (the operations are fixed functions of
// the operand nodes and the unique table hands out the node that exists).
// The array grows with the unique table, one slot per CACHEPART buckets,
// between CACHEMIN and CACHEMAX slots (or the cap that tests set). The
// diagram operations read and fill it through TBDmmgetc and TBDmmputc; the
// top of the store makes, empties and releases it. It sits on the table
// (tbdmm.cpp), which tells it through the hook `tablegrown` that it grew.
#include "symbolic/tbdmm.h"
#include "symbolic/tbdmm_store.h"

using namespace tbdstore;

namespace {

// One entry: the operation code (0 for an empty slot), the two operands and
// the result.
struct tbdcentry {
    int32_t code;
    uint32_t x, y;
    tbd r;
};
static_assert(sizeof(tbdcentry) == 16, "cache entries must stay at 16 bytes");

} // namespace

static constexpr uint32_t CACHEMIN = 4096;
static constexpr uint32_t CACHEMAX = 1u << 24;
static constexpr int CACHEPART = 4; // unique-table buckets per cache slot

static region cregion;         // the cache's slots
static tbdcentry *cache = nullptr;
static uint32_t cslots = 0;    // a power of two
static uint64_t cfilled = 0;   // entries in use
static uint32_t ccap = 0;      // the test cap on the slots, 0 for none

static inline uint32_t cachehash(int32_t code, uint32_t x, uint32_t y)
{
    return mix(((uint64_t)(uint32_t)code << 32) | x, y);
}

static inline uint32_t cslot(int32_t code, uint32_t x, uint32_t y) { return cachehash(code, x, y) & (cslots - 1); }

// The number of slots the cache should have for the current unique table.
static uint32_t cachewanted()
{
    uint64_t want = (uint64_t)ttb.size / CACHEPART;
    if (want < CACHEMIN)
        want = CACHEMIN;
    if (want > CACHEMAX)
        want = CACHEMAX;
    if (ccap != 0 && want > ccap)
        want = ccap;
    return (uint32_t)want;
}

// Grows the cache to `slots` slots in place: an entry moves to the slot its
// hash gives under the larger mask (in the part just added, which is
// empty). Without memory for more slots the cache keeps its size.
static void cachegrow(uint32_t slots)
{
    if (!regiongrow(cregion, (size_t)slots * sizeof(tbdcentry), (size_t)CACHEMAX * sizeof(tbdcentry)))
        return;
    cache = reinterpret_cast<tbdcentry *>(cregion.base);
    uint32_t old = cslots;
    cslots = slots;
    for (uint32_t i = 0; i < old; i++) {
        tbdcentry &e = cache[i];
        if (e.code == 0)
            continue;
        uint32_t j = cslot(e.code, e.x, e.y);
        if (j != i) {
            cache[j] = e;
            e = tbdcentry{};
        }
    }
}

// The table grew: the cache grows with it.
static void followtable()
{
    if (cachewanted() > cslots)
        cachegrow(cachewanted());
}

void tbdstore::cachemake()
{
    cachegrow(cachewanted());
    if (cache == nullptr)
        lowmemory();
    tablegrown = followtable;
}

void tbdstore::cachereset()
{
    regionfree(cregion);
    cache = nullptr;
    cslots = 0;
    cfilled = 0;
    tablegrown = nullptr;
}

void tbdstore::cacheinfo(tbdmminfo &r)
{
    r.cacheentries = cfilled;
    r.cacheslots = cslots;
    r.bytes += (uint64_t)cslots * sizeof(tbdcentry);
}

void tbdstore::cacheclear()
{
    if (cfilled != 0)
        regionclear(cregion, (size_t)cslots * sizeof(tbdcentry));
    cfilled = 0;
}

tbd TBDmmgetc(int32_t code, uint32_t x, uint32_t y)
{
    const tbdcentry &e = cache[cslot(code, x, y)];
    return e.code == code && e.x == x && e.y == y ? e.r : TBDnone;
}

void TBDmmputc(int32_t code, uint32_t x, uint32_t y, tbd result)
{
    tbdcentry &e = cache[cslot(code, x, y)];
    cfilled += e.code == 0;
    e = tbdcentry{code, x, y, result};
}

void TBDmmprefetchc(int32_t code, uint32_t x, uint32_t y) { __builtin_prefetch(&cache[cslot(code, x, y)]); }

void TBDmmcachecap(uint32_t slots)
{
    uint32_t cap = 0;
    if (slots != 0)
        for (cap = 1; cap <= slots / 2;)
            cap *= 2;
    ccap = cap;
    if (made && cachewanted() != cslots) {
        // Every slot of the range in use is cleared, so that a later growth
        // finds zeros beyond the slots in use.
        regionclear(cregion, cregion.size);
        cfilled = 0;
        cslots = 0;
        cachegrow(cachewanted());
    }
}


// The records and data that the parts of the diagram store share: the pool
// and unique table (tbdmm.cpp), the operation cache (tbdmm_cache.cpp), and
// the protection counts, repeat tags and collection points (tbdmm_gc.cpp).
// Only those three files include it; every other unit sees the store
// through tbdmm.h.
#pragma once

#include "symbolic/tbdmm.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The unique table: a chained hash table of `size` buckets, `count` entries
// inserted since the last reset, growth when `count` exceeds `threshold`
// (as many entries as buckets: the bucket array costs a node at most 8 bytes
// beside its 24, and a chain holds one node on average).
struct tbdtb {
    int size;
    int count;
    int threshold;
    uint32_t *buckets;
};

// A table that grows in place (regiongrow below).
struct region {
    char *base = nullptr;
    size_t cap = 0;    // bytes reserved
    size_t size = 0;   // bytes in use; the bytes after them are zero
    bool huge = false; // marked for huge pages
};

// The operation cache: a direct-mapped array of entries, one per hash slot; an
// entry with code 0 is empty. A new result overwrites whatever held its slot:
// the cache only saves recomputation, and a recomputed result is the same
// node (the operations are fixed functions of the operand nodes and the
// unique table hands out the node that exists). The array grows with the
// unique table, one slot per CACHEPART buckets, between CACHEMIN and CACHEMAX
// slots (or the cap that tests set).
struct tbdcentry {
    int32_t code;
    uint32_t x, y;
    tbd r;
};
static_assert(sizeof(tbdcentry) == 16, "cache entries must stay at 16 bytes");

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

// The pool and the unique table (tbdmm.cpp).
extern bool made;        // the store exists (TBDmminitialize ran)
extern tbdtb ttb;
extern uint64_t nodelive; // live non-terminal nodes

// Ends the run with "low memory, exit".
[[noreturn]] void lowmemory();
// Tables that grow in place (tbdmm.cpp): makes `bytes` bytes of r usable,
// false when there is no memory for them; zeroes the first `bytes` bytes.
bool regiongrow(region &r, size_t bytes, size_t maxbytes);
void regionclear(region &r, size_t bytes);

// The operation cache (tbdmm_cache.cpp).
extern region cregion; // the cache's slots
extern tbdcentry *cache;
extern uint32_t cslots;  // a power of two
extern uint64_t cfilled; // entries in use
// The number of slots the cache should have for the current unique table;
// growing it in place to `slots` slots; emptying it.
uint32_t cachewanted();
void cachegrow(uint32_t slots);
void cacheclear();

// Protection and collection points (tbdmm_gc.cpp).
extern const uint64_t GCFIRST;
extern uint64_t gclimit;
extern std::unordered_map<tbd, int> kept; // protection counts of the roots
extern std::vector<tbd> tagged;           // nodes that got a negative tag

// The records and functions that the parts of the diagram store share, in
// the namespace tbdstore. The parts stand in three layers, each calling
// only the ones below it: the pool and unique table (tbdmm.cpp) at the
// bottom, the operation cache (tbdmm_cache.cpp) above it, and on top the
// protection counts, repeat tags, collections and the store's life
// (tbdmm_gc.cpp). The table tells the cache that it grew through the one
// hook `tablegrown`, which the cache installs. Only those three files
// include this header; every other unit sees the store through tbdmm.h.
#pragma once

#include "symbolic/tbdmm.h"

#include <cstddef>
#include <cstdint>

namespace tbdstore {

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

// ---------------------------------------------------------------------------
// The pool and the unique table (tbdmm.cpp)

extern bool made;         // the store exists (TBDmminitialize ran)
extern tbdtb ttb;
extern uint64_t nodelive; // live non-terminal nodes

// Ends the run with "low memory, exit".
[[noreturn]] void lowmemory();
// Tables that grow in place: makes `bytes` bytes of r usable, false when
// there is no memory for them; zeroes the first `bytes` bytes; releases r.
bool regiongrow(region &r, size_t bytes, size_t maxbytes);
void regionclear(region &r, size_t bytes);
void regionfree(region &r);

// Makes the pool, the unique table and the terminals for n variables (the
// fatal "too many variables" past the label range) and sets `made`.
void tablemake(int n);
// Releases the pool and the table; `made` ends false.
void tablereset();
// Called after every growth of the unique table (nullptr: nobody listens).
extern void (*tablegrown)();
// Settled nodes, which every sweep keeps without marks: settle adds x and
// everything below it; unsettleall empties the set. markfrom marks x and
// everything below it that is neither marked nor settled (8 added to the
// mark, as the walks do).
void settle(tbd x);
void unsettleall();
void markfrom(tbd x);
// The sweep of a collection: frees every node that has mark 0 and is not
// settled, takes 8 off the positive marks, keeps the negative ones (repeat
// tags), forgets the negations that go, and rebuilds the unique table from
// the survivors.
void sweep();
// The table's figures in r: nodes, created, buckets, threshold, and the
// bytes of the pool (up to the highest index ever used) and the bucket array.
void tableinfo(tbdmminfo &r);

// ---------------------------------------------------------------------------
// The operation cache (tbdmm_cache.cpp)

// Makes the cache for the table just made and installs its growth on
// `tablegrown`; releases it; empties it.
void cachemake();
void cachereset();
void cacheclear();
// The cache's figures in r: cacheentries, cacheslots, and its bytes added
// to r.bytes.
void cacheinfo(tbdmminfo &r);

} // namespace tbdstore

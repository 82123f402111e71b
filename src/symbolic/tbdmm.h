// Diagram store: owns every clause-form decision-diagram node of the run.
//
// A node (v, c0, c1, c2) with positive label v stands for the clause set
// (v | c0) & (!v | c1) & c2; with label -v for its negation. TBDtau is true
// (the empty clause set), TBDomg false (the empty clause). Along every edge the
// absolute label strictly increases. Nodes are unique (hash-consed through the
// unique table TBDttb), but diagrams are not canonical: equal nodes mean equal
// functions, different nodes may still mean the same function.
//
// Records owned here: the node pool, the unique table TBDttb, the operation
// cache TBDctb, the protection counts (the keep list), the list of repeat-tagged
// nodes and the running total of the collection check. The store is made once
// per run by TBDmminitialize and lives until the process ends; the operations
// of tbdop and the symbolic engine above it call in here.
//
// Representation. A diagram (`tbd`) is a 32-bit index into a pool of node
// records held in fixed chunks that never move, so an index (and a reference
// obtained from TBDnd) stays valid until the node is collected. Index 0
// (TBDnone) is "no node"; TBDtau and TBDomg are the fixed indices 1 and 2 and
// are recognised by identity, never by label. Cache entries live in a pool of
// their own and are addressed by 32-bit handles as well.
//
// Lifetime of a diagram: valid until the next garbage collection (TBDcl, run
// only from TBDclck) unless it is protected with TBDkp, reachable from a
// protected diagram, repeat-tagged by TBDmmmarkset, or reachable from a
// tagged node.
#pragma once

#include <cstdint>

using tbd = uint32_t;

constexpr tbd TBDnone = 0; // no node (an empty child or operand slot)
constexpr tbd TBDtau = 1;  // true, the set of all states
constexpr tbd TBDomg = 2;  // false, the empty set

// A node record, terminals included (24 bytes). `mark` is 0 at rest; walks add
// a positive visit weight while they run and subtract it before returning; -1
// is the repeat tag of TBDmmmarkset. `next` chains the node in its bucket of
// the unique table.
struct tbdnode {
    int32_t label;
    int32_t mark;
    tbd c0, c1, c2;
    uint32_t next;
};
static_assert(sizeof(tbdnode) == 24, "node records must stay at 24 bytes");

// A chained hash table (unique table or operation cache): `size` buckets,
// `count` entries inserted since the last reset, growth when `count` exceeds
// `threshold`.
struct tbdtb {
    int size;
    int count;
    int threshold;
    uint32_t *buckets;
};

extern tbdtb *TBDttb; // unique table: every non-terminal node once
extern tbdtb *TBDctb; // operation cache: (code, first operand, second) -> result

// Cache operation codes. The code is a full 32-bit part of the key, so an
// operation with several modes (the relational product's quantifier and
// parity) keeps them apart with one code per mode; an operand that is not a
// node (a renaming map) enters as a stable 32-bit id of its own.
constexpr int32_t TBDOPcn = 256;       // conjunction: x, y
constexpr int32_t TBDOPrp = 257;       // relational product: x, y
constexpr int32_t TBDOPrn = 1024;      // renamings: map id or none, x
constexpr int32_t TBDOPrestrict = 2048; // cofactor: x, signed literal
constexpr int32_t TBDOPpos = 4096;     // complement-free form: none, x

// Node pool: chunks of 2^18 records (6 MB, three huge pages), addressed
// through a fixed directory.
constexpr unsigned TBDchunkbits = 18;
constexpr uint32_t TBDchunkmask = (1u << TBDchunkbits) - 1;
extern tbdnode *TBDchunk[1u << (32 - TBDchunkbits)];

// The record of a live node or terminal.
inline tbdnode &TBDnd(tbd x) { return TBDchunk[x >> TBDchunkbits][x & TBDchunkmask]; }
inline bool TBDisterm(tbd x) { return x == TBDtau || x == TBDomg; }

// Running total of node counts offered to TBDclck since the last collection.
extern int64_t TBDcltotal;
// Number of nodes inserted into the unique table during the run.
extern uint64_t TBDmmcreated;

// On the first call only: creates both tables (4096 buckets, threshold 2048)
// and the terminals (TBDtau labelled n+1, TBDomg -(n+1)). Later calls do nothing.
void TBDmminitialize(int n);
// The memory ceiling of the store in bytes (the default: three quarters of
// the machine's physical memory).  Past it, the store ends the run with
// "low memory, exit" instead of growing its node pool.  For tests.
void TBDmmsetceiling(uint64_t bytes);

// A fresh node record (mark 0) not yet in the unique table; meant to be passed
// straight on to TBDmmaddt.
tbd TBDmmnewnode(int32_t label, tbd c0, tbd c1, tbd c2);
// Looks the record up in the unique table: returns the existing node (and
// releases the record) or inserts the record, growing the table when needed.
tbd TBDmmaddt(tbdtb *table, tbd node);
// The same as TBDmmaddt(TBDttb, TBDmmnewnode(label, c0, c1, c2)) without the
// throw-away record: the unique node for (label, c0, c1, c2). This is the only
// way the constructor makes nodes.
tbd TBDmmunique(int32_t label, tbd c0, tbd c1, tbd c2);

// Cache lookup-or-reserve of (code, x, y). On a hit returns the stored result.
// On a miss (or on an entry reserved but not yet filled) reserves the entry,
// stores its handle in *entry and returns TBDnone; the caller computes the
// result and stores it with TBDmmsetc. Handles stay valid until a collection.
tbd TBDmmgetc(tbdtb *table, int32_t code, uint32_t x, uint32_t y, uint32_t *entry);
void TBDmmsetc(uint32_t entry, tbd result);
// Hint that (code, x, y) will be looked up soon: starts loading its bucket.
void TBDmmprefetchc(int32_t code, uint32_t x, uint32_t y);
// Inserts an existing cache entry (used while the cache grows); a key that is
// already present is fatal "TBDmmaddc".
void TBDmmaddc(tbdtb *table, uint32_t entry);
// Doubles a table (capped at 2^30 buckets; a table that cannot grow restarts its
// count and keeps its longer chains). Runs after an insertion passed the threshold.
void TBDmmresize(tbdtb *table);

// Protection: TBDkp adds one protection of x, TBDdr releases one; terminals and
// unprotected diagrams are ignored. TBDmmkept answers how often x is protected.
void TBDkp(tbd x);
void TBDdr(tbd x);
int TBDmmkept(tbd x);

// Repeat test (callers use tag -1). With x = TBDnone: clears the tag from every
// node and returns 1. Otherwise: if x does not carry the tag, tags it and returns
// 0; if it does, clears the tag from every node (terminals included) and returns 1.
int TBDmmmarkset(tbd x, int32_t tag);

// Number of non-terminal nodes reachable from x whose mark is not positive,
// adding 8 to the mark of each one counted.
int64_t TBDmmnodecntbg(tbd x);
// Subtracts w from the mark of every non-terminal node reachable from x through
// nodes with positive marks.
void TBDmmnodeclear(tbd x, int32_t w);

// Collection check: adds the size of x to TBDcltotal; when the total passes
// 1048576 it restarts at 0 and a collection runs with x kept. Returns the size.
int64_t TBDclck(tbd x);
// Garbage collection: empties the operation cache and frees every node that is
// neither protected, nor repeat-tagged, nor reachable from either.
void TBDcl();

// Store figures for diagnostics and benchmarks.
struct tbdmminfo {
    uint64_t nodes;        // live non-terminal nodes
    uint64_t cacheentries; // entries in the operation cache
    uint64_t bytes;        // memory in use: pool records up to the highest
                           // index ever used, and both bucket arrays
};
tbdmminfo TBDmminfo();

// Diagram store: owns every clause-form decision-diagram node of the run.
//
// A node (v, c0, c1, c2) with positive label v stands for the clause set
// (v | c0) & (!v | c1) & c2; with label -v for its negation. TBDtau is true
// (the empty clause set), TBDomg false (the empty clause). Along every edge the
// absolute label strictly increases. Nodes are unique (hash-consed through the
// unique table), but diagrams are not canonical: equal nodes mean equal
// functions, different nodes may still mean the same function.
//
// Records owned here, all private to the unit: the node pool, the unique
// table, the operation cache, the protection counts (the keep list), the list
// of repeat-tagged nodes and the running total of the collection check. The
// store is made by TBDmminitialize and lives until the process ends (tests
// start over with TBDmmreset); the operations of tbdop and the symbolic
// engine above it call in here.
//
// Representation. A diagram (`tbd`) is a 32-bit index into a pool of node
// records held in fixed chunks that never move, so an index (and a reference
// obtained from TBDnd) stays valid until the node is collected. Index 0
// (TBDnone) is "no node"; TBDtau and TBDomg are the fixed indices 1 and 2 and
// are recognised by identity, never by label.
//
// Lifetime of a diagram: valid until the next garbage collection (TBDcl, run
// from TBDclck and from the collection points of the checks, TBDmmgc) unless
// it is protected with TBDkp, reachable from a protected diagram,
// repeat-tagged by TBDmmmarkset, or reachable from a tagged node.
#pragma once

#include <cstdint>

using tbd = uint32_t;

constexpr tbd TBDnone = 0; // no node (an empty child or operand slot)
constexpr tbd TBDtau = 1;  // true, the set of all states
constexpr tbd TBDomg = 2;  // false, the empty set

// A node record, terminals included (24 bytes). `label` holds 24 bits, so
// labels range over -TBDlabelmax .. TBDlabelmax. `mark` is 0 at rest; walks
// add a positive visit weight (8 or 22) while they run and subtract it before
// returning; negative marks are the repeat tags of TBDmmmarkset. `next`
// chains the node in its bucket of the unique table. `neg` is the negation
// of the node once TBDng has computed it, else TBDnone; a collection clears
// it when that node goes.
struct tbdnode {
    int32_t label : 24;
    int32_t mark : 8;
    tbd c0, c1, c2;
    uint32_t next;
    tbd neg;
};
static_assert(sizeof(tbdnode) == 24, "node records must stay at 24 bytes");

constexpr int32_t TBDlabelmax = (1 << 23) - 1;

// Cache operation codes. The code is a full 32-bit part of the key, so an
// operation with several modes (the relational product's quantifier and
// parity) keeps them apart with one code per mode; an operand that is not a
// node (a renaming map) enters as a stable 32-bit id of its own.
constexpr int32_t TBDOPcn = 256;       // conjunction: x, y
constexpr int32_t TBDOPrp = 257;       // relational product: x, y
constexpr int32_t TBDOPrn = 1024;      // renamings: map id or none, x
constexpr int32_t TBDOPrestrict = 2048; // cofactor: x, signed literal
constexpr int32_t TBDOPpos = 4096;     // complement-free form: none, x

// The node pool's chunks (2^TBDchunkbits records each, never moved), seen
// here only so that TBDnd, the hottest call of the engine, is inline.
constexpr unsigned TBDchunkbits = 18;
extern tbdnode *TBDchunk[1u << (32 - TBDchunkbits)];

// The record of a live node or terminal.
inline tbdnode &TBDnd(tbd x) { return TBDchunk[x >> TBDchunkbits][x & ((1u << TBDchunkbits) - 1)]; }
inline bool TBDisterm(tbd x) { return x == TBDtau || x == TBDomg; }

// On the first call after start-up (or after TBDmmreset) only: creates both
// tables (the unique table with 4096 buckets, growing past 4096 entries) and
// the terminals (TBDtau labelled n+1, TBDomg -(n+1)). Later calls do nothing.
// Labels past TBDlabelmax (here or in TBDmmunique: more than about four
// million Boolean variables) are the fatal "too many variables".
void TBDmminitialize(int n);
// The memory ceiling of the store in bytes (the default: three quarters of
// the machine's physical memory).  Past it, the store ends the run with
// "low memory, exit" instead of growing its node pool.  For tests.
void TBDmmsetceiling(uint64_t bytes);
// Releases every node, table, protection and tag: the next TBDmminitialize
// makes a fresh store. Every diagram held anywhere becomes invalid. For tests
// and benchmarks that need a store nobody has used yet.
void TBDmmreset();
// Incremented by every TBDmmreset: lets the caches of the units above (the
// fair states of the checks) tell diagrams of an earlier store apart.
uint64_t TBDmmgeneration();

// The unique node for (label, c0, c1, c2): the existing one, or a new record
// inserted into the unique table (which grows when needed). The constructor
// makes every node through here.
tbd TBDmmunique(int32_t label, tbd c0, tbd c1, tbd c2);

// Operation cache: the result stored under (code, x, y), or TBDnone when
// there is none; TBDmmputc stores a result. The cache is lossy: a result may
// be overwritten by another one at any time, and a collection drops them
// all, so a caller computes on a miss and stores what it computed. The cache
// grows with the unique table.
tbd TBDmmgetc(int32_t code, uint32_t x, uint32_t y);
void TBDmmputc(int32_t code, uint32_t x, uint32_t y, tbd result);
// Hint that (code, x, y) will be looked up soon: starts loading its slot.
void TBDmmprefetchc(int32_t code, uint32_t x, uint32_t y);
// Caps the cache at `slots` slots (rounded down to a power of two; 0 lifts
// the cap). For tests that run the operations with a cache that forgets
// almost everything.
void TBDmmcachecap(uint32_t slots);

// Protection: TBDkp adds one protection of x, TBDdr releases one; terminals and
// unprotected diagrams are ignored. TBDmmkept answers how often x is protected.
void TBDkp(tbd x);
void TBDdr(tbd x);
int TBDmmkept(tbd x);

// Repeat test (callers use tag -1; a tag outside -128 .. -1 is the fatal
// "TBDmmmarkset"). With x = TBDnone: clears the tag from every node and
// returns 1. Otherwise: if x does not carry the tag, tags it and returns 0; if
// it does, clears the tag from every node (terminals included) and returns 1.
int TBDmmmarkset(tbd x, int32_t tag);

// Number of non-terminal nodes reachable from x whose mark is not positive,
// adding 8 to the mark of each one counted.
int64_t TBDmmnodecntbg(tbd x);
// Subtracts w from the mark of every non-terminal node reachable from x through
// nodes with positive marks.
void TBDmmnodeclear(tbd x, int32_t w);

// Collection check: adds the size of x to the running total; when the total
// passes 1048576 it restarts at 0 and a collection runs with x kept. Returns
// the size.
int64_t TBDclck(tbd x);
// Garbage collection: empties the operation cache and frees every node that is
// neither protected, nor repeat-tagged, nor reachable from either.
void TBDcl();

// Collection points. Besides TBDclck, the checks may collect between the
// steps of their loops, at places where every diagram that they and their
// callers still need is protected, tagged or reachable from such a diagram.
// TBDmmgcdue answers whether a collection is due there: the points are open,
// and the live nodes have passed a limit (2^17 at first, afterwards at least
// half as much again as the last collection kept). TBDmmgc collects and moves
// the limit.
//
// The points are open while at least one check has opened them
// (TBDmmopen(+1) ... TBDmmopen(-1)) and no image holds them off
// (TBDmmhold(+1) ... TBDmmhold(-1)): a procedure call inside an image may
// run a loop of a check while the image's own sets are not protected. The
// scope records pair the calls for the life of a block.
int TBDmmgcdue();
void TBDmmgc();
void TBDmmopen(int delta);
void TBDmmhold(int delta);
struct tbdmmopened {
    tbdmmopened() { TBDmmopen(1); }
    ~tbdmmopened() { TBDmmopen(-1); }
    tbdmmopened(const tbdmmopened &) = delete;
    tbdmmopened &operator=(const tbdmmopened &) = delete;
};
struct tbdmmheld {
    tbdmmheld() { TBDmmhold(1); }
    ~tbdmmheld() { TBDmmhold(-1); }
    tbdmmheld(const tbdmmheld &) = delete;
    tbdmmheld &operator=(const tbdmmheld &) = delete;
};
// Tests: with `on` set, every open collection point collects (0 restores the
// limit).
void TBDmmgceager(int on);

// Store figures for diagnostics, tests and benchmarks.
struct tbdmminfo {
    uint64_t nodes;        // live non-terminal nodes
    uint64_t peaknodes;    // the most live nodes at any time
    uint64_t created;      // nodes inserted into the unique table
    uint64_t cacheentries; // results held by the operation cache
    uint64_t buckets;      // unique-table buckets
    uint64_t threshold;    // unique-table entries past which it grows
    uint64_t cacheslots;   // operation-cache slots
    uint64_t bytes;        // memory in use: pool records up to the highest
                           // index ever used, the bucket array and the cache
    uint64_t collections;  // collections run
    int64_t cltotal;       // running total of the collection check
};
tbdmminfo TBDmminfo();
// Sets the running total of the collection check (tests start a collection
// at the next check with 1048576).
void TBDmmsetcltotal(int64_t total);

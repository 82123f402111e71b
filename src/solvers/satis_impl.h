// State of one search of the internal SAT solver, shared by the search and
// propagation (satis.cpp) and the learned-clause store (satis_learn.cpp).
// Not for other units: the solver is reached through satis.h alone.
//
// The search is the fixed depth-first procedure that decides the model; the
// records here only make its steps cheap:
//  - the clauses are watched by two literals each instead of counting their
//    open literals: a clause is visited only when one of its two watched
//    literals is processed as false, and nothing is undone on backtracking.
//    The clauses that become unit while one literal is processed are taken
//    in clause order, which is the order a walk over the literal's clauses
//    would meet them in, so the trail is the same;
//  - whether a variable still occurs in a clause that is not satisfied (the
//    choice and the pure-literal rule) is answered by a witness clause per
//    literal, searched again only when it has become satisfied;
//  - the search keeps its decisions on an explicit frame stack;
//  - learned clauses live in one arena and are watched by two literals (one
//    block for all the records of the same set of literals); a
//    clause that has at most one literal left that is not false is a
//    candidate, kept in a bit set over the store's slots, so the
//    newest-first scan before each decision looks only at candidates.  The
//    scan meets a body first at its highest slot and handles all of its
//    records there, so a candidate body has one bit, at that slot, however
//    many records share it; a watch whose clause is satisfied sleeps until
//    the satisfying literal is undone;
//  - conflict analysis takes the reasonless literals that the conflict rests
//    on (the order of its resolutions does not change the clause it ends
//    with) from sets memoised per trail position.
#pragma once

#include "solvers/q0cnf.h"

#include "base/util.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace satis {

// A growing array of plain values that grows with realloc: a large block is
// moved by the system without copying and without touching its pages again
// (a vector copies into fresh memory at every doubling).
template <typename T> struct growbuf {
    T *p = nullptr;
    size_t n = 0, cap = 0;
    growbuf() = default;
    growbuf(const growbuf &) = delete;
    growbuf &operator=(const growbuf &) = delete;
    ~growbuf() { std::free(p); }
    size_t size() const { return n; }
    T &operator[](size_t i) { return p[i]; }
    const T &operator[](size_t i) const { return p[i]; }
    T *data() { return p; }
    void clear() { n = 0; }
    // Room for `more` further values.
    void reserve(size_t more)
    {
        if (n + more <= cap)
            return;
        size_t c = cap < 1024 ? 1024 : cap + cap / 2;
        if (c < n + more)
            c = n + more;
        void *q = std::realloc(p, c * sizeof(T));
        if (q == nullptr)
            fatal("lemma memory");
        p = static_cast<T *>(q);
        cap = c;
    }
    void push_back(T x)
    {
        reserve(1);
        p[n++] = x;
    }
    void append(const T *a, size_t k)
    {
        reserve(k);
        std::memcpy(p + n, a, k * sizeof(T));
        n += k;
    }
    void resize(size_t k)
    {
        if (k > n) {
            reserve(k - n);
            std::memset(static_cast<void *>(p + n), 0, (k - n) * sizeof(T));
        }
        n = k;
    }
};

// At most this many learned-clause slots, slot 0 being the sentinel.
constexpr int LEMMASLOTS = 65536;

// The search reads the clock (the run's time limit) once per this many
// nodes (a power of two).
constexpr unsigned CLOCKSTEPS = 1024;

// The most words of reasonless literals for which conflict analysis
// memoises its sets (a variable so that tests can take the other road).
extern size_t memolimit;

// Counts of the latest search, for the benchmarks: decisions (first
// branches), second branches and conflicts met by propagation.
struct searchstats {
    long long decisions = 0, flips = 0, conflicts = 0;
};
extern searchstats laststats;

// Clause index over the ints of a clause set.
struct clauseindex {
    const int *lits = nullptr;
    std::vector<int> start; // first int of clause j; start[nclauses] is the end
    std::vector<int> len;   // literals of clause j
    std::vector<int> occ;   // clause numbers, one ascending run per literal
    std::vector<int> occbeg; // run of literal x: occ[occbeg[x+n] .. occbeg[x+n+1])
};

// A learned clause in a slot of the store.  Records with the same set of
// literals share one body: one block, one pair of watches, one candidacy
// (a conflict often learns again a clause that is stored already).
struct lemma {
    int level = 0;          // the decision depth from which on it holds
    int slot = 0;
    int body = -1;          // its literals; -1 none (the sentinel)
    int prev = -1, next = -1; // the other records of the same body, by descending slot
};

// The literals of one or more records.  They are a block of the arena: the
// body's number (-1 once the block is dead), the length, where the search
// for a new watch starts, then the literals; with two or more, the first
// two are watched.
struct body {
    int off = -1;           // its block in the arena; -1 while the body is free
    int ul = 0;             // while a candidate: the only literal that may not be false
    int ecl = -1, ers = -1; // undo entries that end / restore the candidacy
    bool cand = false;
    int first = -1;         // its records, the highest slot first
    uint64_t hash = 0;      // of its set of literals
};

// A clause watching a literal, with a literal of the clause (the other
// watch when the entry was made) that lets the visit pass the clause without
// reading it when that literal is true.
struct watch {
    int off; // the clause's block
    int blocker;
};

// A watch taken off its literal's list while its blocker is true.
struct sleeper {
    watch w;
    int lit; // the watched literal whose list it goes back to
};

// Undo entry: when the trail is undone past `pos`, the body stops being a
// candidate (CLEAR) or becomes one again (RESTORE).
struct undoentry {
    int body, pos, prev, next;
    bool restore;
};

// Bit set over the store's slots with a summary word per 64 words.
struct slotbits {
    std::vector<uint64_t> w, sum;
    void init(int nbits);
    void set(int i);
    void clear(int i);
    // The highest set bit below `below`; -1 when there is none.
    int highest(int below) const;
};

struct frame {
    int v;   // the variable decided; negative once in its second branch
    int pos; // its position on the trail
};

// A clause watching a literal.  c: the clause; blocker: one of its literals
// (for a clause of two literals, always the other one), whose being true
// lets the visit pass the clause without reading it.
struct cwatch {
    int c;
    int blocker;
};

struct solver {
    int n = 0, m = 0; // variables, clauses
    clauseindex ix;

    // Assignment.  val: 0 free, 1 true, 3 false, 4 queued true, 8 queued
    // false; val[0] is 1.
    std::vector<unsigned char> valv;
    unsigned char *val = nullptr;
    std::vector<int> trail; // literals made true, in order, ended by 0
    int top = 0;            // position of the trail's 0
    std::vector<int> posof; // per variable: its position on the trail
    std::vector<int> dec;   // dec[d]: the literal decided at depth d
    int depth = -1;

    // Root step: the open-literal counter of each clause.
    std::vector<int> cnt;

    // Search: the clauses' literals with the two watched ones first (the
    // clause order stays in ix.lits), the watch lists, and the clauses that
    // became unit while the current literal was processed.  A clause only
    // ever watches literals it holds, so the list of literal x never has
    // more entries than x has occurrences: the lists are one flat array,
    // the list of x in the place of x's occurrence run (ix.occbeg), with
    // its length in cwn.
    std::vector<int> wlits;
    std::vector<cwatch> cw;
    std::vector<int> cwnv;
    int *cwn = nullptr;
    std::vector<int> units;
    // Per literal: where in its run of clauses the last clause not satisfied
    // was found; per clause: a literal last found true in it.
    std::vector<int> witv;
    int *wit = nullptr;
    std::vector<int> satlit;
    std::vector<frame> frames;

    // Learned clauses.  Until the first conflict (learning false) only the
    // reasons, the slots and the candidate set exist.
    bool learning = false;
    std::vector<int> reasonv; // per literal: the clause that implied it
    int *reason = nullptr;
    std::vector<unsigned char> impliedv; // per literal: set by propagation with a reason
    unsigned char *implied = nullptr;
    std::vector<lemma> recs; // records; recs[0] is the sentinel
    std::vector<int> freerecs;
    std::vector<body> bodies;
    std::vector<int> freebodies;
    std::unordered_multimap<uint64_t, int> bodyindex; // hash of the literals -> body
    std::vector<int> slotid;    // slot -> record
    std::vector<int> slotlevel; // slot -> its record's level
    int nlemma = 1;
    int maxlevel = -1; // no stored level is above it
    growbuf<int> arena; // blocks of the learned clauses
    size_t deadints = 0;    // ints of dead blocks in it
    std::vector<std::vector<watch>> watchv; // per literal: clauses watching it
    std::vector<watch> *watches = nullptr;
    std::vector<undoentry> uents;
    std::vector<int> ufree;
    std::vector<int> uhead; // per trail position: first undo entry, -1 none
    std::vector<std::vector<sleeper>> sleepq; // per trail position: the watches asleep on its literal
    slotbits cands;

    // Conflict-analysis work clause and its membership stamps.
    std::vector<int> W, Wm;
    // The reasonless literals an implied literal rests on, memoised per
    // trail position until the position is undone: a bit set over the
    // reasonless positions of the trail in order, kept up to its last word
    // that is not 0.  Positions below `known` have their reasonless counts.
    // With more than memowords words of reasonless literals on the trail
    // the analysis walks the implication graph instead.
    std::vector<int> rcount;     // per position: reasonless positions before it
    std::vector<int> rpos;       // the position of the k-th reasonless literal
    std::vector<size_t> boff;    // per memoised position: where its set starts in bits
    std::vector<size_t> blen;    // per memoised position: its words
    growbuf<uint64_t> bits;
    std::vector<int> order;      // memoised positions, by the place of their sets
    size_t livebits = 0;         // words of bits that memoised positions hold
    std::vector<unsigned char> memo; // per position: its set is made
    std::vector<unsigned> seen;  // per position: met by the walk (curstamp)
    int known = 0;
    size_t memowords = 0;
    std::vector<int> dfs;
    std::vector<uint64_t> acc;
    std::vector<unsigned> stampv;
    unsigned *stamp = nullptr;
    unsigned curstamp = 0;
    std::vector<int> widxv;
    int *widx = nullptr;

    // satis.cpp
    void build(const cnfmodel *model);
    struct run {
        const int *b, *e;
        const int *begin() const { return b; }
        const int *end() const { return e; }
    };
    run occof(int x) const; // the clauses that hold literal x
    cwatch *cwlist(int x) { return cw.data() + ix.occbeg[static_cast<size_t>(x + n)]; }
    bool rootunitp(int p);
    void watchinit();
    bool unitp(int p);
    bool satisfied(int c);
    bool haslive(int x);
    int select(int from);
    int search();
    void undo(int p);

    // satis_learn.cpp
    void learninit();
    void learnalloc();
    void extend(int upto);
    int trailpos(int u, int before) const;
    void addset(uint64_t *to, int u, size_t q);
    void memoise(int p0);
    void compactbits();
    void forget(int i);
    void analyse(int c);
    void purge(int d);
    int scan(int &x);
    void falsified(int f, int p);
    void undoentries(int pos);
    void newstamp();
    bool inW(int z) const { return stamp[z] == curstamp; }
    void addW(int z);
    void removeW(int z);
    void store(int level);
    int bodyof(const std::vector<int> &N);
    void setup(int b);
    void setcand(int b, bool on);
    void join(int id, int b);
    void unlink(int id);
    void release(int id);
    void leave(int id);
    void killbody(int b);
    int addentry(int b, int pos, bool restore);
    void dropentry(int e);
    void newblock(int b, const int *lits, size_t k);
    void compact();
    void sleep(const watch &w, int f);
    void wake(int pos);
};

} // namespace satis

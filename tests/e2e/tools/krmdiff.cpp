// Differential verdict campaign (not part of ctest; run through krmdiff.sh).
//
// Generates small random KRM models (flat TRANS or one to three process
// instances, optional FAIRNESS of state formulas, "running" and process-id
// constraints "p_id_ = i" / "p_id_ != i", some flat models with a PROCEDURE
// call, random CTL properties and a few path formulas without path
// quantifiers; every third seed a flat model with int variables, an int
// array with initial values among them, sometimes with a call that passes a
// constant into a procedure's int local) and runs every engine of tamel on
// every property, each run in a fresh temporary directory.  The verdicts are
// compared with the explicit-state fair-CTL checker of
// tests/unit/ctl_oracle.h, run on the model's Boolean program in a forked
// child: for an int model on the model with int read as a range that holds
// every value it takes and its call replaced by the assignment it makes (so
// a width the probe chose too narrow shows as a wrong verdict); on the
// other models with procedure calls (which the checker does not read) with
// the default symbolic run.  Symbolic
// engines must answer and agree; bounded engines may answer UNKNOWN, but a
// TRUE or FALSE must be the default symbolic run's verdict (the reading that
// checks a top-level E F q from the fair initial states only), also on models
// with FAIRNESS and with reachable states without successor (those are
// counted in a column of their own).  A counterexample file written by a
// failing run is replayed against the generator's own reading of the model:
// the first state must satisfy INIT, consecutive states must be linked by a
// transition and, for an invariant, the last state must violate it; under
// FAIRNESS the first path of a bounded file must be a fair lasso.
//
// Usage: krmdiff TAMEL OUTDIR FIRSTSEED COUNT [STEP [SECONDS [SET]]]
// Runs the models of seeds FIRSTSEED, FIRSTSEED+STEP, ... (COUNT of them, or
// as many as start within SECONDS); with COUNT "show" it only prints the model
// of seed FIRSTSEED.  SET "all" (default): every symbolic option and the
// bounded modes at lower bound 0; "bounded": the default symbolic run and
// every bounded mode at the lower bounds 0, 1 and 2.  Every disagreement goes
// to OUTDIR: the model as <seed>.krm and one line in
// disagreements-<FIRSTSEED>.txt.  The counts per engine go to standard output
// at the end.
// On models without fairness and calls, "-ck df" (plain, "-Ovord", "-Om") is compared
// with the explicit search for a reachable state without successors, and its
// file must show one such state.
#include "../../unit/ctl_oracle.h"
#include "../../unit/cmdboolean.h"
#include "cli/main.h"
#include "program/f2p.h"
#include "program/f2p1.h"
#include "encoding/p2bp.h"
#include "text/prep.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mt19937_64 rng;
int pick(int n) { return (int)(rng() % (uint64_t)n); }
bool chance(int percent) { return pick(100) < percent; }

// ---------------------------------------------------------------- model

struct var {
    std::string name;
    int hi;    // declared upper bound (lower bound 0); for an int, the largest value it takes
    int bits;  // bit length of hi
    bool isint = false;  // declared int: its width is the probe's
    int top() const { return (1 << bits) - 1; }
};

// A state formula or a CTL / path formula over variable indices.
struct form {
    std::string op;  // "atom", "!", "&", "|", "AG", ..., "AU", "EU", "AR", "ER", "G", "F", "X", "U", "R"
    int v = -1, w = -1, c = 0;  // atom: var v, relation rel, var w or constant c
    std::string rel;
    bool mirror = false;  // atom with a constant: printed constant first (4 = x, 2 < x for x > 2)
    std::vector<std::shared_ptr<form>> kids;
};
using fp = std::shared_ptr<form>;

struct assign {
    int v;
    int kind;  // 0 constant c, 1 var src + c, 2 var src - c, 3 any, 4 choice c or c2
    int src = -1, c = 0, c2 = 0;
};
struct trans {
    fp guard;
    std::vector<assign> body;  // empty: TRUE (stutter)
};

struct model {
    std::vector<var> vars;
    fp init;                  // nullptr: TRUE
    std::vector<trans> trans_;  // every transition, instantiated
    std::string text;
    bool fair = false;
    std::vector<fp> fairstate;   // FAIRNESS state formulas
    std::vector<int> fairpid;    // processes that must move infinitely often (running, p_id_ = i)
    std::vector<int> fairnotpid; // p_id_ != i: some process other than i moves infinitely often
    bool calls = false;          // a transition calls a PROCEDURE (the oracle does not read calls)
    bool callfree = false;       // ... and `oracletext` has the call replaced by its effect
    bool ints = false;           // int variables
    std::string oracletext;      // what the oracle reads, when it is not `text`
    struct prop {
        std::string text;
        fp f;
        int twin = -1;  // path formula: index of its CTL twin
    };
    std::vector<prop> props;
};

bool holdsrel(int a, const std::string &rel, int b)
{
    if (rel == "=") return a == b;
    if (rel == "!=") return a != b;
    if (rel == "<") return a < b;
    if (rel == "<=") return a <= b;
    if (rel == ">") return a > b;
    return a >= b;
}

bool evalstate(const form *f, const std::vector<int> &s)
{
    if (!f) return true;
    if (f->op == "atom") return holdsrel(s[f->v], f->rel, f->w >= 0 ? s[f->w] : f->c);
    if (f->op == "!") return !evalstate(f->kids[0].get(), s);
    if (f->op == "&") return evalstate(f->kids[0].get(), s) && evalstate(f->kids[1].get(), s);
    if (f->op == "|") return evalstate(f->kids[0].get(), s) || evalstate(f->kids[1].get(), s);
    throw std::logic_error("temporal operator in a state formula");
}

// Whether transition t leads from s to u.
bool step(const model &m, const trans &t, const std::vector<int> &s, const std::vector<int> &u)
{
    if (!evalstate(t.guard.get(), s)) return false;
    std::vector<bool> set(m.vars.size());
    for (const assign &a : t.body) {
        set[a.v] = true;
        int top = m.vars[a.v].top(), x = u[a.v];
        switch (a.kind) {
        case 0: if (x != a.c) return false; break;
        case 1: if (s[a.src] + a.c > top || x != s[a.src] + a.c) return false; break;
        case 2: if (x != std::max(0, s[a.src] - a.c)) return false; break;
        case 3: if (x > top) return false; break;
        case 4: if (x != a.c && x != a.c2) return false; break;
        }
    }
    for (size_t i = 0; i < m.vars.size(); i++)
        if (!set[i] && s[i] != u[i]) return false;
    return true;
}

// ------------------------------------------------------------ generator

// Names by which a template refers to variables: how a formula is printed.
using namer = std::function<std::string(int)>;

std::string show(const form *f, const namer &nm)
{
    const std::string &o = f->op;
    auto k = [&](int i) { return show(f->kids[(size_t)i].get(), nm); };
    if (o == "atom" && f->mirror && f->w < 0) {
        static const std::map<std::string, std::string> flip = {{"=", "="}, {"!=", "!="}, {"<", ">"},
                                                                {"<=", ">="}, {">", "<"}, {">=", "<="}};
        return std::to_string(f->c) + flip.at(f->rel) + nm(f->v);
    }
    if (o == "atom") return nm(f->v) + f->rel + (f->w >= 0 ? nm(f->w) : std::to_string(f->c));
    if (o == "!") return "!(" + k(0) + ")";
    if (o == "&" || o == "|") return "(" + k(0) + ")" + o + "(" + k(1) + ")";
    if (o.size() == 2 && (o[1] == 'U' || o[1] == 'R'))
        return std::string(1, o[0]) + "((" + k(0) + ") " + o[1] + " (" + k(1) + "))";
    if (o == "U" || o == "R") return "(" + k(0) + ") " + o + " (" + k(1) + ")";
    return o + "(" + k(0) + ")";
}

fp mk(const std::string &op, std::vector<fp> kids = {})
{
    auto f = std::make_shared<form>();
    f->op = op;
    f->kids = std::move(kids);
    return f;
}

const char *RELS[] = {"=", "!=", "<", "<=", ">", ">="};

// An atom over the variables `pool` (indices into `range`, the upper values).
fp atom(const std::vector<int> &pool, const std::vector<int> &top)
{
    auto f = mk("atom");
    f->v = pool[(size_t)pick((int)pool.size())];
    f->rel = RELS[pick(chance(50) ? 2 : 6)];
    if (chance(15) && pool.size() > 1) {
        do f->w = pool[(size_t)pick((int)pool.size())];
        while (f->w == f->v);
    } else
        f->c = pick(top[(size_t)f->v] + 1);
    return f;
}

fp cond(const std::vector<int> &pool, const std::vector<int> &top, int depth)
{
    if (depth <= 0 || chance(55)) return atom(pool, top);
    int r = pick(5);
    if (r == 0) return mk("!", {cond(pool, top, depth - 1)});
    return mk(r < 3 ? "&" : "|", {cond(pool, top, depth - 1), cond(pool, top, depth - 1)});
}

const char *UNARY[] = {"AG", "EF", "AF", "EG", "AX", "EX"};
const char *BINARY[] = {"AU", "EU", "AR", "ER"};

fp ctl(const std::vector<int> &pool, const std::vector<int> &top, int depth)
{
    if (depth <= 0) return cond(pool, top, 1);
    int r = pick(10);
    if (r < 5) return mk(UNARY[pick(6)], {ctl(pool, top, depth - 1)});
    if (r < 7) return mk(BINARY[pick(4)], {ctl(pool, top, depth - 1), ctl(pool, top, depth - 1)});
    if (r < 8) return mk("!", {ctl(pool, top, depth - 1)});
    if (r < 9) return mk(chance(50) ? "&" : "|", {ctl(pool, top, depth - 1), ctl(pool, top, depth - 1)});
    return cond(pool, top, 1);
}

// A property: the shapes with their own algorithms, random CTL, and path
// formulas (with their CTL twins appended).
void properties(model &m, const std::vector<int> &pool, const std::vector<int> &top, const namer &nm)
{
    auto c = [&] { return cond(pool, top, 1); };
    int n = 3 + pick(4);
    std::vector<std::pair<fp, fp>> out;  // (formula, path-formula twin or null)
    for (int i = 0; i < n; i++) {
        int r = pick(20);
        fp f, path;
        switch (r) {
        case 0: case 1: f = mk("AG", {c()}); break;
        case 2: f = mk("AF", {c()}); break;
        case 3: f = mk("AG", {mk("|", {c(), mk("AF", {c()})})}); break;
        case 4: f = mk("AG", {mk("AF", {c()})}); break;
        case 5: f = mk("EF", {c()}); break;
        case 6: {
            // path formula and its CTL twin
            int k = pick(7);
            fp p = c(), q = c();
            switch (k) {
            case 0: path = mk("G", {p}); f = mk("AG", {p}); break;
            case 1: path = mk("F", {p}); f = mk("AF", {p}); break;
            case 2: path = mk("X", {p}); f = mk("AX", {p}); break;
            case 3: path = mk("U", {p, q}); f = mk("AU", {p, q}); break;
            case 4: path = mk("R", {p, q}); f = mk("AR", {p, q}); break;
            case 5: path = mk("G", {mk("|", {p, mk("F", {q})})}); f = mk("AG", {mk("|", {p, mk("AF", {q})})}); break;
            default: path = mk("G", {mk("F", {p})}); f = mk("AG", {mk("AF", {p})}); break;
            }
            break;
        }
        default:
            do f = ctl(pool, top, 1 + pick(3));
            while (f->op == "atom" || f->op == "!" || f->op == "&" || f->op == "|");
        }
        out.push_back({f, path});
    }
    for (auto &[f, path] : out) {
        m.props.push_back({show(f.get(), nm), f, -1});
        if (path) {
            m.props.push_back({show(path.get(), nm), path, (int)m.props.size() - 1});
        }
    }
}

std::string decl(const var &v, const std::string &name) { return "  " + name + " : 0.." + std::to_string(v.hi) + ";\n"; }

int bitsof(int hi)
{
    int b = 0;
    while ((1 << b) <= hi) b++;
    return std::max(b, 1);
}

var mkvar(const std::string &name)
{
    static const int HI[] = {1, 1, 2, 3, 3};
    int hi = HI[pick(5)];
    return var{name, hi, bitsof(hi)};
}

// An assignment to v (template-level indices; `vars` are the candidates for
// sources).
assign mkassign(int v, const std::vector<int> &srcs, const std::vector<int> &top, const std::vector<int> &hi)
{
    assign a{v, 0};
    int r = pick(10);
    if (r < 4) a.c = pick(hi[(size_t)v] + 1);
    else if (r < 7) { a.kind = 1; a.src = srcs[(size_t)pick((int)srcs.size())]; a.c = 1; }
    else if (r < 8) { a.kind = 2; a.src = srcs[(size_t)pick((int)srcs.size())]; a.c = 1; }
    else if (r < 9 && hi[(size_t)v] == top[(size_t)v]) a.kind = 3;
    else { a.kind = 4; a.c = pick(hi[(size_t)v] + 1); do a.c2 = pick(hi[(size_t)v] + 1); while (a.c2 == a.c && hi[(size_t)v] > 0); }
    return a;
}

std::string showbody(const std::vector<assign> &body, const namer &nm)
{
    if (body.empty()) return "TRUE";
    std::string s;
    for (const assign &a : body) {
        if (!s.empty()) s += " & ";
        std::string x = nm(a.v);
        switch (a.kind) {
        case 0: s += x + " := " + std::to_string(a.c); break;
        case 1: s += x + " := " + nm(a.src) + " + " + std::to_string(a.c); break;
        case 2: s += x + " := " + nm(a.src) + " - " + std::to_string(a.c); break;
        case 3: s += x + " := *"; break;
        case 4: s += "(" + x + " := " + std::to_string(a.c) + " | " + x + " := " + std::to_string(a.c2) + ")"; break;
        }
    }
    return s;
}

std::vector<assign> mkbody(const std::vector<int> &targets, const std::vector<int> &srcs, const std::vector<int> &top,
                           const std::vector<int> &hi)
{
    std::vector<assign> body;
    if (chance(8)) return body;
    std::vector<int> t = targets;
    std::shuffle(t.begin(), t.end(), rng);
    int n = 1 + (chance(30) ? 1 : 0);
    for (int i = 0; i < n && i < (int)t.size(); i++) body.push_back(mkassign(t[(size_t)i], srcs, top, hi));
    return body;
}

// Remaps the variable indices of a formula / assignment.
fp remap(const fp &f, const std::function<int(int)> &r)
{
    auto g = std::make_shared<form>(*f);
    if (g->v >= 0) g->v = r(g->v);
    if (g->w >= 0) g->w = r(g->w);
    for (auto &k : g->kids) k = remap(k, r);
    return g;
}

std::string fairline(const std::vector<fp> &fair, const namer &nm)
{
    std::string s;
    for (size_t i = 0; i < fair.size(); i++) s += "  " + show(fair[i].get(), nm) + (i + 1 < fair.size() ? ";\n" : "\n");
    return s;
}

model flat()
{
    model m;
    int nv = 2 + pick(2);
    const char *names[] = {"a", "b", "c"};
    for (int i = 0; i < nv; i++) m.vars.push_back(mkvar(names[i]));
    std::vector<int> all, top, hi;
    for (int i = 0; i < nv; i++) { all.push_back(i); top.push_back(m.vars[i].top()); hi.push_back(m.vars[i].hi); }
    namer nm = [&](int i) { return m.vars[(size_t)i].name; };
    if (!chance(15)) {
        fp init;
        for (int i = 0; i < nv; i++) {
            if (chance(20)) continue;
            auto a = mk("atom");
            a->v = i; a->rel = "="; a->c = pick(hi[(size_t)i] + 1);
            init = init ? mk("&", {init, a}) : a;
        }
        m.init = init;
    }
    int nt = 2 + pick(5);
    for (int i = 0; i < nt; i++) m.trans_.push_back({cond(all, top, 1), mkbody(all, all, top, hi)});
    std::vector<fp> fair;
    if (chance(35)) for (int i = 0, n = 1 + pick(2); i < n; i++) fair.push_back(cond(all, top, 1));
    m.fair = !fair.empty();
    m.fairstate = fair;
    // Sometimes the first transition calls a procedure that sets a variable
    // in one or two steps of its own.
    int callvar = -1, callvalue = 0;
    if (chance(8)) {
        m.calls = true;
        callvar = pick(nv);
        callvalue = pick(hi[(size_t)callvar] + 1);
    }
    properties(m, all, top, nm);

    std::string t = "KRM gen\nVAR\n";
    for (auto &v : m.vars) t += decl(v, v.name);
    t += "INIT\n  " + (m.init ? show(m.init.get(), nm) : std::string("TRUE")) + "\nTRANS\n";
    for (size_t i = 0; i < m.trans_.size(); i++) {
        const trans &tr = m.trans_[i];
        std::string body = showbody(tr.body, nm);
        if (i == 0 && m.calls) body = "setv(" + nm(callvar) + ")" + (tr.body.empty() ? "" : " & " + body);
        t += "  " + show(tr.guard.get(), nm) + " : " + body + ";\n";
    }
    if (m.fair) t += "FAIRNESS\n" + fairline(fair, nm);
    t += "SPEC\n";
    for (size_t i = 0; i < m.props.size(); i++) t += "  " + m.props[i].text + (i + 1 < m.props.size() ? ";\n" : "\n");
    if (m.calls)
        t += "PROCEDURE setv(v)\nVAR\n  k : 0..1;\nINIT\n  k = 0\nTRANS\n  k = 0 : v := " + std::to_string(callvalue) +
             " & k := 1;\n  k = 1 : RETURN;\n";
    m.text = t;
    return m;
}

// Flat model with int variables: two range variables a and b, an int array
// d[0..L-1] (L 1 or 2) and sometimes an int n, every int with an initial
// value (sometimes written constant first, 4 = d[1]), none ever above the
// model's largest int value M (2..6): a sum or difference is guarded so
// that it stays within its target (x < M : x := x + 1), an int never takes
// "*".  So the model means the same at every width that holds M, and the
// oracle reads it with int as 0..2^B-1 (B the bit length of M).  Sometimes
// a transition calls a PROCEDURE with a constant argument, which the
// procedure keeps in an int local before it writes it to the variable
// passed with it; the rest of that body neither reads nor writes that
// variable, so the call means the assignment, which is what the oracle
// reads in its place.
model intflat()
{
    model m;
    m.ints = true;
    for (const char *n : {"a", "b"}) m.vars.push_back(mkvar(n));
    const int M = 2 + pick(5), B = bitsof(M);
    int L = 1 + pick(2);
    for (int i = 0; i < L; i++) m.vars.push_back(var{"d[" + std::to_string(i) + "]", M, B, true});
    if (chance(50)) m.vars.push_back(var{"n", M, B, true});
    // The oracle takes at most 11 Boolean variables.
    auto nbits = [&] { int b = 0; for (auto &v : m.vars) b += v.bits; return b; };
    while (nbits() > 11) m.vars.pop_back();
    L = 0;
    for (auto &v : m.vars) L += v.name[0] == 'd';
    const int nv = (int)m.vars.size();
    std::vector<int> all, top, hi;
    for (int i = 0; i < nv; i++) { all.push_back(i); top.push_back(m.vars[i].top()); hi.push_back(m.vars[i].hi); }
    namer nm = [&](int i) { return m.vars[(size_t)i].name; };

    fp init;
    for (int i = 0; i < nv; i++) {
        bool isint = m.vars[(size_t)i].isint;
        if (!isint && chance(20)) continue;
        auto a = mk("atom");
        a->v = i; a->rel = "=";
        a->c = i == 2 ? M - pick(2) : pick(hi[(size_t)i] + 1);  // d[0] starts near M
        a->mirror = isint && chance(30);
        init = init ? mk("&", {init, a}) : a;
    }
    m.init = init;

    // A guard atom v rel c.
    auto bound = [](int v, const char *rel, int c) {
        auto a = mk("atom");
        a->v = v; a->rel = rel; a->c = c;
        return a;
    };
    // One transition over the targets and sources given: its guard gets
    // the conjuncts that keep its sums and differences within their targets.
    auto transition = [&](const std::vector<int> &vs) {
        trans t{cond(all, top, 1), {}};
        if (chance(8)) return t;
        std::vector<int> targets = vs;
        std::shuffle(targets.begin(), targets.end(), rng);
        for (int i = 0, n = 1 + (chance(30) ? 1 : 0); i < n && i < (int)targets.size(); i++) {
            int v = targets[(size_t)i];
            const var &x = m.vars[(size_t)v];
            assign a{v, 0};
            int r = pick(10);
            if (r < 4) a.c = pick(x.hi + 1);
            else if (r < 8) {
                a.kind = r < 7 ? 1 : 2;
                a.src = vs[(size_t)pick((int)vs.size())];
                a.c = 1;
                t.guard = mk("&", {t.guard, a.kind == 1 ? bound(a.src, "<", x.hi) : bound(a.src, "<=", x.hi + 1)});
            } else if (r < 9 && !x.isint && x.hi == x.top()) a.kind = 3;
            else { a.kind = 4; a.c = pick(x.hi + 1); do a.c2 = pick(x.hi + 1); while (a.c2 == a.c && x.hi > 0); }
            t.body.push_back(a);
        }
        return t;
    };
    int nt = 2 + pick(5);
    int calling = chance(40) ? pick(nt) : -1, callvar = pick(nv);
    int callvalue = std::max(0, hi[(size_t)callvar] - pick(2));
    std::vector<int> others;
    for (int i : all) if (i != callvar) others.push_back(i);
    for (int i = 0; i < nt; i++) m.trans_.push_back(transition(i == calling ? others : all));
    std::vector<fp> fair;
    if (chance(35)) for (int i = 0, n = 1 + pick(2); i < n; i++) fair.push_back(cond(all, top, 1));
    m.fair = !fair.empty();
    m.fairstate = fair;
    m.calls = m.callfree = calling >= 0;
    properties(m, all, top, nm);

    // The model, and the oracle's reading of it.
    std::string text, oracle;
    for (int side = 0; side < 2; side++) {
        std::string t = "KRM gen\nVAR\n";
        for (auto &v : m.vars)
            if (!v.isint) t += decl(v, v.name);
        std::string inttype = side ? "0.." + std::to_string((1 << B) - 1) : "int";
        t += "  d[0.." + std::to_string(L - 1) + "] : " + inttype + ";\n";
        if (m.vars.back().name == "n") t += "  n : " + inttype + ";\n";
        t += "INIT\n  " + show(m.init.get(), nm) + "\nTRANS\n";
        for (int i = 0; i < nt; i++) {
            const trans &tr = m.trans_[(size_t)i];
            std::string body = showbody(tr.body, nm);
            if (i == calling) {
                std::string call = side ? nm(callvar) + " := " + std::to_string(callvalue)
                                        : "setk(" + nm(callvar) + ", " + std::to_string(callvalue) + ")";
                body = call + (tr.body.empty() ? "" : " & " + body);
            }
            t += "  " + show(tr.guard.get(), nm) + " : " + body + ";\n";
        }
        if (m.fair) t += "FAIRNESS\n" + fairline(fair, nm);
        t += "SPEC\n";
        for (size_t i = 0; i < m.props.size(); i++) t += "  " + m.props[i].text + (i + 1 < m.props.size() ? ";\n" : "\n");
        if (calling >= 0 && !side)
            t += "PROCEDURE setk(v, p)\nVAR\n  k : 0..1;\n  q : int;\nINIT\n  k = 0;\n  q = p\nTRANS\n"
                 "  k = 0 : v := q & k := 1;\n  k = 1 : RETURN;\n";
        (side ? oracle : text) = t;
    }
    if (calling >= 0) m.trans_[(size_t)calling].body.push_back(assign{callvar, 0, -1, callvalue});
    m.text = text;
    m.oracletext = oracle;
    return m;
}

// Process model: globals a, b (c); one or two module types with a local s,
// a variable formal v, a constant formal w; one to three instances.
model procs()
{
    model m;
    int ng = 1 + pick(2);
    const char *gn[] = {"a", "b"};
    for (int i = 0; i < ng; i++) m.vars.push_back(mkvar(gn[i]));
    int ntypes = 1 + pick(2), ninst = 1 + pick(3);
    struct mtype {
        bool local;
        var lv;
        std::vector<fp> guards;                // template indices: 0..ng-1 globals, ng local, ng+1 formal v; constant formal as c
        std::vector<std::vector<assign>> bodies;
        fp init;
        bool running;
        std::vector<std::pair<int, int>> wguard;  // per transition: -1 none, else relation index with w
    };
    std::vector<mtype> types;
    const int L = ng, V = ng + 1;
    for (int k = 0; k < ntypes; k++) {
        mtype t;
        t.local = chance(80);
        t.lv = mkvar("s");
        if (t.lv.bits + m.vars[0].bits > 3) t.lv = var{"s", 1, 1};
        t.running = chance(40);
        std::vector<int> pool, top(ng + 2), hi(ng + 2);
        for (int i = 0; i < ng; i++) { pool.push_back(i); top[i] = m.vars[i].top(); hi[i] = m.vars[i].hi; }
        // The formal v is passed a global of the smallest width among them.
        int vt = 1 << 30, vh = 1 << 30;
        for (int i = 0; i < ng; i++) { vt = std::min(vt, m.vars[i].top()); vh = std::min(vh, m.vars[i].hi); }
        top[V] = vt; hi[V] = vh; pool.push_back(V);
        if (t.local) { top[L] = t.lv.top(); hi[L] = t.lv.hi; pool.push_back(L); }
        std::vector<int> targets = pool;
        int nt = 2 + pick(3);
        for (int i = 0; i < nt; i++) {
            fp g = cond(pool, top, 1);
            t.guards.push_back(g);
            t.bodies.push_back(mkbody(targets, pool, top, hi));
            t.wguard.push_back({chance(30) ? pick(2) : -1, 0});
        }
        if (t.local) {
            auto a = mk("atom");
            a->v = L; a->rel = "="; a->c = 0;
            t.init = a;
        }
        types.push_back(t);
    }
    // Instances: type, global passed as v, constant passed as w.
    struct inst { int type, v, w; std::string name; int local = -1; };
    std::vector<inst> insts;
    const char *in[] = {"qa", "qb", "qc"};
    int minvar = 0;
    for (int i = 1; i < ng; i++) if (m.vars[i].top() < m.vars[minvar].top()) minvar = i;
    for (int i = 0; i < ninst; i++) {
        inst x{pick(ntypes), minvar, pick(2), in[i]};
        if (types[x.type].local) {
            x.local = (int)m.vars.size();
            var lv = types[x.type].lv;
            lv.name = x.name + ".s";
            m.vars.push_back(lv);
        }
        insts.push_back(x);
    }
    // Instantiated transitions in the order of the processes; a guard on the
    // constant formal w becomes "v = w" or "v != w" over the instance's v.
    for (auto &x : insts) {
        const mtype &t = types[x.type];
        auto r = [&](int i) { return i < ng ? i : i == L ? x.local : x.v; };
        for (size_t i = 0; i < t.guards.size(); i++) {
            fp g = remap(t.guards[i], r);
            if (t.wguard[i].first >= 0) {
                auto a = mk("atom");
                a->v = x.v; a->rel = t.wguard[i].first ? "!=" : "="; a->c = x.w;
                g = mk("&", {g, a});
            }
            std::vector<assign> b = t.bodies[i];
            for (auto &as : b) { as.v = r(as.v); if (as.src >= 0) as.src = r(as.src); }
            m.trans_.push_back({g, b});
        }
    }
    fp init;
    for (int i = 0; i < ng; i++) {
        if (chance(20)) continue;
        auto a = mk("atom");
        a->v = i; a->rel = "="; a->c = pick(m.vars[i].hi + 1);
        init = init ? mk("&", {init, a}) : a;
    }
    for (auto &x : insts)
        if (x.local >= 0) {
            auto a = mk("atom");
            a->v = x.local; a->rel = "="; a->c = 0;
            init = init ? mk("&", {init, a}) : a;
        }
    m.init = init;

    std::vector<int> all, top;
    for (size_t i = 0; i < m.vars.size(); i++) { all.push_back((int)i); top.push_back(m.vars[i].top()); }
    namer nm = [&](int i) { return m.vars[(size_t)i].name; };
    std::vector<fp> fair;
    if (chance(25)) fair.push_back(cond(all, top, 1));
    bool running = false;
    for (size_t i = 0; i < insts.size(); i++)
        if (types[(size_t)insts[i].type].running) {
            running = true;
            m.fairpid.push_back((int)i);
        }
    // Process-id constraints in the main FAIRNESS: process i moves
    // infinitely often, or some process other than i does.
    std::vector<std::string> pidlines;
    if (chance(20)) {
        int i = pick((int)insts.size());
        if (chance(70)) { m.fairpid.push_back(i); pidlines.push_back("p_id_ = " + std::to_string(i)); }
        else { m.fairnotpid.push_back(i); pidlines.push_back("p_id_ != " + std::to_string(i)); }
    }
    m.fairstate = fair;
    m.fair = !fair.empty() || running || !pidlines.empty();
    properties(m, all, top, nm);

    std::string t = "KRM gen\nVAR\n";
    for (int i = 0; i < ng; i++) t += decl(m.vars[i], m.vars[i].name);
    std::string gi;
    for (int i = 0; i < ng; i++) {
        // the global part of INIT: atoms over globals only
    }
    // Print the main INIT from the conjunction restricted to globals.
    std::function<void(const fp &)> globals = [&](const fp &f) {
        if (!f) return;
        if (f->op == "&") { globals(f->kids[0]); globals(f->kids[1]); return; }
        if (f->v < ng) gi += (gi.empty() ? "" : " & ") + show(f.get(), nm);
    };
    globals(init);
    t += "INIT\n  " + (gi.empty() ? std::string("TRUE") : gi) + "\nPROC\n";
    for (auto &x : insts)
        t += "  " + x.name + " : m" + std::to_string(x.type) + "(" + m.vars[(size_t)x.v].name + ", " + std::to_string(x.w) + ");\n";
    if (!fair.empty() || !pidlines.empty()) {
        t += "FAIRNESS\n";
        std::string items = fairline(fair, nm);
        for (const std::string &l : pidlines) items += (items.empty() ? "  " : "  ") + l + "\n";
        // one item per line, ";" between them
        std::string joined;
        std::istringstream in(items);
        std::string line;
        std::vector<std::string> ls;
        while (std::getline(in, line)) {
            while (!line.empty() && line.back() == ';') line.pop_back();
            ls.push_back(line);
        }
        for (size_t i = 0; i < ls.size(); i++) joined += ls[i] + (i + 1 < ls.size() ? ";\n" : "\n");
        t += joined;
    }
    t += "SPEC\n";
    for (size_t i = 0; i < m.props.size(); i++) t += "  " + m.props[i].text + (i + 1 < m.props.size() ? ";\n" : "\n");
    for (int k = 0; k < ntypes; k++) {
        const mtype &ty = types[k];
        bool used = false;
        for (auto &x : insts) used = used || x.type == k;
        if (!used) continue;
        namer tn = [&](int i) { return i < ng ? m.vars[(size_t)i].name : i == L ? std::string("s") : std::string("v"); };
        t += "MODULE m" + std::to_string(k) + "(v, w)\n";
        if (ty.local) t += "VAR\n" + decl(ty.lv, "s");
        t += "INIT\n  " + (ty.init ? show(ty.init.get(), tn) : std::string("TRUE")) + "\nTRANS\n";
        for (size_t i = 0; i < ty.guards.size(); i++) {
            std::string g = show(ty.guards[i].get(), tn);
            if (ty.wguard[i].first >= 0) g = "(" + g + ") & v " + (ty.wguard[i].first ? "!=" : "=") + " w";
            t += "  " + g + " : " + showbody(ty.bodies[i], tn) + ";\n";
        }
        if (ty.running) t += "FAIRNESS\n  running\n";
    }
    m.text = t;
    return m;
}

// -------------------------------------------------------------- oracle

// In a child: load and encode the model in `dir`, decide every CTL property
// with the oracle for codes 11 and -1; 2 characters per property ('1', '0',
// '-' skipped, 'x' not CTL), written to fd.
[[noreturn]] void oraclechild(const std::string &dir, const model &md, int fd)
{
    if (chdir(dir.c_str()) != 0) _exit(2);
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    cmdboolean();
    if (ggb->bprg->BOOLN > 11) _exit(4);
    ctloracle::model m = ctloracle::frombool(ggb->bprg);
    // First character: 'D' when a reachable state has no successor, else 'N'.
    std::string answer = "N";
    std::vector<bool> seen(m.succ.size());
    std::vector<int> work;
    for (size_t s = 0; s < m.succ.size(); s++)
        if (m.init[s]) { seen[s] = true; work.push_back((int)s); }
    while (!work.empty()) {
        int s = work.back();
        work.pop_back();
        if (m.succ[(size_t)s].empty()) answer = "D";
        for (int u : m.succ[(size_t)s])
            if (!seen[(size_t)u]) { seen[(size_t)u] = true; work.push_back(u); }
    }
    int count = listlength(*PROGsection(ggb->bprg->PROG, 4));
    if (count != (int)md.props.size()) _exit(5);
    for (int i = 1; i <= count; i++) {
        if (md.props[(size_t)i - 1].twin >= 0) { answer += "--"; continue; }
        answer += ctloracle::verdicts(m, mgetp(ggb->bprg->PROG, i, 0));
    }
    ssize_t n = write(fd, answer.data(), answer.size());
    _exit(n == (ssize_t)answer.size() ? 0 : 3);
}

std::string oracle(const std::string &dir, const model &md, int &status)
{
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        alarm(60);
        oraclechild(dir, md, p[1]);
    }
    close(p[1]);
    std::string answer;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) answer.append(buf, (size_t)n);
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
    return status == 0 ? answer : "";
}

// ------------------------------------------------------------- runs

struct run {
    std::string out, err, cex, bcex;
    int status = 0;
    bool timeout = false;
};

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

run runtamel(const std::string &tamel, const std::string &base, const std::string &text, std::vector<std::string> args,
             int timeout)
{
    std::string tmpl = base + "/run-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    std::ofstream(fs::path(tmpl) / "m.krm", std::ios::binary) << text;
    args.insert(args.begin(), tamel);
    args.push_back("m.krm");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(tmpl.c_str()) != 0) _exit(127);
        int o = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644), e = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        alarm((unsigned)timeout);
        std::vector<char *> av;
        for (auto &a : args) av.push_back(a.data());
        av.push_back(nullptr);
        execv(tamel.c_str(), av.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    run r;
    r.timeout = WIFSIGNALED(st) && WTERMSIG(st) == SIGALRM;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    r.out = slurp(fs::path(tmpl) / "out");
    r.err = slurp(fs::path(tmpl) / "err");
    if (fs::exists(fs::path(tmpl) / "m.cex")) r.cex = slurp(fs::path(tmpl) / "m.cex");
    std::error_code ec;
    fs::remove_all(tmpl, ec);
    return r;
}

// 'T', 'F', 'U', or '?' when there is no verdict line.
char verdictof(const run &r)
{
    size_t at = r.out.rfind("CONCLUSION: ");
    if (at == std::string::npos) return '?';
    char c = r.out[at + 12];
    return c == 'T' || c == 'F' || c == 'U' ? c : '?';
}

// --------------------------------------------------- counterexample files

using state = std::map<std::string, int>;

std::vector<int> tovec(const model &m, const state &s, bool &ok)
{
    std::vector<int> v;
    for (auto &x : m.vars) {
        auto it = s.find(x.name);
        if (it == s.end()) { ok = false; v.push_back(0); }
        else v.push_back(it->second);
    }
    return v;
}

bool linked(const model &m, const std::vector<int> &s, const std::vector<int> &u)
{
    for (auto &t : m.trans_)
        if (step(m, t, s, u)) return true;
    return false;
}

// The symbolic counterexample file: "--- STATE k ---" blocks of "name\t=value".
// The states of a symbolic counterexample file ("--- STATE" blocks of
// "name\t= value" lines), in order.
std::vector<state> readstates(const std::string &text)
{
    std::vector<state> states;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- STATE", 0) == 0) states.emplace_back();
        else if (!states.empty() && line.find("\t=") != std::string::npos) {
            size_t t = line.find("\t=");
            states.back()[line.substr(0, t)] = std::atoi(line.c_str() + t + 2);
        }
    }
    return states;
}

std::string checkcex(const model &m, const std::string &text, const form *bad)
{
    std::vector<state> states = readstates(text);
    if (states.empty()) return "no states";
    std::vector<std::vector<int>> v;
    for (auto &s : states) {
        bool ok = true;
        v.push_back(tovec(m, s, ok));
        if (!ok) return "a variable is missing";
    }
    if (!evalstate(m.init.get(), v[0])) return "state 0 is not initial";
    for (size_t i = 0; i + 1 < v.size(); i++)
        if (!linked(m, v[i], v[i + 1])) return "no transition from state " + std::to_string(i);
    if (bad && evalstate(bad, v.back())) return "the last state satisfies the invariant";
    return "";
}

// The counterexample file of a failing deadlock check: one state, without
// any successor.
std::string checkdeadcex(const model &m, const std::string &text)
{
    if (text.empty()) return "no file";
    std::vector<state> states = readstates(text);
    if (states.size() != 1) return std::to_string(states.size()) + " states";
    bool ok = true;
    std::vector<int> s = tovec(m, states[0], ok);
    if (!ok) return "a variable is missing";
    std::vector<int> u(m.vars.size(), 0);
    for (;;) {
        if (linked(m, s, u)) return "the state has a successor";
        size_t i = 0;
        while (i < u.size() && u[i] == m.vars[i].top()) u[i++] = 0;
        if (i == u.size()) return "";
        u[i]++;
    }
}

// The bounded counterexample file: "STATE p-j" blocks of "\tname =\tvalue".
std::string checkbcex(const model &m, const std::string &text)
{
    std::map<int, std::map<int, state>> paths;
    std::istringstream in(text);
    std::string line;
    state *cur = nullptr;
    while (std::getline(in, line)) {
        int p, j;
        if (std::sscanf(line.c_str(), "STATE %d-%d", &p, &j) == 2) cur = &paths[p][j];
        else if (cur && line.size() > 1 && line[0] == '\t') {
            size_t t = line.find(" =\t");
            if (t != std::string::npos) (*cur)[line.substr(1, t - 1)] = std::atoi(line.c_str() + t + 3);
        }
    }
    if (paths.empty()) return "no states";
    for (auto &[p, steps] : paths) {
        std::vector<int> prev;
        int prevj = -1;
        for (auto &[j, s] : steps) {
            bool ok = true;
            std::vector<int> v = tovec(m, s, ok);
            if (!ok) return "a variable is missing";
            if (p == 1 && j == 0 && !evalstate(m.init.get(), v)) return "state 1-0 is not initial";
            if (prevj == j - 1 && prevj >= 0 && !linked(m, prev, v))
                return "no transition into state " + std::to_string(p) + "-" + std::to_string(j);
            prev = v;
            prevj = j;
        }
    }
    return "";
}

// Under FAIRNESS the first path of a bounded counterexample file is a fair
// lasso: its last state repeats the state at some l < k, and the states
// l+1..k meet every fairness formula, every process that must move
// infinitely often (p_id_ = i) and, for p_id_ != i, some other process.
std::string checkfairlasso(const model &m, const std::string &text)
{
    std::map<int, state> path;
    std::istringstream in(text);
    std::string line;
    state *cur = nullptr;
    while (std::getline(in, line)) {
        int p, j;
        if (std::sscanf(line.c_str(), "STATE %d-%d", &p, &j) == 2) cur = p == 1 ? &path[j] : nullptr;
        else if (cur && line.size() > 1 && line[0] == '\t') {
            size_t t = line.find(" =\t");
            if (t != std::string::npos) (*cur)[line.substr(1, t - 1)] = std::atoi(line.c_str() + t + 3);
        }
    }
    int k = (int)path.size() - 1;
    for (int l = 0; l < k; l++) {
        if (path[l] != path[k]) continue;
        bool fair = true;
        for (auto &f : m.fairstate) {
            bool met = false;
            for (int j = l + 1; j <= k; j++) {
                bool ok = true;
                met = met || evalstate(f.get(), tovec(m, path[j], ok));
            }
            fair = fair && met;
        }
        for (int i : m.fairpid) {
            bool met = false;
            for (int j = l + 1; j <= k; j++) met = met || path[j]["p_id_"] == i;
            fair = fair && met;
        }
        for (int i : m.fairnotpid) {
            bool met = false;
            for (int j = l + 1; j <= k; j++) met = met || path[j]["p_id_"] != i;
            fair = fair && met;
        }
        if (fair) return "";
    }
    return "path 1 is no fair lasso";
}

// ------------------------------------------------------------ engines

struct engine {
    std::string name;
    std::vector<std::string> args;
    bool bounded;
};

// The engines of a campaign: "all" every symbolic option and the bounded
// modes at lower bound 0; "bounded" the default symbolic run and every
// bounded mode at the lower bounds 0, 1 and 2.
std::vector<engine> engines(const std::string &set)
{
    std::vector<engine> e = {{"default", {}, false}};
    if (set != "bounded") {
        std::vector<engine> sym = {
            {"-b", {"-b"}, false},     {"-f", {"-f"}, false},
            {"-Om", {"-Om"}, false},  {"-Ovord", {"-Ovord"}, false}, {"-po", {"-po"}, false},
            {"-po2", {"-po2"}, false},
        };
        e.insert(e.end(), sym.begin(), sym.end());
        for (const char *a : {"0", "1", "2", "3", "10", "12", "20", "21", "22", "100", "111", "211", "1000", "2000", "2021", "2122"})
            e.push_back({std::string("-Oalg ") + a, {"-Oalg", a}, false});
    }
    // Small bounds: the internal QBF solver slows down quickly with the bound.
    auto with = [](std::vector<std::string> a, const char *lbound) {
        bool qbf = a[0] != "-SAT";
        a.insert(a.end(), {"-bound", qbf ? "4" : "10"});
        if (std::string(lbound) != "0") a.insert(a.end(), {"-lbound", lbound});
        return a;
    };
    std::vector<std::vector<std::string>> modes = {{"-SAT"}, {"-SAT", "-LIN"}, {"-QBF"}, {"-QBF", "-LIN"},
                                                   {"-QBF", "-LIN2"}, {"-QBFS"}, {"-bcc"}};
    if (set != "bounded")
        modes.erase(modes.begin() + 5);  // the campaign as it was: no "-QBFS"
    for (const char *lb : {"0", "1", "2"}) {
        if (set != "bounded" && std::string(lb) != "0") break;
        for (auto &m : modes) {
            std::string name;
            for (auto &w : m) name += (name.empty() ? "" : " ") + w;
            if (std::string(lb) != "0") name += " -lbound " + std::string(lb);
            e.push_back({name, with(m, lb), true});
        }
    }
    return e;
}

struct tally {
    long runs = 0, wrong = 0, wrongdead = 0, unknown = 0, timeout = 0, error = 0, badcex = 0;
};

bool isag(const form *f) { return f->op == "AG" && f->kids[0]->op != "AF" && !(f->kids[0]->op == "|" && f->kids[0]->kids[1]->op == "AF"); }
bool pure(const form *f)
{
    if (f->op == "atom") return true;
    if (f->op == "!" || f->op == "&" || f->op == "|") {
        for (auto &k : f->kids) if (!pure(k.get())) return false;
        return true;
    }
    return false;
}
bool hasE(const form *f)
{
    if (!f->op.empty() && f->op[0] == 'E') return true;
    for (auto &k : f->kids) if (hasE(k.get())) return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: krmdiff TAMEL OUTDIR FIRSTSEED COUNT [STEP [SECONDS [all|bounded]]]\n");
        return 2;
    }
    std::string tamel = fs::absolute(argv[1]).string(), outdir = argv[2];
    bool show = std::string(argv[4]) == "show";
    long first = std::atol(argv[3]), count = show ? 1 : std::atol(argv[4]), stepn = argc > 5 ? std::atol(argv[5]) : 1;
    fs::create_directories(outdir);
    std::string base = (fs::temp_directory_path() / ("krmdiff-" + std::to_string(getpid()))).string();
    fs::create_directories(base);
    std::ofstream dis(fs::path(outdir) / ("disagreements-" + std::to_string(first) + ".txt"), std::ios::app);
    std::vector<engine> es = engines(argc > 7 ? argv[7] : "all");
    const std::vector<engine> dfengines = {{"df", {}, false}, {"df -Ovord", {"-Ovord"}, false}, {"df -Om", {"-Om"}, false}};
    std::map<std::string, tally> t;
    long models = 0, loadfail = 0, props = 0, fairmodels = 0, deadmodels = 0, callmodels = 0, intmodels = 0,
         intcallmodels = 0;
    const long budget = argc > 6 ? std::atol(argv[6]) : 0;
    const time_t start = time(nullptr);
    for (long i = 0; i < count && (budget == 0 || time(nullptr) - start < budget); i++) {
        long seed = first + i * stepn;
        rng.seed((uint64_t)seed * 7919 + 17);
        // Every third seed an int model (the other seeds make the models
        // they made before int models were added).
        model m = seed % 3 == 0 ? intflat() : chance(50) ? flat() : procs();
        if (show) {
            std::fputs(m.text.c_str(), stdout);
            return 0;
        }
        std::string o;
        // The oracle is the reference, except on models with procedure calls
        // that it cannot read: there the default symbolic run is.
        const bool oracled = !m.calls || m.callfree;
        if (oracled) {
            std::string dir = base + "/oracle";
            fs::create_directories(dir);
            std::ofstream(fs::path(dir) / "m.krm", std::ios::binary) << (m.oracletext.empty() ? m.text : m.oracletext);
            int ost = 0;
            o = oracle(dir, m, ost);
            fs::remove_all(dir);
            if (o.empty()) {
                loadfail++;
                if (ost != 4) {
                    std::ofstream(fs::path(outdir) / ("load-" + std::to_string(seed) + ".krm")) << m.text;
                    dis << seed << " load failed in the oracle child, status " << ost << "\n";
                }
                continue;
            }
        } else {
            o = "N" + std::string(2 * m.props.size(), '-');
        }
        models++;
        callmodels += m.calls;
        intmodels += m.ints;
        intcallmodels += m.ints && m.calls;
        const bool dead = o[0] == 'D';
        fairmodels += m.fair;
        deadmodels += dead;
        bool saved = false;
        auto report = [&](const std::string &what) {
            dis << seed << " " << what << "\n";
            dis.flush();
            if (!saved) std::ofstream(fs::path(outdir) / (std::to_string(seed) + ".krm")) << m.text;
            saved = true;
        };
        std::vector<char> defaults(m.props.size(), '?');
        for (size_t p = 0; p < m.props.size(); p++) {
            props++;
            const model::prop &pr = m.props[p];
            size_t oi = pr.twin >= 0 ? (size_t)pr.twin : p;
            char o11 = o[1 + 2 * oi], ogen = o[2 + 2 * oi];
            if (o11 == 'x' || ogen == 'x') { report("oracle: not CTL: " + pr.text); continue; }
            std::string ck = std::to_string(p + 1);
            for (const engine &e : es) {
                if (pr.twin >= 0 && !e.bounded) continue;
                if (m.calls && !e.bounded && e.name != "default") continue;
                std::vector<std::string> args = e.args;
                args.push_back("-ck");
                args.push_back(ck);
                tally &c = t[e.name];
                c.runs++;
                run r = runtamel(tamel, base, m.text, args, e.bounded ? 8 : 30);
                char v = verdictof(r);
                if (e.name == "default") defaults[p] = v;
                std::string tag = "-ck " + ck + " " + e.name + ": ";
                if (r.timeout) { c.timeout++; if (!e.bounded) report(tag + "timeout"); continue; }
                int want = v == 'T' ? 1 : v == 'F' ? 255 : 0;
                if (v == '?' || !r.err.empty() || r.status != want) {
                    c.error++;
                    std::string err = r.err.substr(0, 80);
                    for (char &ch : err) if (ch == '\n') ch = ' ';
                    report(tag + "no proper verdict, status " + std::to_string(r.status) + " stderr '" + err + "'");
                    continue;
                }
                if (v == 'U') {
                    c.unknown++;
                    if (!e.bounded && oracled) report(tag + "UNKNOWN");
                    continue;
                }
                if (!oracled && e.name == "default") continue;
                // A bounded verdict must be the default symbolic run's (the
                // reading with the fair initial states of a top-level E F).
                char expect = !oracled ? (defaults[oi] == 'T' ? '1' : defaults[oi] == 'F' ? '0' : '?')
                                      : e.bounded ? o11 : (e.name == "-b" ? ogen : o11);
                bool got = v == 'T';
                if (expect == '?') {
                    c.wrong++;
                    report(tag + "says " + (got ? "TRUE" : "FALSE") + " on a model with procedure calls, where the symbolic engine gives no verdict | " + pr.text);
                    continue;
                }
                if (got != (expect == '1')) {
                    (dead ? c.wrongdead : c.wrong)++;
                    report(tag + "says " + (got ? "TRUE" : "FALSE") + ", reference " + (expect == '1' ? "TRUE" : "FALSE") +
                           " (code 11: " + o11 + ", general: " + ogen + ")" + (m.fair ? " fair" : "") + (dead ? " deadlock" : "") +
                           (m.calls ? " calls" : "") + " | " + pr.text);
                }
                if (!got) {
                    std::string why;
                    // The reduced search without error tests keeps no layers: its
                    // file shows the initial set only.
                    bool po = e.name == "-po" || e.name == "-Oalg 1000";
                    if (!e.bounded && !r.cex.empty() && !po) {
                        const form *bad = nullptr;
                        if (isag(pr.f.get()) && pure(pr.f->kids[0].get()) && !m.fair) bad = pr.f->kids[0].get();
                        why = checkcex(m, r.cex, bad);
                    } else if (e.bounded && !r.cex.empty() && !hasE(pr.f.get()) &&
                               r.cex.rfind("Counterexample not available", 0) != 0) {
                        why = checkbcex(m, r.cex);
                        if (why.empty() && m.fair) why = checkfairlasso(m, r.cex);
                    }
                    // The cone of influence drops variables from the file.
                    if (e.name == "-Om" && why == "a variable is missing") why.clear();
                    if (!why.empty()) {
                        c.badcex++;
                        report(tag + "counterexample file: " + why);
                    }
                }
            }
        }
        // Deadlock-freeness, on models without fairness and without
        // procedure calls (the explicit search does not read calls): it
        // holds exactly when every reachable state has a successor; a
        // failing check's file shows one state, which has none.
        if (!m.fair && !m.calls)
            for (const engine &e : dfengines) {
                tally &c = t[e.name];
                c.runs++;
                std::vector<std::string> args = e.args;
                args.insert(args.end(), {"-ck", "df"});
                run r = runtamel(tamel, base, m.text, args, 30);
                char v = verdictof(r);
                std::string tag = e.name + ": ";
                if (r.timeout) { c.timeout++; report(tag + "timeout"); continue; }
                int want = v == 'T' ? 1 : v == 'F' ? 255 : 0;
                if (v == '?' || v == 'U' || !r.err.empty() || r.status != want) {
                    c.error++;
                    report(tag + "no proper verdict, status " + std::to_string(r.status));
                    continue;
                }
                if ((v == 'T') == dead) {
                    c.wrong++;
                    report(tag + "says " + (v == 'T' ? "TRUE" : "FALSE") + ", oracle " + (dead ? "FALSE" : "TRUE"));
                }
                if (v == 'F') {
                    std::string why = checkdeadcex(m, r.cex);
                    if (e.name == "df -Om" && why == "a variable is missing") why.clear();
                    if (!why.empty()) {
                        c.badcex++;
                        report(tag + "counterexample file: " + why);
                    }
                }
            }
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    std::printf("models %ld (load failures %ld; with FAIRNESS %ld, with a reachable state without successor %ld, with procedure calls %ld, "
                "with int variables %ld, of them with a call passing a constant %ld) properties %ld\n",
                models, loadfail, fairmodels, deadmodels, callmodels, intmodels, intcallmodels, props);
    for (const engine &e : dfengines)
        es.push_back(e);
    for (const engine &e : es) {
        const tally &c = t[e.name];
        std::printf("%-22s runs %6ld wrong %4ld (deadlock) %4ld unknown %6ld timeout %4ld error %4ld badcex %4ld\n", e.name.c_str(), c.runs,
                    c.wrong, c.wrongdead, c.unknown, c.timeout, c.error, c.badcex);
    }
    return 0;
}

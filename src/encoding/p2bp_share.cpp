// Boolean encoding, third part: the arithmetic circuits over shared
// sub-formulas, for the results that the tree circuits of p2bp_arith.cpp
// cannot build in reasonable time. Called by ARITapply; p2bp opens the
// session in which they run and keeps the definitions they make.
//
// The tree circuits copy an operand's bit formulas at every use, so nested
// arithmetic (a quotient of a product, a sum of sums, a product of 8-bit
// numbers) grows exponentially with the depth of the circuit. Here every
// circuit is built once over hash-consed nodes (negation, "&", "|" over
// atoms and constants, with the local rules of constants and of equal and
// complementary operands), from the same gates and with the same vector
// widths as the tree circuits, so every result bit is the same function.
// Whether the tree circuits are used is decided per operator node by the
// size their formulas would reach: the tree that the shared circuit stands
// for. Up to SHARELIMIT nodes the tree circuits run as ever (and the
// Boolean program is the same as before); beyond it the result is written
// with definitions: every shared node of some size becomes a definition
// atom, numbered from 2 BOOLN + 1 upwards (above every state atom), whose
// formula (over atoms, constants and earlier definition atoms) the Boolean
// program keeps in DEFS. The other bits' formulas name the definitions as
// atoms. A definition atom stands for its formula wherever it occurs; the
// symbolic program translates it once.
//
// Once results need definitions, they are written from circuits built on
// their operands' own circuits (the encoding walk hands each result's
// circuit to its parent by a handle), kept in a second node table so that
// the results without definitions come out as they did: an operand whose
// tree circuit is a product in normal form would otherwise enter as that
// normal form. Their quotients compare in the dividend's width.
#include "encoding/p2bp.h"

#include "formula/tlf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A node: constant (op '0' or '1'), atom ('v', a the atom number), negation
// ('!', a the operand), conjunction or disjunction ('&', '|', a <= b).
struct snode {
    char op;
    int a, b;
};

// The size of the tree that a result's shared circuit stands for, past which
// the tree circuits take seconds (measured; their own simplification keeps
// their formulas far below that size, most of all in a division, which is
// why each kind of operator has its own limit): the shared circuits take
// over. A sum or a relation is often used many times (an array index is
// compared with every element), so its limit keeps each use to
// milliseconds.
constexpr double SUMLIMIT = 2e4;  // "+", "-", relations, "M", "N"
constexpr double MULLIMIT = 1e5;  // "*" (whose bits the tree circuits put in DNF)
constexpr double DIVLIMIT = 3e10; // "/", "%"
// A shared node whose tree has fewer nodes than this is repeated in the
// formulas instead of defined.
constexpr double SMALL = 6;

using vec = std::vector<int>; // most significant bit first

// The nodes by their key: open addressing with linear probing over a
// power-of-two table at most half full (a node is looked up every time an
// operator is applied, so this is the circuits' hottest table).
struct nodetable {
    static constexpr uint64_t EMPTY = ~uint64_t(0); // op 0xff is never used
    std::vector<std::pair<uint64_t, int>> slots;
    size_t used = 0;

    static size_t mix(uint64_t k)
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return (size_t)k;
    }
    // The id stored under key, or -1.
    int find(uint64_t key) const
    {
        if (slots.empty())
            return -1;
        size_t mask = slots.size() - 1;
        for (size_t i = mix(key) & mask;; i = (i + 1) & mask) {
            if (slots[i].first == key)
                return slots[i].second;
            if (slots[i].first == EMPTY)
                return -1;
        }
    }
    void put(uint64_t key, int id)
    {
        if (2 * (used + 1) > slots.size())
            grow();
        size_t mask = slots.size() - 1;
        size_t i = mix(key) & mask;
        while (slots[i].first != EMPTY)
            i = (i + 1) & mask;
        slots[i] = {key, id};
        used++;
    }
    void grow()
    {
        std::vector<std::pair<uint64_t, int>> old(slots.empty() ? 1024 : 2 * slots.size(), {EMPTY, 0});
        old.swap(slots);
        size_t mask = slots.size() - 1;
        for (const auto &e : old) {
            if (e.first == EMPTY)
                continue;
            size_t i = mix(e.first) & mask;
            while (slots[i].first != EMPTY)
                i = (i + 1) & mask;
            slots[i] = e;
        }
    }
};

struct session {
    int booln = 0;
    bool open = false;
    std::vector<snode> nodes;
    nodetable index;
    std::unordered_map<int, int> atomnode; // atom number -> its node
    std::vector<double> size;              // tree size of each node (saturated)
    std::vector<int> defined;              // definition number of a node, 0 none
    std::vector<tree *> defs;              // definition k at k - 1
    bool force = false;                    // tests: every result shared
    std::vector<vec> circuits;             // the circuits known by handle
};

// S decides, and writes the results whose circuits need no definition;
// the circuits built on the operands' own circuits live in a session of
// their own (G), so that S meets the same nodes in the same order as when
// it was alone and writes the same formulas.  Both number their
// definitions in one list (the active session holds it).
session S, G;

constexpr int F = 0, T = 1;

// Operands (node ids, atom numbers) stay below 2^28, so the key is exact.
int make(char op, int a, int b)
{
    uint64_t key = (uint64_t)(unsigned char)op << 56 | (uint64_t)(uint32_t)a << 28 | (uint64_t)(uint32_t)b;
    if (int found = S.index.find(key); found >= 0)
        return found;
    int id = (int)S.nodes.size();
    S.nodes.push_back(snode{op, a, b});
    double sz = 1;
    if (op == '!')
        sz += S.size[(size_t)a];
    else if (op == '&' || op == '|')
        sz += S.size[(size_t)a] + S.size[(size_t)b];
    S.size.push_back(sz > 1e18 ? 1e18 : sz);
    S.defined.push_back(0);
    S.index.put(key, id);
    return id;
}

int atom(int number)
{
    auto it = S.atomnode.find(number);
    if (it != S.atomnode.end())
        return it->second;
    int id = make('v', number, 0);
    S.atomnode.emplace(number, id);
    return id;
}

int neg(int x)
{
    if (x == F)
        return T;
    if (x == T)
        return F;
    const snode n = S.nodes[(size_t)x];
    if (n.op == '!')
        return n.a;
    return make('!', x, 0);
}

bool complementary(int x, int y)
{
    const snode &nx = S.nodes[(size_t)x], &ny = S.nodes[(size_t)y];
    return (nx.op == '!' && nx.a == y) || (ny.op == '!' && ny.a == x);
}

// "&" (zero F) and "|" (zero T).
int junction(char op, int x, int y)
{
    int zero = op == '&' ? F : T, unit = op == '&' ? T : F;
    if (x == zero || y == zero)
        return zero;
    if (x == unit)
        return y;
    if (y == unit || x == y)
        return x;
    if (complementary(x, y))
        return zero;
    return x < y ? make(op, x, y) : make(op, y, x);
}

int conj(int x, int y) { return junction('&', x, y); }
int disj(int x, int y) { return junction('|', x, y); }
int exor(int x, int y) { return conj(disj(x, y), disj(neg(x), neg(y))); }

// ---------------------------------------------------------------------
// Trees in, trees out

// The node of a bit formula; -1 when it is not propositional.
int import(const tree *t)
{
    struct frame {
        const tree *t;
        int state; // operands imported so far
        int l;
    };
    std::vector<frame> todo{{t, 0, -1}};
    int result = -1;
    while (!todo.empty()) {
        frame &f = todo.back();
        const tree *u = f.t;
        if (!u)
            return -1;
        char c = u->label[0];
        if (c >= '0' && c <= '9') {
            long n = std::atol(u->label);
            if (n >= (1L << 27))
                return -1;
            result = atom((int)n);
            todo.pop_back();
            continue;
        }
        if ((c == '^' || c == '_') && u->label[1] == '\0') {
            result = c == '^' ? T : F;
            todo.pop_back();
            continue;
        }
        bool unary = c == '!';
        if (u->label[1] != '\0' || (c != '!' && c != '&' && c != '|'))
            return -1;
        if (f.state == 0) {
            f.state = 1;
            if (!unary) {
                todo.push_back({u->left, 0, -1});
                continue;
            }
        }
        if (f.state == 1) {
            if (!unary)
                f.l = result;
            if (!unary && result < 0)
                return -1;
            f.state = 2;
            todo.push_back({u->right, 0, -1});
            continue;
        }
        if (result < 0)
            return -1;
        int r = unary ? neg(result) : junction(c, f.l, result);
        todo.pop_back();
        result = r;
    }
    return result;
}

// The vector of a value: its bits, or empty when one is not propositional.
vec importvec(const tree *v)
{
    vec out;
    for (; v && v->label[0] == ';' && v->label[1] == '\0'; v = v->right) {
        int b = import(v->left);
        if (b < 0)
            return {};
        out.push_back(b);
    }
    int b = import(v);
    if (b < 0)
        return {};
    out.push_back(b);
    return out;
}

tree *leaf(const char *label) { return treecompose(label, nullptr, nullptr); }
tree *numleaf(long long n) { return leaf(std::to_string(n).c_str()); }

// The formula of node x: atoms, constants, definition atoms for the nodes
// defined already, and new definitions for the nodes that `refs` counts more
// than once (and that are not small); the definitions come first, so every
// definition only names earlier ones.
tree *exportnode(int x, const std::unordered_map<int, int> &refs)
{
    struct frame {
        int x;
        bool opened;
    };
    std::vector<frame> todo{{x, false}};
    std::vector<tree *> done; // formulas of finished nodes, a stack
    while (!todo.empty()) {
        frame &f = todo.back();
        const snode n = S.nodes[(size_t)f.x];
        int id = f.x;
        bool leafnode = id == T || id == F || n.op == 'v' || S.defined[(size_t)id] != 0;
        if (leafnode) {
            todo.pop_back();
            if (id == T || id == F)
                done.push_back(leaf(id == T ? "^" : "_"));
            else if (n.op == 'v')
                done.push_back(numleaf(n.a));
            else
                done.push_back(numleaf(2LL * S.booln + S.defined[(size_t)id]));
            continue;
        }
        if (!f.opened) {
            f.opened = true;
            todo.push_back({n.a, false});
            if (n.op != '!')
                todo.push_back({n.b, false});
            continue;
        }
        todo.pop_back();
        tree *t;
        if (n.op == '!') {
            t = treecompose("!", nullptr, done.back());
            done.pop_back();
        } else {
            // Operand b was finished first, so a's formula is on top.
            tree *a = done.back();
            done.pop_back();
            tree *b = done.back();
            done.pop_back();
            const char label[2] = {n.op, '\0'};
            t = treecompose(label, a, b);
        }
        auto r = refs.find(id);
        if (r != refs.end() && r->second > 1 && S.size[(size_t)id] >= SMALL) {
            S.defs.push_back(t);
            S.defined[(size_t)id] = (int)S.defs.size();
            t = numleaf(2LL * S.booln + (long long)S.defs.size());
        }
        done.push_back(t);
    }
    return done.back();
}

// How often each node below the bits (down to atoms and definitions) is an
// operand, the bits counted once each.
std::unordered_map<int, int> references(const vec &bits)
{
    std::unordered_map<int, int> refs;
    std::vector<int> todo(bits.begin(), bits.end());
    while (!todo.empty()) {
        int x = todo.back();
        todo.pop_back();
        if (++refs[x] > 1)
            continue;
        const snode &n = S.nodes[(size_t)x];
        if (n.op == 'v' || x == T || x == F || S.defined[(size_t)x] != 0)
            continue;
        todo.push_back(n.a);
        if (n.op != '!')
            todo.push_back(n.b);
    }
    return refs;
}

tree *exportvec(const vec &bits)
{
    std::unordered_map<int, int> refs = references(bits);
    std::vector<tree *> e;
    for (int b : bits)
        e.push_back(exportnode(b, refs));
    tree *v = e.back();
    for (size_t i = e.size() - 1; i-- > 0;)
        v = treecompose(";", e[i], v);
    return v;
}

double treesize(const vec &bits)
{
    double s = 0;
    for (int b : bits)
        s += S.size[(size_t)b];
    return s;
}

// ---------------------------------------------------------------------
// Circuits, as the tree circuits build them

// Both vectors padded at the front with F to the longer width.
void align(vec &a, vec &b)
{
    while (a.size() < b.size())
        a.insert(a.begin(), F);
    while (b.size() < a.size())
        b.insert(b.begin(), F);
}

// a + b: the final carry in front, width max(wa, wb) + 1.
vec add(vec a, vec b)
{
    align(a, b);
    size_t w = a.size();
    vec sum(w + 1);
    int c = F;
    for (size_t i = w; i-- > 0;) {
        if (i == w - 1) {
            c = conj(a[i], b[i]);
            sum[i + 1] = exor(a[i], b[i]);
        } else {
            sum[i + 1] = exor(exor(a[i], b[i]), c);
            c = disj(conj(a[i], b[i]), conj(disj(a[i], b[i]), c));
        }
    }
    sum[0] = c;
    return sum;
}

// The final borrow of a - b and the difference bits (width max(wa, wb)).
int subtract(vec a, vec b, vec *diff)
{
    align(a, b);
    size_t w = a.size();
    if (diff)
        diff->assign(w, F);
    int c = F;
    for (size_t i = w; i-- > 0;) {
        int d;
        if (i == w - 1) {
            c = conj(neg(a[i]), b[i]);
            d = exor(a[i], b[i]);
        } else {
            d = exor(exor(a[i], b[i]), c);
            c = disj(conj(neg(a[i]), b[i]), conj(disj(neg(a[i]), b[i]), c));
        }
        if (diff)
            (*diff)[i] = d;
    }
    return c;
}

int less(const vec &a, const vec &b) { return subtract(a, b, nullptr); }

int equal(vec a, vec b)
{
    align(a, b);
    int e = T;
    for (size_t i = a.size(); i-- > 0;)
        e = conj(conj(disj(neg(a[i]), b[i]), disj(a[i], neg(b[i]))), e);
    return e;
}

// a - b floored at 0, width wa.
vec minus(const vec &a, vec b)
{
    int overflow = F;
    if (b.size() > a.size()) {
        size_t surplus = b.size() - a.size();
        for (size_t i = 0; i < surplus; i++)
            overflow = disj(overflow, b[i]);
        b.erase(b.begin(), b.begin() + (long)surplus);
    }
    vec diff;
    int borrow = subtract(a, b, &diff);
    int mask = conj(neg(borrow), neg(overflow));
    for (int &d : diff)
        d = conj(mask, d);
    return diff;
}

vec andeach(const vec &a, int m)
{
    vec r;
    for (int x : a)
        r.push_back(conj(x, m));
    return r;
}

vec mul(const vec &a, const vec &b)
{
    vec sum;
    bool any = false;
    for (int m : b) {
        if (any)
            sum.push_back(F);
        if (m == F)
            continue;
        vec part = m == T ? a : andeach(a, m);
        if (!any) {
            sum = part;
            any = true;
            continue;
        }
        sum = add(sum, part);
    }
    if (!any)
        return {F};
    return sum;
}

// Leading F bits dropped (one bit kept).
vec reduce(vec v)
{
    size_t k = 0;
    while (k + 1 < v.size() && v[k] == F)
        k++;
    v.erase(v.begin(), v.begin() + (long)k);
    return v;
}

vec shifted(vec v, size_t k)
{
    v.insert(v.end(), k, F);
    return v;
}

// Restoring division: P = b times the quotient bits found so far stays at
// most a, and quotient bit k is 1 when P + b 2^k is at most a. The plain
// circuit compares in the width of b 2^k, up to wa + wb bits. The lean one
// (`lean`), the same function, is sized by the dividend alone: P stays below
// 2^wa, so bit k needs the bits of b that would land at or above 2^wa to be
// 0 and then compares in wa + 1 bits (P + b 2^k is below 2^(wa + 1)).
static vec restoring(const vec &a, const vec &b, bool lean)
{
    if (b.size() == 2 && b[0] == T && b[1] == F)
        return a.size() > 1 ? vec(a.begin(), a.end() - 1) : vec{F};
    size_t w = a.size(), wb = b.size();
    vec product{F};
    vec quotient;
    for (size_t k = w; k-- > 0;) {
        vec d;
        int q;
        if (lean) {
            // b = (high, low) with low the w - k least significant bits.
            size_t keep = w - k < wb ? w - k : wb;
            int fits = T;
            for (size_t i = 0; i + keep < wb; i++)
                fits = conj(fits, neg(b[i]));
            d = shifted(vec(b.end() - (long)keep, b.end()), k);
            q = conj(fits, neg(less(a, add(product, d))));
        } else {
            d = shifted(b, k);
            q = neg(less(a, add(product, d)));
        }
        vec next = add(product, mul(d, {q}));
        // Lean: P + d q is at most a, so its bits above w are 0.
        if (lean && next.size() > w)
            next.erase(next.begin(), next.begin() + (long)(next.size() - w));
        if (next[0] == F)
            next = reduce(next);
        product = next;
        quotient.push_back(q);
    }
    if (quotient[0] == F)
        quotient = reduce(quotient);
    return quotient;
}

vec divide(const vec &a, const vec &b) { return restoring(a, b, false); }

vec modulo(const vec &a, const vec &b) { return minus(a, mul(divide(a, b), b)); }

// The quotient of divide with the circuit sized by the dividend alone.
vec leandivide(const vec &a, const vec &b) { return restoring(a, b, true); }

} // namespace

// Runs f with G in the place of S; the definitions stay with the active
// session.
template <class Fn> static auto ingates(Fn f)
{
    std::swap(S, G);
    std::swap(S.defs, G.defs);
    auto r = f();
    std::swap(S.defs, G.defs);
    std::swap(S, G);
    return r;
}

void ARITshareopen(int booln, int force)
{
    for (int k = 0; k < 2; k++) {
        S = session{};
        S.open = true;
        S.booln = booln;
        S.force = force != 0;
        // Nodes 0 and 1 are the constants.
        make('0', 0, 0);
        make('1', 0, 0);
        std::swap(S, G);
    }
}

tree *ARITshareclose()
{
    tree *list = nullptr;
    for (size_t i = S.defs.size(); i-- > 0;)
        list = list ? treecompose(";", S.defs[i], list) : S.defs[i];
    S = session{};
    G = session{};
    return list;
}

static tree *shared(const tree *node, bool always, int hl, int hr, int *h);

tree *ARITshared(const tree *node) { return shared(node, false, -1, -1, nullptr); }

tree *ARITsharedalways(const tree *node) { return shared(node, true, -1, -1, nullptr); }

tree *ARITsharedop(const tree *node, bool always, int hl, int hr, int *h) { return shared(node, always, hl, hr, h); }

namespace {

// The vector v in `width` bits: leading bits dropped or F bits put in
// front.  Only for two vectors of the same value, where the dropped bits
// are 0 whatever the atoms.
vec fitted(vec v, size_t width)
{
    if (v.size() > width)
        v.erase(v.begin(), v.begin() + (long)(v.size() - width));
    else if (v.size() < width)
        v.insert(v.begin(), width - v.size(), F);
    return v;
}

// The result of operator op over the vectors a and b; empty when the
// operands do not fit the operator.
vec circuit(char op, vec a, vec b, bool lean = false)
{
    vec r;
    if (lean && op == '/')
        return leandivide(a, b);
    if (lean && op == '%')
        return minus(a, mul(leandivide(a, b), b));
    switch (op) {
    case '+': r = add(a, b); break;
    case '-': r = minus(a, b); break;
    case '*': r = mul(a, b); break;
    case '/': r = divide(a, b); break;
    case '%': r = modulo(a, b); break;
    case '<': r = {less(a, b)}; break;
    case '=': r = {equal(a, b)}; break;
    case '>': r = {conj(neg(less(a, b)), neg(equal(a, b)))}; break;
    case 'M':
        align(a, b);
        for (size_t i = 0; i < a.size(); i++)
            r.push_back(disj(a[i], b[i]));
        break;
    default: // 'N': the condition and-ed into every bit of the value
        if (a.size() != 1 && a.size() != b.size())
            return {};
        for (size_t i = 0; i < b.size(); i++)
            r.push_back(conj(a.size() == 1 ? a[0] : a[i], b[i]));
        break;
    }
    return r;
}

} // namespace

// Whether exporting v makes a definition.
static bool definesany(const vec &v)
{
    for (const auto &[x, n] : references(v))
        if (n > 1 && S.size[(size_t)x] >= SMALL && S.defined[(size_t)x] == 0)
            return true;
    return false;
}

// Whether the shared circuit takes over is decided on the operands as
// their formulas stand (imported), as ever.  While no definition has been
// made, a result whose circuit makes none is written from those operands as
// ever.  Otherwise the result is written from its circuit in G, built on
// the operands' own circuits where G knows them (handles hl, hr, -1 for
// none) and fitted to the widths of the formulas: an operand whose tree
// circuit put its bits in normal form (a product) would be imported as that
// normal form, much larger than its gates.  *h receives the handle of the
// result's circuit in G.
static tree *shared(const tree *node, bool always, int hl, int hr, int *h)
{
    if (h)
        *h = -1;
    if (!S.open || !node || node->label[0] == '\0' || node->label[1] != '\0' || S.nodes.size() > (1u << 27))
        return nullptr;
    char op = node->label[0];
    if (!std::strchr("+-*/%<=>MN", op))
        return nullptr;
    static const tree zero = {"_", nullptr, nullptr};
    vec a = importvec(node->left ? node->left : &zero);
    vec b = importvec(node->right ? node->right : &zero);
    if (a.empty() || b.empty())
        return nullptr;
    vec r = circuit(op, a, b);
    if (r.empty())
        return nullptr;
    size_t wa = a.size(), wb = b.size(), wr = r.size();
    int handle = ingates([&]() {
        if (S.nodes.size() > (1u << 27))
            return -1;
        auto operand = [&](int k, const tree *t, size_t w) {
            return k >= 0 && (size_t)k < S.circuits.size() ? fitted(S.circuits[(size_t)k], w) : importvec(t);
        };
        vec ga = operand(hl, node->left ? node->left : &zero, wa);
        vec gb = operand(hr, node->right ? node->right : &zero, wb);
        if (ga.empty() || gb.empty())
            return -1;
        vec g = circuit(op, ga, gb, true);
        if (g.empty())
            return -1;
        S.circuits.push_back(fitted(g, wr));
        return (int)S.circuits.size() - 1;
    });
    if (h)
        *h = handle;
    double limit = op == '*' ? MULLIMIT : op == '/' || op == '%' ? DIVLIMIT : SUMLIMIT;
    if (!S.force && !always && treesize(r) <= limit)
        return nullptr;
    if (handle < 0 || (S.defs.empty() && !definesany(r)))
        return exportvec(r);
    return ingates([&]() { return exportvec(S.circuits[(size_t)handle]); });
}

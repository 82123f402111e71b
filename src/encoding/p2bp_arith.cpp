// Boolean encoding, second part: the circuits of the arithmetic operators,
// the relations and the array selections over bit vectors (most significant
// bit first).  ARITapply is the post-order callback that p2bp runs over
// every formula after the numbers and variables have become vectors.
//
// Gates, with a and b the operand bits of one position, c the carry or borrow
// from the less significant position and p = (a | b) & (!a | !b):
//   adder:       carry (a & b) | ((a | b) & c), sum (p | c) & (!p | !c)
//   subtractor:  borrow (c & b) | (!a & (c | b)), difference as the sum
// The least significant position has no c: carry a & b, borrow !a & b, the
// bit p.  Formulas are trees, so a bit used twice is copied; each builder
// copies what it keeps and releases what it replaces.  Copies make nested
// arithmetic grow exponentially: ARITapply first asks the circuits over
// shared sub-formulas (p2bp_share.cpp) whether the result is too large for
// trees, and takes theirs when it is.
#include "encoding/p2bp.h"

#include "formula/tlf.h"
#include "formula/tree_build.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

static bool is(const tree *t, const char *label) { return t && std::strcmp(t->label, label) == 0; }

/* ---------------------------------------------------------------------
   Work
   --------------------------------------------------------------------- */

// While the tree circuit of a top-level product, quotient or remainder
// runs, the helpers below charge its work to the node measure of the normal
// forms' budget: the tree nodes they copy and walk, so that a circuit whose
// formulas grow past reason is abandoned however the growth shows (in its
// normal forms, in the copies of large operands or in their reduction).
static bool charging = false;

static long long nodes(const tree *t)
{
    if (!t || (!t->left && !t->right))
        return t ? 1 : 0;
    long long n = 0;
    treeeach(t, [&n](const tree *) {
        n++;
        return true;
    });
    return n;
}

// The work of TLFred on t.  It reduces each propositional part of t twice,
// and a pass walks the part below the top of every "&" or "|" chain once
// for that chain, looking up the chain's literals at every atom, and once
// more to simplify: a node costs one visit per chain top at or above it in
// its part (a lookup costs about three copies of a node) and one.
static long long reductionwork(const tree *t)
{
    struct at {
        const tree *n;
        char parent;     // operator of the parent, '\0' outside a part
        long long tops;  // chain tops above the node in its part
    };
    long long work = 0;
    std::vector<at> todo;
    if (t)
        todo.push_back({t, '\0', 0});
    while (!todo.empty()) {
        at a = todo.back();
        todo.pop_back();
        char op = a.n->label[1] == '\0' ? a.n->label[0] : '\0';
        bool prop = op == '!' || op == '&' || op == '|';
        long long tops = prop ? a.tops + ((op == '&' || op == '|') && op != a.parent ? 1 : 0) : 0;
        work += 3 * tops + 1;
        if (a.n->left)
            todo.push_back({a.n->left, prop ? op : '\0', tops});
        if (a.n->right)
            todo.push_back({a.n->right, prop ? op : '\0', tops});
    }
    return 2 * work;
}

static tree *cp(const tree *t)
{
    if (charging)
        TLFcnfcharge(nodes(t));
    return treecopy(t);
}

static tree *reduced(tree *t, const TLFreduced *left = nullptr, const TLFreduced *right = nullptr,
                     TLFreduced *out = nullptr)
{
    if (charging)
        TLFcnfcharge(reductionwork(t));
    return TLFredknown(t, left, right, out);
}

// listcombine and listcombinedist, charged with the copies of both
// operands they fold (and with the padding copies of the shorter one).
static tree *fold(listcombfn f, const tree *a, const tree *b)
{
    if (charging)
        TLFcnfcharge(nodes(a) + nodes(b));
    return listcombine(f, a, b);
}

static tree *folddist(listcombfn f, const tree *a, const tree *b)
{
    if (charging) {
        long long na = nodes(a), nb = nodes(b);
        long long la = listlength(a), lb = listlength(b);
        TLFcnfcharge(na + nb + (la < lb ? (lb - la) * na : (la - lb) * nb));
    }
    return listcombinedist(f, a, b);
}

static tree *neg(tree *t) { return treecompose("!", nullptr, t); }
static tree *conj(tree *a, tree *b) { return treecompose("&", a, b); }
static tree *disj(tree *a, tree *b) { return treecompose("|", a, b); }

// a xor b over copies of both bits.
static tree *xorcopy(const tree *a, const tree *b) { return conj(disj(cp(a), cp(b)), disj(neg(cp(a)), neg(cp(b)))); }
// p xor c, taking p and c themselves for their first use.
static tree *xorown(tree *p, tree *c) { return conj(disj(p, c), disj(neg(cp(p)), neg(cp(c)))); }

// The elements of a vector, taken out of it: the ";" nodes of its spine are
// released, the elements are the caller's.
static std::vector<tree *> unlist(tree *v)
{
    std::vector<tree *> e;
    while (is(v, ";")) {
        e.push_back(v->left);
        tree *rest = v->right;
        treenodefree(v);
        v = rest;
    }
    e.push_back(v);
    return e;
}

// The vector of the elements, in order (a single element stands alone).
static tree *mklist(const std::vector<tree *> &e)
{
    tree *v = e.back();
    for (size_t i = e.size() - 1; i-- > 0;)
        v = treecompose(";", e[i], v);
    return v;
}

static const tree *firstbit(const tree *v) { return is(v, ";") ? v->left : v; }

// The whole tree simplified node by node, bottom-up.
static tree *simp(tree *t)
{
    if (charging)
        TLFcnfcharge(nodes(t));
    return treedopost(t, TLFnnfsimp);
}
// Negation normal form, then the bottom-up simplification.
static tree *nnfsimp(tree *t)
{
    if (charging)
        TLFcnfcharge(nodes(t));
    return simp(TLFnnf(t));
}

// The fold of an adder or subtractor with its top relabelled ";": the final
// carry becomes the new most significant bit.
static tree *sumvector(tree *acc)
{
    std::strcpy(acc->label, ";");
    return acc;
}

/* ---------------------------------------------------------------------
   Combination steps
   --------------------------------------------------------------------- */

tree *ARITadd(tree *a, tree *b, tree *acc)
{
    if (!acc)
        return treecompose("+", conj(cp(a), cp(b)), xorcopy(a, b));
    tree *c = acc->left, *sum = acc->right;
    treenodefree(acc);
    tree *bit = xorown(xorcopy(a, b), cp(c));
    tree *carry = reduced(disj(conj(cp(a), cp(b)), conj(disj(cp(a), cp(b)), c)));
    return treecompose("+", carry, treecompose(";", bit, sum));
}

// The borrow out of one position of a - b, taking the incoming borrow c
// (NULL in the least significant position, whose borrow is !a & b).
// Borrow out = (!a & b) | ((!a | b) & c): the incoming borrow c appears
// once, so a comparison of two w-bit values stays linear in w.  (Written as
// (c & b) | (!a & (c | b)) it is the same function, but c would be copied
// twice per bit and the formula would double with every bit.)
static tree *borrowout(const tree *a, const tree *b, tree *c)
{
    if (!c)
        return conj(neg(cp(a)), cp(b));
    return disj(conj(neg(cp(a)), cp(b)), conj(disj(neg(cp(a)), cp(b)), c));
}

tree *ARITsub(tree *a, tree *b, tree *acc)
{
    if (!acc)
        return treecompose("-", borrowout(a, b, nullptr), xorcopy(a, b));
    tree *c = acc->left, *diff = acc->right;
    treenodefree(acc);
    tree *bit = xorown(xorcopy(a, b), cp(c));
    return treecompose("-", borrowout(a, b, c), treecompose(";", bit, diff));
}

// The fold of ARITsub without the difference bits: the borrow alone.  Each
// difference bit copies the borrow into it twice, which makes the
// difference quadratic in the width where the borrow is linear.
static tree *borrowstep(tree *a, tree *b, tree *acc) { return borrowout(a, b, acc); }

tree *ARITeq(tree *a, tree *b, tree *acc)
{
    tree *e = conj(disj(neg(cp(a)), cp(b)), disj(cp(a), neg(cp(b))));
    return acc ? conj(e, acc) : e;
}

tree *ARITbor(tree *a, tree *b, tree *acc)
{
    tree *bit = disj(cp(a), cp(b));
    return acc ? treecompose(";", bit, acc) : bit;
}

tree *ARITband(tree *a, tree *b, tree *acc)
{
    tree *bit = conj(cp(a), cp(b));
    return acc ? treecompose(";", bit, acc) : bit;
}

/* ---------------------------------------------------------------------
   Vector helpers
   --------------------------------------------------------------------- */

tree *ARITdoublekt(tree *v, int k)
{
    if (k <= 0)
        return v;
    std::vector<tree *> e = unlist(v);
    for (int i = 0; i < k; i++)
        e.push_back(treeconst(0));
    return mklist(e);
}

tree *listreduce(tree *v)
{
    std::vector<tree *> e = unlist(v);
    size_t drop = 0;
    while (drop + 1 < e.size() && is(e[drop], "_"))
        treefree(e[drop++]);
    e.erase(e.begin(), e.begin() + static_cast<long>(drop));
    return mklist(e);
}

tree *ARITred(tree *v)
{
    std::vector<tree *> e = unlist(v);
    for (tree *&bit : e) {
        if (charging)
            TLFcnfcharge(nodes(bit));
        bit = TLFdnf(reduced(TLFnnf(bit)));
    }
    return mklist(e);
}

/* ---------------------------------------------------------------------
   Relations
   --------------------------------------------------------------------- */

// The final borrow of a - b: a < b.
static tree *lessthan(const tree *a, const tree *b) { return nnfsimp(fold(borrowstep, a, b)); }

static tree *equal(const tree *a, const tree *b) { return nnfsimp(fold(ARITeq, a, b)); }

// a > b: neither a < b nor a = b.
static tree *greater(const tree *a, const tree *b) { return conj(neg(lessthan(a, b)), neg(equal(a, b))); }

/* ---------------------------------------------------------------------
   Subtraction, multiplication, division, modulo
   --------------------------------------------------------------------- */

tree *ARITsub0(const tree *a, const tree *b, tree **overflow)
{
    *overflow = nullptr;
    int wa = listlength(a), wb = listlength(b);
    if (wb <= wa)
        return cp(b);
    std::vector<tree *> e = unlist(cp(b));
    size_t surplus = static_cast<size_t>(wb - wa);
    tree *s = e[surplus - 1];
    for (size_t i = surplus - 1; i-- > 0;)
        s = disj(e[i], s);
    *overflow = s;
    return mklist(std::vector<tree *>(e.begin() + static_cast<long>(surplus), e.end()));
}

// a - b floored at 0, in a's width: the difference bits are and-ed with
// "no borrow" (and "nothing cut off b").
static tree *minus(const tree *a, const tree *b)
{
    tree *overflow;
    tree *bb = ARITsub0(a, b, &overflow);
    tree *r = fold(ARITsub, a, bb);
    treefree(bb);
    tree *borrow = r->left, *diff = r->right;
    treenodefree(r);
    tree *mask = neg(borrow);
    if (overflow)
        mask = conj(mask, neg(overflow));
    tree *result = folddist(ARITband, mask, diff);
    treefree(mask);
    treefree(diff);
    return result;
}

// Shift and add, most significant multiplier bit first.
tree *ARITmul(const tree *a, const tree *b)
{
    tree *sum = nullptr;
    for (const tree *rest = b; rest;) {
        const tree *m = is(rest, ";") ? rest->left : rest;
        rest = is(rest, ";") ? rest->right : nullptr;
        if (sum)
            sum = ARITdoublekt(sum, 1);
        tree *part = nullptr;
        if (is(m, "^"))
            part = cp(a);
        else if (!is(m, "_"))
            part = simp(folddist(ARITband, a, m));
        if (!part)
            continue;
        if (!sum) {
            sum = part;
            continue;
        }
        tree *s = sumvector(fold(ARITadd, sum, part));
        treefree(sum);
        treefree(part);
        sum = reduced(simp(s));
        if (TLFcnfoverbudget())
            break;
    }
    if (!sum)
        return treeconst(0);
    if (TLFcnfoverbudget())
        return sum;  // thrown away: no normal forms
    return ARITred(sum);
}

tree *ARITdiv2(const tree *a, const tree *b)
{
    if (!is(b, ";") || !is(b->left, "^") || !is(b->right, "_") || b->left->left || b->left->right ||
        b->right->left || b->right->right)
        return nullptr;
    if (!is(a, ";"))
        return treeconst(0);
    std::vector<tree *> e = unlist(cp(a));
    treefree(e.back());
    e.pop_back();
    return mklist(e);
}

// Restoring division: quotient bit k (from the most significant) is
// a >= P + b * 2^k, where P is b times the quotient bits found so far.
tree *ARITdiv(const tree *a, const tree *b)
{
    if (tree *half = ARITdiv2(a, b))
        return half;
    int w = listlength(a);
    tree *product = treeconst(0);
    std::vector<tree *> quotient;
    for (int k = w - 1; k >= 0; k--) {
        tree *d = ARITdoublekt(cp(b), k);
        tree *t = simp(sumvector(fold(ARITadd, product, d)));
        tree *q = simp(ARITapply(treecompose("}", cp(a), t)));
        quotient.push_back(q);
        if (TLFcnfoverbudget()) {
            treefree(d);
            break;  // the quotient is thrown away
        }
        tree *dq = ARITmul(d, q);
        tree *next = simp(sumvector(fold(ARITadd, product, dq)));
        if (is(firstbit(next), "_"))
            next = listreduce(next);
        treefree(product);
        treefree(d);
        treefree(dq);
        product = next;
        if (TLFcnfoverbudget())
            break;
    }
    treefree(product);
    tree *r = mklist(quotient);
    if (is(firstbit(r), "_"))
        r = listreduce(r);
    return r;
}

// a - (a / b) * b, in a's width; a % 0 is a.
tree *ARITmod(const tree *a, const tree *b)
{
    tree *sa = simp(cp(a));
    tree *sb = simp(cp(b));
    tree *q = ARITdiv(sa, sb);
    if (TLFcnfoverbudget()) {
        treefree(sa);
        treefree(sb);
        return q;  // thrown away
    }
    tree *qb = ARITmul(q, sb);
    tree *r = simp(minus(sa, qb));
    treefree(sa);
    treefree(sb);
    treefree(q);
    treefree(qb);
    return r;
}

/* ---------------------------------------------------------------------
   The post-order callback
   --------------------------------------------------------------------- */

static tree *relabel(tree *node, const char *label)
{
    std::strcpy(node->label, label);
    return node;
}

// Tree circuits running: the relations they encode on the way (those of a
// division) stay tree circuits, so that the circuit comes out whole.
static int intrees = 0;

static tree *arit(tree *node, bool reduce, long uses = 1, const TLFreduced *left = nullptr,
                  const TLFreduced *right = nullptr, TLFreduced *out = nullptr, int hl = -1, int hr = -1,
                  int *h = nullptr);

// Work one top-level product, quotient or remainder may do in its tree
// circuit before its shared circuit takes over, in the two measures of the
// normal forms' budget: clause pairs merged and clause inclusion tests;
// tree nodes copied and walked by the circuit and its normal forms (a
// million of them take some tens of milliseconds).  Both are several times
// what the operators of ordinary models need.
constexpr long long NORMALFORMPAIRS = 250000;
constexpr long long CIRCUITNODES = 1000000;

// A link of a long selection chain M(a, M(b, ...)): the bitwise "or" of its
// operands, which it takes over (no copies), padded at the front with "_" as
// listcombine pads; the chain's top simplifies the whole.
static tree *orlink(tree *node)
{
    std::vector<tree *> a = unlist(node->left);
    std::vector<tree *> b = unlist(node->right);
    treenodefree(node);
    while (a.size() < b.size())
        a.insert(a.begin(), treeconst(0));
    while (b.size() < a.size())
        b.insert(b.begin(), treeconst(0));
    for (size_t i = 0; i < a.size(); i++)
        a[i] = disj(a[i], b[i]);
    return mklist(a);
}

tree *ARITapply(tree *node) { return arit(node, true); }

// The tree circuit of a "*", "/" or "%" node (left in place).
static tree *product(const tree *node)
{
    static const tree zero = {"_", nullptr, nullptr};
    const tree *a = node->left ? node->left : &zero;
    const tree *b = node->right ? node->right : &zero;
    intrees++;
    tree *r = nnfsimp(node->label[0] == '*' ? ARITmul(a, b) : node->label[0] == '/' ? ARITdiv(a, b) : ARITmod(a, b));
    intrees--;
    return r;
}

// Work of one reduction (reductionwork) of the tree result of a term past
// which the term, when it stands more than once in a formula, takes its
// shared circuit.  Every copy of the result is reduced again by the formula
// around it: by the relation it is an operand of, by every enclosing node,
// and by each link of a selection chain over the elements it is compared
// with, so that these reductions, not the term's own circuit, make the
// encoding slow.  The tree bits of a row index r * 3 + c with an 8-bit r
// cost about a quarter of a million; the index sums of ordinary models
// cost a few thousand.
constexpr long long REPEATWORK = 20000;

// The result r of the node, or the node's shared circuit in r's place when
// the node's term stands `uses` times in the formula (more than once) and r
// is costly to reduce.
static tree *repeated(const tree *node, tree *r, long uses, int hl, int hr)
{
    if (uses < 2 || reductionwork(r) <= REPEATWORK)
        return r;
    tree *shared = ARITsharedop(node, true, hl, hr, nullptr);
    if (!shared)
        return r;
    treefree(r);
    return nnfsimp(shared);
}

// `reduce` false leaves the operands as they come: the node is one link of a
// long chain whose top reduces them all.  `uses`: the places of the formula
// where the node's term (a whole arithmetic term) stands.  `left` and
// `right` are what the reduction knows of the operands, if anything; `out`
// receives what it knows of the result when the result is the reduced node
// itself (else it is left alone).  hl and hr: the session's handles of the
// operands' circuits (-1 none); *h, when given, receives the node's.
static tree *arit(tree *node, bool reduce, long uses, const TLFreduced *left, const TLFreduced *right,
                  TLFreduced *out, int hl, int hr, int *h)
{
    if (h)
        *h = -1;
    if (!reduce && is(node, "M") && node->left && node->right)
        return orlink(node);
    TLFreduced known;
    if (reduce)
        node = reduced(node, left, right, &known);
    if (!node || node->label[0] == '\0' || node->label[1] != '\0') {
        if (reduce && out)
            *out = known;
        return node;
    }
    if (intrees == 0) {
        if (tree *shared = ARITsharedop(node, false, hl, hr, h)) {
            treefree(node);
            return nnfsimp(shared);
        }
        // Products, quotients and remainders put bits in normal form, which
        // can grow exponentially where the size of the result does not
        // tell (a wide variable times a constant): past a budget the tree
        // circuit is abandoned for the shared one.
        if (std::strchr("*/%", node->label[0])) {
            TLFcnfbudget(NORMALFORMPAIRS, CIRCUITNODES);
            charging = true;
            tree *r = product(node);
            bool spent = TLFcnfoverbudget();
            TLFcnfbudget(-1);
            charging = false;
            if (spent) {
                treefree(r);
                tree *shared = ARITsharedop(node, true, hl, hr, nullptr);
                r = shared ? nnfsimp(shared) : product(node);
            } else {
                r = repeated(node, r, uses, hl, hr);
            }
            treefree(node);
            return r;
        }
    }
    // A missing operand (a prefix minus, say) counts as the number 0.
    static const tree zero = {"_", nullptr, nullptr};
    const tree *a = node->left ? node->left : &zero;
    const tree *b = node->right ? node->right : &zero;
    tree *r;
    intrees++;
    switch (node->label[0]) {
    case '+':
        r = nnfsimp(sumvector(fold(ARITadd, a, b)));
        break;
    case '-':
        r = nnfsimp(minus(a, b));
        break;
    case '*':
    case '/':
    case '%':
        r = product(node);
        break;
    case '<':
        r = lessthan(a, b);
        break;
    case '=':
        r = equal(a, b);
        break;
    case '>':
        r = greater(a, b);
        break;
    // The circuit of the relation is not the node's (its negation is): the
    // node gets no handle.
    case 'B':  // not (a = b)
        intrees--;
        return neg(arit(relabel(node, "="), reduce, 1, nullptr, nullptr, nullptr, hl, hr));
    case '{':  // not (a > b)
        intrees--;
        return neg(arit(relabel(node, ">"), reduce, 1, nullptr, nullptr, nullptr, hl, hr));
    case '}':  // not (a < b)
        intrees--;
        return neg(arit(relabel(node, "<"), reduce, 1, nullptr, nullptr, nullptr, hl, hr));
    case 'M':
        r = nnfsimp(fold(ARITbor, a, b));
        break;
    case 'N':
        r = nnfsimp(folddist(ARITband, a, b));
        break;
    default:
        intrees--;
        if (reduce && out)
            *out = known;
        return node;
    }
    intrees--;
    r = repeated(node, r, uses, hl, hr);
    treefree(node);
    return r;
}

/* ---------------------------------------------------------------------
   The encoding walk
   --------------------------------------------------------------------- */

// Operands a chain of one operator may have below a link that still reduces
// its operands: reducing at every link of a chain of n operands takes time
// quadratic in n (each reduction walks the chain below it).
constexpr long CHAINMAX = 64;

static bool arithmetic(const tree *t) { return t->label[0] && !t->label[1] && std::strchr("+-*/%", t->label[0]); }

// A text that tells trees apart: the labels in pre-order, each closed by a
// separator, with a mark for every missing operand.
static std::string treekey(const tree *f)
{
    std::string key;
    std::vector<const tree *> todo{f};
    while (!todo.empty()) {
        const tree *t = todo.back();
        todo.pop_back();
        if (!t) {
            key += '\x01';
            continue;
        }
        key += t->label;
        key += '\x02';
        todo.push_back(t->right);
        todo.push_back(t->left);
    }
    return key;
}

// The number of places of f where each whole arithmetic term (one whose
// parent is not arithmetic) stands, by its treekey.
static std::unordered_map<std::string, long> termuses(const tree *f)
{
    std::unordered_map<std::string, long> uses;
    std::vector<std::pair<const tree *, bool>> todo;  // (node, parent arithmetic)
    if (f)
        todo.push_back({f, false});
    while (!todo.empty()) {
        auto [t, inside] = todo.back();
        todo.pop_back();
        bool term = arithmetic(t);
        if (term && !inside)
            uses[treekey(t)]++;
        if (t->right)
            todo.push_back({t->right, term});
        if (t->left)
            todo.push_back({t->left, term});
    }
    return uses;
}

tree *ARITencode(tree *f)
{
    struct frame {
        tree *node;
        tree **slot;
        int stage;   // 0 left next, 1 right next, 2 the node itself
        long chain;  // operands of the node's chain of its own operator so far
        long key;    // its entry in `keys` (a whole arithmetic term), or -1
        // What the reduction knows of each encoded operand (known[i] false:
        // nothing), so that the node's reduction skips settled operands.
        bool known[2];
        TLFreduced info[2];
        // The session's handles of the operands' circuits (-1 none).
        int hand[2];
    };
    // A run ended by a fatal error inside a circuit (in a host that goes on
    // after it) must not leave its counters behind.
    intrees = 0;
    charging = false;
    TLFcnfbudget(-1);
    // The circuit of an arithmetic term depends on the term alone, and the
    // rewriting passes repeat terms (an array index in the comparison with
    // every element): each whole term (one whose parent is not arithmetic)
    // is encoded once and copied where it repeats.
    struct term {
        tree *result;
        int handle;
    };
    std::unordered_map<std::string, term> done;
    std::vector<std::string> keys;
    std::unordered_map<std::string, long> uses = termuses(f);
    tree *root = f;
    std::vector<frame> todo;
    if (f)
        todo.push_back({f, &root, 0, 0, -1, {false, false}, {}, {-1, -1}});
    while (!todo.empty()) {
        frame &fr = todo.back();
        tree *n = fr.node;
        if (fr.stage == 0) {
            fr.stage = 1;
            if (arithmetic(n) && (todo.size() < 2 || !arithmetic(todo[todo.size() - 2].node))) {
                std::string key = treekey(n);
                auto hit = done.find(key);
                if (hit != done.end()) {
                    tree **slot = fr.slot;
                    todo.pop_back();
                    if (!todo.empty()) {
                        frame &parent = todo.back();
                        parent.chain += 1;  // the parent is not arithmetic: never one link of its chain
                        parent.hand[parent.stage == 1 ? 0 : 1] = hit->second.handle;
                    }
                    treefree(n);
                    *slot = treecopy(hit->second.result);
                    continue;
                }
                fr.key = (long)keys.size();
                keys.push_back(std::move(key));
            }
            if (n->left)
                todo.push_back({n->left, &n->left, 0, 0, -1, {false, false}, {}, {-1, -1}});
            continue;
        }
        if (fr.stage == 1) {
            fr.stage = 2;
            if (n->right)
                todo.push_back({n->right, &n->right, 0, 0, -1, {false, false}, {}, {-1, -1}});
            continue;
        }
        long chain = fr.chain > 0 ? fr.chain : 1;
        tree **slot = fr.slot;
        long key = fr.key;
        TLFreduced left = fr.info[0], right = fr.info[1];
        bool lknown = fr.known[0] && n->left, rknown = fr.known[1] && n->right;
        int hl = n->left ? fr.hand[0] : -1, hr = n->right ? fr.hand[1] : -1, h = -1;
        todo.pop_back();
        frame *parent = todo.empty() ? nullptr : &todo.back();
        bool inner = parent && std::strcmp(parent->node->label, n->label) == 0;
        if (parent)
            parent->chain += inner ? chain : 1;
        long nuses = key >= 0 ? uses[keys[(size_t)key]] : 1;
        TLFreduced out;
        bool outknown = false;
        if (!(inner && chain > CHAINMAX)) {
            out.prop = false;
            out.settled = false;
            *slot = arit(n, true, nuses, lknown ? &left : nullptr, rknown ? &right : nullptr, &out, hl, hr, &h);
            outknown = out.settled;
        } else {
            *slot = arit(n, false, nuses, nullptr, nullptr, nullptr, hl, hr, &h);
        }
        // A parent's stage tells which operand has just been done.
        if (parent) {
            int side = parent->stage == 1 ? 0 : 1;
            parent->hand[side] = h;
            if (outknown) {
                parent->known[side] = true;
                parent->info[side] = out;
            }
        }
        if (key >= 0)
            done.emplace(std::move(keys[(size_t)key]), term{treecopy(*slot), h});
    }
    for (auto &e : done)
        treefree(e.second.result);
    return root;
}

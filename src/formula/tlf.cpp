// Formula toolkit, first part: negation by operator duality, negation normal
// form, the one-node simplifier with constant folding, the reduction of
// propositional parts by literal substitution, and the two read-only
// classifications of temporal properties.
//
// The rewriting passes, the Boolean encoding, the symbolic checker and the
// bounded encodings all call these on properties and program conditions, so
// every walk here is linear and the rewriting walks keep their pending
// subtrees on explicit stacks: neither long "&", "|" and ";" chains nor the
// left-nested chains that the reduction builds (one level per literal) can
// exhaust the call stack.  The reduction substitutes all literals of a chain
// in one pass.
#include "formula/tlf.h"

#include "base/context.h"
#include "base/util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

const char DUALOPRS[] = "EAXXFGUR&|>{<}=B^_";

static bool isatom(const tree *t) { return t && isdigitc(t->label[0]); }
static bool isop(const tree *t, char c) { return t && t->label[0] == c; }
static bool islit(const tree *t) { return isatom(t) || (isop(t, '!') && isatom(t->right)); }

// Turns a node's label into the one-character operator c.
static void setop(tree *t, char c)
{
    t->label[0] = c;
    t->label[1] = '\0';
}

int TLFdualopr(char c)
{
    if (c == '\0')
        return 0;
    const char *p = std::strchr(DUALOPRS, c);
    return p ? static_cast<int>(p - DUALOPRS) + 1 : 0;
}

/* ---------------------------------------------------------------------
   Negation and negation normal form
   --------------------------------------------------------------------- */

// Holes (places that hold a subtree) still to be rewritten; each walk uses
// the part above the size it found, so walks may nest.
static std::vector<tree **> negholes;
static std::vector<tree **> nnfholes;

tree *TLFnegate(tree *f)
{
    size_t base = negholes.size();
    negholes.push_back(&f);
    while (negholes.size() > base) {
        tree **hole = negholes.back();
        negholes.pop_back();
        tree *t = *hole;
        if (!t)
            continue;
        if (isatom(t)) {
            *hole = treecompose("!", nullptr, t);
            continue;
        }
        char c = t->label[0];
        if (c == '!') {
            *hole = t->right;
            treenodefree(t);
            continue;
        }
        if (int p = TLFdualopr(c)) {
            int d = (p - 1) ^ 1;
            setop(t, DUALOPRS[d]);
            if (d > 9)
                continue;  // relations and constants: the operands stay
            negholes.push_back(&t->right);
            negholes.push_back(&t->left);  // left first
        } else if (c == 'I') {
            setop(t, '&');  // !(a I b) = a & !b
            negholes.push_back(&t->right);
        } else if (c == '~') {
            negholes.push_back(&t->right);  // !(a ~ b) = a ~ !b
        } else {
            std::printf("%s\n", t->label);
            fatal("undefined operator 0");
        }
    }
    return f;
}

tree *TLFnnf(tree *f)
{
    size_t base = nnfholes.size();
    nnfholes.push_back(&f);
    while (nnfholes.size() > base) {
        tree **hole = nnfholes.back();
        nnfholes.pop_back();
        // A node that is rewritten in place is looked at again.
        while (tree *t = *hole) {
            if (isatom(t))
                break;
            char c = t->label[0];
            int p = TLFdualopr(c);
            if (c == '#' || c == ':' || c == ';' || (p >= 1 && p <= 10)) {
                nnfholes.push_back(&t->right);
                nnfholes.push_back(&t->left);  // left first
                break;
            }
            if (p > 10)
                break;  // relations and constants are not looked into
            if (c == 'I') {
                // a I b = !a | b
                setop(t, '|');
                t->left = TLFnegate(t->left);
            } else if (c == '~') {
                // a ~ b = (!a | b) & (a | !b), the copies on the left
                tree *a = t->left;
                tree *b = t->right;
                setop(t, '&');
                t->left = treecompose("|", treecompose("!", nullptr, treecopy(a)), treecopy(b));
                t->right = treecompose("|", a, treecompose("!", nullptr, b));
            } else if (c == '!') {
                if (isatom(t->right))
                    break;
                *hole = TLFnegate(t->right);
                treenodefree(t);
            } else {
                if (qeblog)
                    std::fprintf(qeblog, "undefined operator 1: %s\n", t->label);
                break;
            }
        }
    }
    return f;
}

/* ---------------------------------------------------------------------
   One-node simplifier and constant folding
   --------------------------------------------------------------------- */

int TLFisneg(const tree *a, const tree *b)
{
    if (isatom(a) && isop(b, '!') && isatom(b->right))
        return std::strcmp(a->label, b->right->label) == 0;
    if (isatom(b) && isop(a, '!') && isatom(a->right))
        return std::strcmp(b->label, a->right->label) == 0;
    return 0;
}

int TLFissame(const tree *a, const tree *b)
{
    for (; isop(a, '!') && isop(b, '!'); a = a->right, b = b->right) {
    }
    return isatom(a) && isatom(b) && std::strcmp(a->label, b->label) == 0;
}

// The node becomes the constant "^" (v) or "_" (!v).
static tree *toconst(tree *node, bool v)
{
    treefree(node->left);
    treefree(node->right);
    node->left = nullptr;
    node->right = nullptr;
    setop(node, v ? '^' : '_');
    return node;
}

// "&" (zero '_') and "|" (zero '^'), or with literals false only their
// constant rules ("N" and "M").
static tree *simpjunction(tree *n, char zero, char unit, bool literals)
{
    tree *l = n->left;
    tree *r = n->right;
    if (literals) {
        if (TLFisneg(l, r))
            return toconst(n, zero == '^');
        if ((isatom(l) && isatom(r) && std::strcmp(l->label, r->label) == 0) ||
            (isop(l, '!') && isop(r, '!') && TLFissame(l, r)))
            return treekeepchild(n, l);
    }
    if (isop(r, zero))
        return treekeepchild(n, r);
    if (isop(r, unit))
        return treekeepchild(n, l);
    if (isop(l, zero))
        return treekeepchild(n, l);
    if (isop(l, unit))
        return treekeepchild(n, r);
    return n;
}

tree *TLFnnfsimp(tree *n)
{
    if (!n)
        return n;
    switch (n->label[0]) {
    case '!':
        if (isop(n->right, '^') || isop(n->right, '_')) {
            tree *c = n->right;
            setop(c, c->label[0] == '^' ? '_' : '^');
            return treekeepchild(n, c);
        }
        return n;
    case '&':
        return simpjunction(n, '_', '^', true);
    case 'N':
        return simpjunction(n, '_', '^', false);
    case '|':
        return simpjunction(n, '^', '_', true);
    case 'M':
        return simpjunction(n, '^', '_', false);
    case ':':
        n->left = TLFnnfsimp(n->left);
        n->right = TLFnnfsimp(n->right);
        return n;
    default:
        return TLFnnfsimpATF(n);
    }
}

// The value of a label that is a decimal number of at most 2^31 - 1.
static bool numvalue(const tree *t, int64_t &v)
{
    const char *s = t->label;
    if (!isdigitc(*s))
        return false;
    int64_t x = 0;
    for (; *s; s++) {
        if (!isdigitc(*s))
            return false;
        x = x * 10 + (*s - '0');
        if (x > INT32_MAX)
            return false;
    }
    v = x;
    return true;
}

tree *TLFnnfsimpATF(tree *n)
{
    int64_t a, b;
    if (!n || !n->left || !n->right || !numvalue(n->left, a) || !numvalue(n->right, b))
        return n;
    int64_t v;
    bool number = true;
    switch (n->label[0]) {
    case '+': v = a + b; break;
    case '-': v = a > b ? a - b : 0; break;
    case '*': v = a * b; break;
    case '/':
        if (b == 0)
            return n;
        v = a / b;
        break;
    case '%':
        if (b == 0)
            return n;
        v = a % b;
        break;
    case '<': number = false; v = a < b; break;
    case '=': number = false; v = a == b; break;
    case '>': number = false; v = a > b; break;
    case 'B': number = false; v = a != b; break;
    case '{': number = false; v = a <= b; break;
    case '}': number = false; v = a >= b; break;
    default: return n;
    }
    // Operands are 0 .. 2^31 - 1, so v is never negative and never overflows.
    if (v > INT32_MAX)
        return n;
    treereplace(n, number ? treenum(static_cast<int>(v)) : treeconst(static_cast<int>(v)));
    return n;
}

/* ---------------------------------------------------------------------
   Reduction by literal substitution
   --------------------------------------------------------------------- */

int TLFisprop(const tree *f)
{
    std::vector<const tree *> todo{f};
    while (!todo.empty()) {
        const tree *t = todo.back();
        todo.pop_back();
        if (!t || isatom(t))
            continue;
        char c = t->label[0];
        if (c != '!' && c != '&' && c != '|')
            return 0;
        todo.push_back(t->right);
        todo.push_back(t->left);
    }
    return 1;
}

// The first literal in pre-order among f and the operands of the op nodes
// reached from it through op nodes.
static const tree *firstlit(const tree *f, char op)
{
    std::vector<const tree *> todo{f};
    while (!todo.empty()) {
        const tree *t = todo.back();
        todo.pop_back();
        if (!t)
            continue;
        if (islit(t))
            return t;
        if (t->label[0] != op)
            continue;
        todo.push_back(t->right);
        todo.push_back(t->left);
    }
    return nullptr;
}

tree *tislit(const tree *f, char op)
{
    const tree *l = firstlit(f, op);
    return l ? treecopy(l) : nullptr;
}

// Atom label -> the constant ('^' or '_') it is replaced by.  A few entries
// are searched in order; longer assignments are hashed.
struct assignment {
    std::vector<std::pair<std::string_view, char>> list;
    std::unordered_map<std::string_view, char> hash;

    const char *find(std::string_view atom) const
    {
        if (!hash.empty()) {
            auto it = hash.find(atom);
            return it == hash.end() ? nullptr : &it->second;
        }
        for (const auto &e : list)
            if (e.first == atom)
                return &e.second;
        return nullptr;
    }
    void clear()
    {
        list.clear();
        // Clearing a map costs its bucket count; a fresh one costs nothing
        // until it is used.
        if (!hash.empty())
            decltype(hash)().swap(hash);
    }
    // The key must outlive the assignment.
    void add(std::string_view atom, char v)
    {
        list.emplace_back(atom, v);
        if (!hash.empty())
            hash.emplace(atom, v);
        else if (list.size() > 8)
            hash.insert(list.begin(), list.end());
    }
};

// Every atom of the assignment below "&", "|", ";" and "!" becomes its
// constant.
// What a reduction pass did, for telling whether a second pass could change
// anything (see reduceprop): literals taken from chains, atoms replaced by
// constants, and shapes the simplifier could rearrange beyond what the pass
// itself leaves (a missing or constant chain operand, a double negation).
static struct {
    long taken = 0;
    long replaced = 0;
    bool irregular = false;
} passcount;

static std::vector<tree *> substholes;

static void substitute(tree *f, const assignment &m)
{
    std::vector<tree *> &todo = substholes;
    size_t base = todo.size();
    todo.push_back(f);
    while (todo.size() > base) {
        tree *t = todo.back();
        todo.pop_back();
        if (!t)
            continue;
        if (isatom(t)) {
            if (const char *v = m.find(t->label)) {
                setop(t, *v);
                passcount.replaced++;
            }
            continue;
        }
        char c = t->label[0];
        if (c == '!') {
            todo.push_back(t->right);
        } else if (c == '&' || c == '|' || c == ';') {
            todo.push_back(t->right);
            todo.push_back(t->left);
        }
    }
}

tree *TLFnnfred0(tree *f, const tree *L)
{
    if (!islit(L))
        return f;
    bool neg = L->label[0] == '!';
    assignment m;
    m.add((neg ? L->right : L)->label, neg ? '_' : '^');
    substitute(f, m);
    return f;
}

// Walks the chain of op nodes at f (f and the op nodes reached from it
// through op nodes).  The first literal of each atom among their operands,
// in pre-order, is copied into lits and its atom assigned the constant that
// makes the literal true (op "&") or false (op "|"); the places of the other
// operands go to `rest`, in pre-order.
static std::vector<tree **> chainholes;

static void walkchain(tree *f, char op, assignment &m, std::vector<tree *> &lits, std::vector<tree **> &rest)
{
    std::vector<tree **> &todo = chainholes;
    size_t base = todo.size();
    todo.push_back(&f->right);
    todo.push_back(&f->left);
    while (todo.size() > base) {
        tree **hole = todo.back();
        todo.pop_back();
        tree *t = *hole;
        if (!t) {
            passcount.irregular = true;
            continue;
        }
        if (t->label[0] == op) {
            todo.push_back(&t->right);
            todo.push_back(&t->left);
            continue;
        }
        if (!islit(t)) {
            if (isop(t, '^') || isop(t, '_'))
                passcount.irregular = true;
            rest.push_back(hole);
            continue;
        }
        bool neg = t->label[0] == '!';
        if (m.find((neg ? t->right : t)->label))
            continue;  // the atom's first literal decides
        tree *copy = treecopy(t);
        lits.push_back(copy);
        passcount.taken++;
        bool atomfalse = neg != (op == '|');
        m.add((neg ? copy->right : copy)->label, atomfalse ? '_' : '^');
    }
}

// Substituting one literal at a time and searching the chain again, as the
// reduction is defined, gives the same result as substituting all of the
// chain's literals at once: a substitution only turns atoms into constants,
// so it leaves the chain and the other atoms' literals where they were.  The
// operands of the chain that are not literals are then reduced on their
// own, after the substitution.
// What the reduction of one chain works with; a chain's reduction reduces
// the chains below it in turn, so there is one of these per level in use,
// kept for the next reduction at that level (the reduction runs at every
// node of the encoding walk).
struct chainwork {
    assignment m;
    std::vector<tree *> lits;
    std::vector<tree **> rest;
    std::vector<tree *> links;  // the op nodes of a chain of literals
};
static std::vector<std::unique_ptr<chainwork>> chainlevels;
static size_t chaindepth = 0;

// A chain whose operands are all literals, of distinct atoms: what a pass
// and the simplification after it make of it, built from its own nodes.
// The substitution turns every operand into the constant that leaves the
// chain as it is, so the chain simplifies away and the literals, and-ed
// (or-ed) back on outermost-first, come out in the reverse of their order:
// ((Lk op Lk-1) op ...) op L1.  False (nothing changed) for any other chain.
static bool literalchain(tree *&f, char op, chainwork &w)
{
    w.m.clear();
    w.lits.clear();
    w.links.clear();
    std::vector<tree **> &todo = chainholes;
    size_t base = todo.size();
    todo.push_back(&f);
    bool ok = true;
    while (todo.size() > base) {
        tree *t = *todo.back();
        todo.pop_back();
        if (!ok)
            continue;
        if (t && t->label[0] == op) {
            w.links.push_back(t);
            todo.push_back(&t->right);
            todo.push_back(&t->left);
            continue;
        }
        if (!islit(t)) {
            ok = false;
            continue;
        }
        const char *atom = (t->label[0] == '!' ? t->right : t)->label;
        if (w.m.find(atom)) {
            ok = false;
            continue;
        }
        w.m.add(atom, '^');
        w.lits.push_back(t);
    }
    if (!ok)
        return false;
    size_t k = w.lits.size();
    passcount.taken += static_cast<long>(k);
    passcount.replaced += static_cast<long>(k);
    tree *r = w.lits[k - 1];
    for (size_t i = k - 1; i-- > 0;) {
        tree *link = w.links[i];
        link->left = r;
        link->right = w.lits[i];
        r = link;
    }
    f = r;
    return true;
}

static tree *nnfred(tree *f, bool tidy);

tree *TLFnnfred(tree *f) { return nnfred(f, false); }

// `tidy`: the caller simplifies the result, so a chain of literals may
// come out simplified already.
static tree *nnfred(tree *f, bool tidy)
{
    if (!f)
        return f;
    char op = f->label[0];
    if (op == '!') {
        if (isop(f->right, '!'))
            passcount.irregular = true;
        f->right = nnfred(f->right, tidy);
        return f;
    }
    if (op != '&' && op != '|')
        return f;
    if (chaindepth == chainlevels.size())
        chainlevels.push_back(std::make_unique<chainwork>());
    chainwork &w = *chainlevels[chaindepth++];
    if (tidy && literalchain(f, op, w)) {
        chaindepth--;
        return f;
    }
    w.m.clear();
    w.lits.clear();
    w.rest.clear();
    walkchain(f, op, w.m, w.lits, w.rest);
    if (!w.lits.empty())
        substitute(f, w.m);
    for (tree **hole : w.rest)
        *hole = nnfred(*hole, tidy);
    const char label[2] = {op, '\0'};
    for (size_t i = w.lits.size(); i-- > 0;)
        f = treecompose(label, f, w.lits[i]);
    chaindepth--;
    return f;
}

// treedopost(f, TLFnnfsimp) on an explicit stack.
struct simppending {
    tree **hole;
    bool opened;  // its operands are done once it is on top again
};
static std::vector<simppending> simpholes;

static tree *simpall(tree *f)
{
    std::vector<simppending> &todo = simpholes;
    size_t base = todo.size();
    todo.push_back({&f, false});
    while (todo.size() > base) {
        simppending &p = todo.back();
        tree *t = *p.hole;
        if (!t) {
            todo.pop_back();
        } else if (!p.opened) {
            p.opened = true;
            todo.push_back({&t->right, false});
            todo.push_back({&t->left, false});
        } else {
            *p.hole = TLFnnfsimp(t);
            todo.pop_back();
        }
    }
    return f;
}

// Two passes of substitution and simplification.  `settled` tells whether
// the result is a fixed point, that is, reducing it again gives it back.  A
// pass "only moves literals" when every atom it replaced was a chain literal
// taken out (so no other occurrence of that atom was anywhere in the chain)
// and nothing irregular was met: then each chain comes out as its other
// operands, in their order, with its literals and-ed (or-ed) on in the
// reverse of their order, and the next such pass turns the order back.  The
// literals and other operands are the same from pass to pass, so when the
// second pass only moved literals, so do the third and the fourth, and the
// fourth gives back the second's result.
static tree *reduceprop(tree *f, bool &settled)
{
    f = simpall(nnfred(f, true));
    passcount = {};
    f = simpall(nnfred(f, true));
    settled = passcount.replaced == passcount.taken && !passcount.irregular;
    return f;
}

struct redpending {
    tree *node;
    int done;  // operands looked at: 0, 1 (left) or 2
    bool lprop;
};
static std::vector<redpending> redstack;

// Reduces the maximal propositional parts strictly inside t (the operands,
// at any depth, of nodes that are not propositional) and tells whether t
// itself is propositional; `settled` is cleared when a reduction's result
// is not a fixed point.
static bool reduceinside(tree *t, bool &settled)
{
    // Post-order: a node is propositional when it is an atom, or "!", "&",
    // "|" over propositional operands (a missing operand counts); below a
    // node that is not, each propositional operand is reduced as a whole.
    if (!t || isatom(t))
        return true;
    std::vector<redpending> &todo = redstack;
    size_t base = todo.size();
    todo.push_back({t, 0, true});
    bool prop = true;  // of the subtree finished last
    while (todo.size() > base) {
        redpending &p = todo.back();
        tree *n = p.node;
        if (p.done < 2) {
            if (p.done == 1)
                p.lprop = prop;
            tree *next = p.done == 0 ? n->left : n->right;
            p.done++;
            if (!next || isatom(next))
                prop = true;
            else
                todo.push_back({next, 0, true});  // p is not used after this
            continue;
        }
        bool rprop = prop;
        bool lprop = p.lprop;
        todo.pop_back();
        char c = n->label[0];
        prop = (c == '!' || c == '&' || c == '|') && lprop && rprop;
        if (!prop) {
            bool s = true;
            if (lprop && n->left && !isatom(n->left))
                n->left = reduceprop(n->left, s), settled = settled && s;
            if (rprop && n->right && !isatom(n->right))
                n->right = reduceprop(n->right, s), settled = settled && s;
        }
    }
    return prop;
}

tree *TLFred(tree *f) { return TLFredknown(f, nullptr, nullptr, nullptr); }

// An operand known to be a fixed point is neither walked nor reduced again,
// unless the node itself is propositional (then the whole is reduced, and a
// literal of one operand may simplify the other).
tree *TLFredknown(tree *f, const TLFreduced *left, const TLFreduced *right, TLFreduced *out)
{
    TLFreduced info = {true, true};
    if (f && !isatom(f)) {
        bool lprop = left ? left->prop : reduceinside(f->left, info.settled);
        bool rprop = right ? right->prop : reduceinside(f->right, info.settled);
        char c = f->label[0];
        info.prop = (c == '!' || c == '&' || c == '|') && lprop && rprop;
        bool s = true;
        if (info.prop) {
            f = reduceprop(f, info.settled);
            // Simplification leaves no constant below "!", "&" and "|": the
            // result is propositional unless it is a constant as a whole.
            info.prop = !f || isatom(f) || isop(f, '!') || isop(f, '&') || isop(f, '|');
        } else {
            if (left && !left->settled)
                info.settled = false;
            if (right && !right->settled)
                info.settled = false;
            if (lprop && f->left && !isatom(f->left) && !(left && left->settled))
                f->left = reduceprop(f->left, s), info.settled = info.settled && s;
            if (rprop && f->right && !isatom(f->right) && !(right && right->settled))
                f->right = reduceprop(f->right, s), info.settled = info.settled && s;
        }
    }
    if (out)
        *out = info;
    return f;
}

/* ---------------------------------------------------------------------
   Classification
   --------------------------------------------------------------------- */

static const char TYPEOPS[] = "AEFGRUX";  // bit k of the mask is TYPEOPS[k]

unsigned char TLFnnftype(const tree *f)
{
    // depth[k]: number of TYPEOPS[k] nodes above the node looked at; an
    // entry with k >= 0 leaves the subtree of such a node.
    struct pending {
        const tree *node;
        int k;
    };
    int depth[7] = {0, 0, 0, 0, 0, 0, 0};
    unsigned mask = 0;
    std::vector<pending> todo{{f, -1}};
    while (!todo.empty()) {
        pending e = todo.back();
        todo.pop_back();
        if (e.k >= 0) {
            depth[e.k]--;
            continue;
        }
        const tree *t = e.node;
        if (!t)
            continue;
        char c = t->label[0];
        if (const char *p = c ? std::strchr(TYPEOPS, c) : nullptr) {
            int k = static_cast<int>(p - TYPEOPS);
            if (depth[k])
                mask |= 0x80;
            mask |= 1u << k;
            depth[k]++;
            todo.push_back({t, k});
        }
        todo.push_back({t->right, -1});
        todo.push_back({t->left, -1});
    }
    return static_cast<unsigned char>(mask);
}

static bool istemporal(const tree *t)
{
    return t && t->label[0] && std::strchr("FGRUX", t->label[0]);
}

int TLFisCTLx(const tree *f)
{
    std::vector<const tree *> todo{f};
    while (!todo.empty()) {
        const tree *t = todo.back();
        todo.pop_back();
        if (!t)
            continue;
        if (istemporal(t))
            return 0;  // a temporal operator outside a quantifier
        char c = t->label[0];
        if (c == 'A' || c == 'E') {
            const tree *u = t->right;
            // A F G q and A G F q count as one operator
            if (u && ((c = u->label[0]) == 'F' || c == 'G') && u->right &&
                u->right->label[0] == (c == 'F' ? 'G' : 'F'))
                u = u->right;
            if (!istemporal(u))
                return 0;
            t = u;  // its operands are looked at
        }
        todo.push_back(t->right);
        todo.push_back(t->left);
    }
    return 1;
}

// Formula toolkit, first part: negation by operator duality, negation normal
// form, the one-node simplifier with constant folding, the reduction of
// propositional parts by literal substitution, and the two read-only
// classifications of temporal properties.
//
// The rewriting passes, the Boolean encoding, the symbolic checker and the
// bounded encodings all call these on properties and program conditions, so
// every walk here is linear: right operands (long "&", "|" and ";" chains)
// are followed in a loop, only left operands are recursed into, and the
// reduction substitutes all literals of a chain in one pass.
#include "program/tlf.h"

#include "driver/main.h"
#include "driver/util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

const char DUALOPRS[] = "EAXXFGUR&|>{<}=B^_";

static bool isdig(char c) { return c >= '0' && c <= '9'; }
static bool isatom(const tree *t) { return t && isdig(t->label[0]); }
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

tree *TLFnegate(tree *f)
{
    tree **hole = &f;
    while (tree *t = *hole) {
        if (isatom(t)) {
            *hole = treecompose("!", nullptr, t);
            break;
        }
        char c = t->label[0];
        if (c == '!') {
            *hole = t->right;
            std::free(t);
            break;
        }
        if (int p = TLFdualopr(c)) {
            int d = (p - 1) ^ 1;
            setop(t, DUALOPRS[d]);
            if (d > 9)
                break;  // relations and constants: the operands stay
            t->left = TLFnegate(t->left);
            hole = &t->right;
        } else if (c == 'I') {
            setop(t, '&');  // !(a I b) = a & !b
            hole = &t->right;
        } else if (c == '~') {
            hole = &t->right;  // !(a ~ b) = a ~ !b
        } else {
            std::printf("%s\n", t->label);
            fatal("undefined operator 0");
        }
    }
    return f;
}

tree *TLFnnf(tree *f)
{
    tree **hole = &f;
    while (tree *t = *hole) {
        if (isatom(t))
            break;
        char c = t->label[0];
        int p = TLFdualopr(c);
        if (c == '#' || c == ':' || c == ';' || (p >= 1 && p <= 10)) {
            t->left = TLFnnf(t->left);
            hole = &t->right;
        } else if (p > 10) {
            break;  // relations and constants are not looked into
        } else if (c == 'I') {
            // a I b = !a | b; the next round treats the node as "|"
            setop(t, '|');
            t->left = TLFnegate(t->left);
        } else if (c == '~') {
            // a ~ b = (!a | b) & (a | !b); the copies go left
            tree *a = t->left;
            tree *b = t->right;
            setop(t, '&');
            tree *na = TLFnnf(treecompose("!", nullptr, treecopy(a)));
            tree *cb = TLFnnf(treecopy(b));
            t->left = treecompose("|", na, cb);
            t->right = treecompose("|", a, treecompose("!", nullptr, b));
            hole = &t->right;
        } else if (c == '!') {
            if (isatom(t->right))
                break;
            *hole = TLFnegate(t->right);
            std::free(t);
        } else {
            if (qeblog)
                std::fprintf(qeblog, "undefined operator 1: %s\n", t->label);
            break;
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

// The node is dropped; `keep`, one of its children, takes its place.
static tree *keepchild(tree *node, tree *keep)
{
    if (node->left == keep)
        node->left = nullptr;
    else
        node->right = nullptr;
    treefree(node);
    return keep;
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
            return keepchild(n, l);
    }
    if (isop(r, zero))
        return keepchild(n, r);
    if (isop(r, unit))
        return keepchild(n, l);
    if (isop(l, zero))
        return keepchild(n, l);
    if (isop(l, unit))
        return keepchild(n, r);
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
            return keepchild(n, c);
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
    if (!isdig(*s))
        return false;
    int64_t x = 0;
    for (; *s; s++) {
        if (!isdig(*s))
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
    for (; f; f = f->right) {
        if (isatom(f))
            return 1;
        char c = f->label[0];
        if (c != '!' && c != '&' && c != '|')
            return 0;
        if (!TLFisprop(f->left))
            return 0;
    }
    return 1;
}

static const tree *firstlit(const tree *f, char op)
{
    for (; f; f = f->right) {
        if (islit(f))
            return f;
        if (f->label[0] != op)
            return nullptr;
        if (const tree *l = firstlit(f->left, op))
            return l;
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
static void substitute(tree *f, const assignment &m)
{
    for (; f; f = f->right) {
        if (isatom(f)) {
            if (const char *v = m.find(f->label))
                setop(f, *v);
            return;
        }
        char c = f->label[0];
        if (c == '!')
            continue;
        if (c != '&' && c != '|' && c != ';')
            return;
        substitute(f->left, m);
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

// The literals of the chain of op nodes at the top of f, in pre-order, the
// first for each atom, copied into lits; each atom is assigned the constant
// that makes its literal true (op "&") or false (op "|").
static void chainliterals(const tree *f, char op, assignment &m, std::vector<tree *> &lits)
{
    for (; f; f = f->right) {
        if (islit(f)) {
            bool neg = f->label[0] == '!';
            const tree *atom = neg ? f->right : f;
            if (m.find(atom->label))
                return;
            tree *copy = treecopy(f);
            lits.push_back(copy);
            // "&": the literal is made true, "|": false
            bool atomfalse = neg != (op == '|');
            m.add((neg ? copy->right : copy)->label, atomfalse ? '_' : '^');
            return;
        }
        if (f->label[0] != op)
            return;
        chainliterals(f->left, op, m, lits);
    }
}

// Reduces the operands of the chain of op nodes at f that are not op nodes
// themselves.
static void reducechain(tree *f, char op)
{
    for (;;) {
        if (f->left) {
            if (f->left->label[0] == op)
                reducechain(f->left, op);
            else
                f->left = TLFnnfred(f->left);
        }
        tree *r = f->right;
        if (!r)
            return;
        if (r->label[0] != op) {
            f->right = TLFnnfred(r);
            return;
        }
        f = r;
    }
}

// Substituting one literal at a time and searching the chain again gives the
// same result as substituting all of the chain's literals at once: a
// substitution only turns atoms into constants, so it leaves the chain and
// the other atoms' literals where they were.
tree *TLFnnfred(tree *f)
{
    if (!f)
        return f;
    char op = f->label[0];
    if (op == '!') {
        f->right = TLFnnfred(f->right);
        return f;
    }
    if (op != '&' && op != '|')
        return f;
    assignment m;
    std::vector<tree *> lits;
    chainliterals(f, op, m, lits);
    if (!lits.empty())
        substitute(f, m);
    reducechain(f, op);
    const char label[2] = {op, '\0'};
    for (size_t i = lits.size(); i-- > 0;)
        f = treecompose(label, f, lits[i]);
    return f;
}

static tree *reduceprop(tree *f)
{
    f = TLFnnfred(f);
    f = treedopost(f, TLFnnfsimp);
    f = TLFnnfred(f);
    return treedopost(f, TLFnnfsimp);
}

// Whether the tree at f is propositional; the maximal propositional subtrees
// below nodes that are not are reduced on the way.  The right spine is kept
// on one shared stack: entries are (node, whether its left operand is
// propositional), pushed before the left operands are visited.
static std::vector<std::pair<tree *, bool>> propstack;

static bool propwalk(tree *f)
{
    size_t base = propstack.size();
    tree *t = f;
    for (; t && !isatom(t); t = t->right)
        propstack.emplace_back(t, true);
    for (size_t i = base; i < propstack.size(); i++)
        if (tree *l = propstack[i].first->left)
            propstack[i].second = propwalk(l);
    bool below = true;  // NULL or an atom ends the spine
    for (size_t i = propstack.size(); i-- > base;) {
        tree *n = propstack[i].first;
        bool lprop = propstack[i].second;
        char c = n->label[0];
        bool p = (c == '!' || c == '&' || c == '|') && lprop && below;
        if (!p) {
            if (lprop && n->left && !isatom(n->left))
                n->left = reduceprop(n->left);
            if (below && n->right && !isatom(n->right))
                n->right = reduceprop(n->right);
        }
        below = p;
    }
    propstack.resize(base);
    return below;
}

tree *TLFred(tree *f)
{
    if (!f || isatom(f))
        return f;
    return propwalk(f) ? reduceprop(f) : f;
}

/* ---------------------------------------------------------------------
   Classification
   --------------------------------------------------------------------- */

static const char TYPEOPS[] = "AEFGRUX";  // bit k of the mask is TYPEOPS[k]

// depth[k]: number of TYPEOPS[k] nodes above f.
static void typewalk(const tree *f, int depth[7], unsigned &mask)
{
    int added[7] = {0, 0, 0, 0, 0, 0, 0};
    for (; f; f = f->right) {
        char c = f->label[0];
        const char *p = c ? std::strchr(TYPEOPS, c) : nullptr;
        if (p) {
            int k = static_cast<int>(p - TYPEOPS);
            if (depth[k])
                mask |= 0x80;
            mask |= 1u << k;
            depth[k]++;
            added[k]++;
        }
        typewalk(f->left, depth, mask);
    }
    for (int k = 0; k < 7; k++)
        depth[k] -= added[k];
}

unsigned char TLFnnftype(const tree *f)
{
    int depth[7] = {0, 0, 0, 0, 0, 0, 0};
    unsigned mask = 0;
    typewalk(f, depth, mask);
    return static_cast<unsigned char>(mask);
}

static bool istemporal(const tree *t)
{
    return t && t->label[0] && std::strchr("FGRUX", t->label[0]);
}

int TLFisCTLx(const tree *f)
{
    while (f) {
        char c = f->label[0];
        if (istemporal(f))
            return 0;
        if (c == 'A' || c == 'E') {
            const tree *t = f->right;
            // A F G q and A G F q count as one operator
            if (t && ((c = t->label[0]) == 'F' || c == 'G') && t->right &&
                t->right->label[0] == (c == 'F' ? 'G' : 'F'))
                t = t->right;
            if (!istemporal(t))
                return 0;
            f = t;
        }
        if (!TLFisCTLx(f->left))
            return 0;
        f = f->right;
    }
    return 1;
}

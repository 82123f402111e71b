// Definition atoms in the bounded encodings: the table of the Boolean
// program's definitions, the instances of a definition at a frame with
// their auxiliary variables, and the defining clauses of an instance (a
// Tseitin encoding of its formula).  See bdef.h for the numbering on the
// SAT and the QBF side.  Called by the SAT encodings (bp2s*.cpp) and the
// QBF encodings (bp2q*.cpp); run control sets the definitions.
#include "bounded/bdef.h"

#include "base/util.h"
#include "bounded/bp2q.h"
#include "bounded/bp2q_util.h"
#include "bounded/bp2s_util.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

using namespace bp2sutil;

namespace {

// The definitions: the formula of atom 2n + k at k - 1, and whether it reads
// a next-state atom, itself or through the definitions it names (when it
// does not, its frame is its current state alone).
struct deftable {
    int n = 0;
    std::vector<const tree *> formula;
    std::vector<char> readsnext;
};

deftable D;

// One definition at one frame.  next is -1 for a definition that reads no
// next-state atom.
using key = std::tuple<int, long long, long long>;

struct instance {
    int def;
    long long cur, next;
};

// Placeholders: on the SAT side a leaf labelled PHSAT + id (far above every
// variable), on the QBF side the variable PHQBF + id (above every state
// variable, which stay below 2^30).
constexpr long long PHSAT = 1LL << 40;
constexpr int PHQBF = 1 << 30;

// SAT: the placeholders of the clause set being built, by id, and their
// ids by instance.  QBF: the auxiliary variables given to the formula being
// built (instances and gates).
struct registry {
    std::vector<instance> items;
    std::map<key, int> open;
    int ids = 0;
};

registry R;

key keyof(int def, long long cur, long long next)
{
    return {def, cur, D.readsnext[static_cast<size_t>(def - 1)] ? next : -1};
}

// The definition number of atom v (1..), or 0 when v is a state atom.
int defof(long long v)
{
    if (v <= 2LL * D.n)
        return 0;
    long long k = v - 2LL * D.n;
    if (k > static_cast<long long>(D.formula.size()))
        fatal("bounded definitions");
    return static_cast<int>(k);
}

long long leadnum(const char *s)
{
    long long v = 0;
    for (; isdigitc(*s); s++) {
        v = v * 10 + (*s - '0');
        if (v > (1LL << 60))
            fatal("bounded definitions");
    }
    return v;
}

/* ---------------------------------------------------------------------
   Defining clauses
   --------------------------------------------------------------------- */

// Literals are variable numbers with a sign; TRUEL stands for true, -TRUEL
// for false.
constexpr long long TRUEL = LLONG_MAX;

// The gates of one scope (the clauses of a TRANS block, of a property part,
// of one QBF frame): AND and XOR gates over literals, each made once (a
// gate met again, in the same definition or in another one, is the same
// variable), with its clauses.  fresh() gives a new gate variable,
// emit(clause) takes one clause.
struct gates {
    std::function<long long()> fresh;
    std::function<void(const std::vector<long long> &)> emit;
    std::map<std::vector<long long>, long long> ands;
    std::map<std::pair<long long, long long>, long long> xors;

    static long long mag(long long l) { return l < 0 ? -l : l; }

    // The literal of the AND of ls; y, when not 0, is the literal to give it
    // (the gate of a definition's root).
    long long conj(std::vector<long long> ls, long long y)
    {
        std::vector<long long> k;
        for (long long l : ls) {
            if (l == -TRUEL)
                return -TRUEL;
            if (l != TRUEL)
                k.push_back(l);
        }
        std::sort(k.begin(), k.end(), [](long long a, long long b) {
            return mag(a) != mag(b) ? mag(a) < mag(b) : a < b;
        });
        k.erase(std::unique(k.begin(), k.end()), k.end());
        for (size_t i = 1; i < k.size(); i++)
            if (k[i] == -k[i - 1])
                return -TRUEL;
        if (k.empty())
            return TRUEL;
        if (k.size() == 1)
            return k[0];
        auto it = ands.find(k);
        if (it != ands.end())
            return it->second;
        if (y == 0)
            y = fresh();
        std::vector<long long> all{y};
        for (long long l : k) {
            emit({-y, l});
            all.push_back(-l);
        }
        emit(all);
        ands.emplace(k, y);
        return y;
    }

    long long disj(std::vector<long long> ls, long long y)
    {
        for (long long &l : ls)
            l = -l;
        return -conj(ls, -y);
    }

    // The literal of a XOR b.
    long long exor(long long a, long long b, long long y)
    {
        if (mag(a) == TRUEL)
            return a > 0 ? -b : b;
        if (mag(b) == TRUEL)
            return b > 0 ? -a : a;
        if (a == b)
            return -TRUEL;
        if (a == -b)
            return TRUEL;
        // a XOR b = |a| XOR |b|, negated when one of them is negative.
        bool odd = (a < 0) != (b < 0);
        std::pair<long long, long long> k{std::min(mag(a), mag(b)), std::max(mag(a), mag(b))};
        auto it = xors.find(k);
        long long w;
        if (it != xors.end()) {
            w = it->second;
        } else {
            w = y == 0 ? fresh() : odd ? -y : y;
            emit({-w, k.first, k.second});
            emit({-w, -k.first, -k.second});
            emit({w, -k.first, k.second});
            emit({w, k.first, -k.second});
            xors.emplace(k, w);
        }
        return odd ? -w : w;
    }
};

// The clauses x <-> formula of definition `def` at (cur, next), through the
// gates of the scope; sub(def', cur, next) gives the variable of a
// definition the formula names.
template <class Sub>
struct tseitin {
    long long cur, next;
    gates &G;
    Sub &sub;
    int def;

    long long atom(long long v)
    {
        if (v >= 1 && v <= D.n)
            return cur + v;
        if (v > D.n && v <= 2LL * D.n)
            return next + v - D.n;
        int j = defof(v);
        // A definition names only earlier ones.
        if (j <= 0 || j >= def)
            fatal("bounded definitions");
        return sub(j, cur, next);
    }

    // The literal of t; y, when not 0, the literal to give a gate made for it.
    long long lit(const tree *t, long long y)
    {
        if (!t)
            fatal("bounded definitions");
        if (isop(t, '^'))
            return TRUEL;
        if (isop(t, '_'))
            return -TRUEL;
        if (isdigitc(t->label[0]))
            return atom(leadnum(t->label));
        if (isop(t, '!'))
            return -lit(t->right, y ? -y : 0);
        bool conj = isop(t, '&');
        if (!conj && !isop(t, '|'))
            fatal("bounded definitions");
        char op = conj ? '&' : '|', dual = conj ? '|' : '&';
        std::vector<const tree *> ops;
        chainoperands(t, op, ops);
        // (a | b) & (!a | !b) is a XOR b; (a & b) | (!a & !b) its negation.
        if (ops.size() == 2 && isop(ops[0], dual) && isop(ops[1], dual)) {
            std::vector<const tree *> l, r;
            chainoperands(ops[0], dual, l);
            chainoperands(ops[1], dual, r);
            if (l.size() == 2 && r.size() == 2) {
                long long a = lit(l[0], 0), b = lit(l[1], 0), c = lit(r[0], 0), d = lit(r[1], 0);
                if ((c == -a && d == -b) || (c == -b && d == -a))
                    return conj ? G.exor(a, b, y) : -G.exor(a, b, y ? -y : 0);
                long long p = conj ? G.disj({a, b}, 0) : G.conj({a, b}, 0);
                long long q = conj ? G.disj({c, d}, 0) : G.conj({c, d}, 0);
                return conj ? G.conj({p, q}, y) : G.disj({p, q}, y);
            }
        }
        std::vector<long long> ls;
        for (const tree *o : ops)
            ls.push_back(lit(o, 0));
        return conj ? G.conj(ls, y) : G.disj(ls, y);
    }

    void define(long long x, const tree *formula)
    {
        long long l = lit(formula, x);
        if (l == x)
            return;
        if (l == TRUEL)
            G.emit({x});
        else if (l == -TRUEL)
            G.emit({-x});
        else {
            G.emit({-x, l});
            G.emit({x, -l});
        }
    }
};

template <class Sub>
void defclauses(int def, long long cur, long long next, long long x, gates &G, Sub &sub)
{
    tseitin<Sub> t{cur, next, G, sub, def};
    t.define(x, D.formula[static_cast<size_t>(def - 1)]);
}

/* ---------------------------------------------------------------------
   SAT side: numbered instances and their clauses
   --------------------------------------------------------------------- */

int satvar(long long v)
{
    if (v <= 0 || v > INT_MAX)
        fatal("bp2s variable");
    return static_cast<int>(v);
}

// Numbers instances above top: `var` maps each instance key to its
// variable; `todo` holds the instances whose clauses are not written yet.
struct satnumbering {
    long long top;
    intbuf &out;
    std::map<key, long long> var;
    std::vector<std::pair<key, long long>> todo;

    long long get(int def, long long cur, long long next)
    {
        key kk = keyof(def, cur, next);
        auto it = var.find(kk);
        if (it != var.end())
            return it->second;
        long long v = satvar(++top);
        var.emplace(kk, v);
        todo.push_back({kk, v});
        return v;
    }

    // Writes the clauses of every instance numbered so far and of those they
    // name.
    void define()
    {
        gates G;
        G.fresh = [&]() { return static_cast<long long>(satvar(++top)); };
        G.emit = [&](const std::vector<long long> &c) {
            for (long long l : c)
                out.push(l < 0 ? -satvar(-l) : satvar(l));
            out.push(0);
        };
        auto sub = [&](int def, long long cur, long long next) { return get(def, cur, next); };
        for (size_t i = 0; i < todo.size(); i++) {
            auto [kk, v] = todo[i];
            auto [def, cur, next] = kk;
            // A definition that reads no next-state atom has none to map.
            defclauses(def, cur, next < 0 ? cur + D.n : next, v, G, sub);
        }
        todo.clear();
    }
};

// The id of the placeholder of a definition at a frame.
int placeholder(int def, long long cur, long long next)
{
    key kk = keyof(def, cur, next);
    auto it = R.open.find(kk);
    if (it != R.open.end())
        return it->second;
    int id = static_cast<int>(R.items.size());
    R.items.push_back({def, cur, next});
    R.open.emplace(kk, id);
    return id;
}

// A copy of f in which every number v becomes map(v) or, for a definition
// atom, the placeholder of the definition at (cur, next).
template <class Map>
tree *copywith(const tree *f, long long cur, long long next, Map map)
{
    tree *t = treecopy(f);
    treeeach(t, [&](tree *u) {
        if (!isdigitc(u->label[0]))
            return true;
        long long v = leadnum(u->label);
        if (int def = defof(v)) {
            std::snprintf(u->label, sizeof u->label, "%lld", PHSAT + placeholder(def, cur, next));
            return false;
        }
        std::snprintf(u->label, sizeof u->label, "%lld", map(v));
        return true;
    });
    return t;
}

/* ---------------------------------------------------------------------
   QBF side
   --------------------------------------------------------------------- */

// A new auxiliary variable of the formula being built (its placeholder is
// PHQBF + id).
int qbfid()
{
    if (R.ids >= INT_MAX - PHQBF - 1)
        fatal("bp2q variable");
    return R.ids++;
}

}  // namespace

void BDEFset(const tree *defs, int n)
{
    D = deftable{};
    R = registry{};
    D.n = n;
    const tree *t = defs;
    for (; t && isop(t, ';'); t = t->right)
        D.formula.push_back(t->left);
    if (t)
        D.formula.push_back(t);
    // Whether each definition reads a next-state atom, in order (a
    // definition names only earlier ones).
    for (size_t k = 0; k < D.formula.size(); k++) {
        bool next = false;
        treeeach(const_cast<tree *>(D.formula[k]), [&](tree *u) {
            if (isdigitc(u->label[0])) {
                long long v = leadnum(u->label);
                if (v > n && v <= 2LL * n)
                    next = true;
                else if (v > 2LL * n && v - 2LL * n <= static_cast<long long>(k))
                    next = next || D.readsnext[static_cast<size_t>(v - 2LL * n - 1)];
            }
            return !next;
        });
        D.readsnext.push_back(next);
    }
}

bool BDEFany() { return !D.formula.empty(); }

const tree *BDEFformula(long long v, bool *readsnext)
{
    long long k = v - 2LL * D.n;
    if (v <= 2LL * D.n || k > static_cast<long long>(D.formula.size()))
        return nullptr;
    if (readsnext)
        *readsnext = D.readsnext[static_cast<size_t>(k - 1)];
    return D.formula[static_cast<size_t>(k - 1)];
}

void BDEFreset()
{
    R.items.clear();
    R.open.clear();
    R.ids = 0;
}

/* ---------------------------------------------------------------------
   SAT side
   --------------------------------------------------------------------- */

tree *BDEFshift(const tree *f, long long add)
{
    return copywith(f, add, add + D.n, [&](long long v) { return v + add; });
}

tree *BDEFtrans(const tree *TRANS, int a, int b, int n)
{
    long long cur = static_cast<long long>(a) * n, next = static_cast<long long>(b) * n;
    return copywith(TRANS, cur, next, [&](long long v) { return v <= n ? v + cur : v - n + next; });
}

bool BDEFisplaceholder(const tree *t)
{
    return t && isdigitc(t->label[0]) && leadnum(t->label) >= PHSAT;
}

int BDEFblock(tree *formula, long long cur, long long next, int top, intbuf &out)
{
    satnumbering s{top, out, {}, {}};
    treeeach(formula, [&](tree *u) {
        if (!isdigitc(u->label[0]))
            return true;
        if (int def = defof(leadnum(u->label)))
            std::snprintf(u->label, sizeof u->label, "%lld", s.get(def, cur, next));
        return false;
    });
    s.define();
    return satvar(s.top);
}

int BDEFresolve(tree *g, int top, intbuf &out)
{
    satnumbering s{top, out, {}, {}};
    treeeach(g, [&](tree *u) {
        if (!BDEFisplaceholder(u))
            return true;
        long long id = leadnum(u->label) - PHSAT;
        if (id < 0 || id >= static_cast<long long>(R.items.size()))
            fatal("bounded definitions");
        const instance &i = R.items[static_cast<size_t>(id)];
        std::snprintf(u->label, sizeof u->label, "%lld", s.get(i.def, i.cur, i.next));
        return false;
    });
    s.define();
    BDEFreset();
    return satvar(s.top);
}

/* ---------------------------------------------------------------------
   QBF side
   --------------------------------------------------------------------- */

qmdata *BDEFmd(const tree *f, int cur, int next, int n)
{
    qmdata *x = tree2md(f);
    // The instances of this frame, by key, in the order met.
    std::map<key, int> here;
    std::vector<int> vars;
    std::vector<std::pair<int, key>> todo;
    auto instance = [&](int def, long long c, long long nx) -> long long {
        key kk = keyof(def, c, nx);
        auto it = here.find(kk);
        if (it != here.end())
            return static_cast<long long>(PHQBF) + it->second;
        int id = qbfid();
        here.emplace(kk, id);
        vars.push_back(id);
        todo.push_back({id, kk});
        return static_cast<long long>(PHQBF) + id;
    };
    qmdeach(x, [&](qmdata *y) {
        if (!y->items)
            return;
        for (int *p = y->items + 1; *p; p++) {
            long long a = *p < 0 ? -static_cast<long long>(*p) : *p;
            long long v;
            if (a <= n)
                v = a + cur;
            else if (a <= 2LL * n)
                v = a - n + next;
            else
                v = instance(defof(a), cur, next);
            if (v <= 0 || v > INT_MAX)
                fatal("bp2q variable");
            *p = *p < 0 ? -static_cast<int>(v) : static_cast<int>(v);
        }
    });
    if (vars.empty())
        return x;
    // E aux (D & x): the defining clauses of the instances and of the
    // definitions they name, each gate one more auxiliary variable.
    std::vector<qmdata *> clauses;
    gates G;
    G.fresh = [&]() {
        int id = qbfid();
        vars.push_back(id);
        return static_cast<long long>(PHQBF) + id;
    };
    G.emit = [&](const std::vector<long long> &c) {
        std::vector<int> lits;
        for (long long l : c)
            lits.push_back(static_cast<int>(l));
        clauses.push_back(qmdnew(QMDor, lits.data(), static_cast<int>(lits.size())));
    };
    for (size_t t = 0; t < todo.size(); t++) {
        auto [id, kk] = todo[t];
        auto [def, c, nx] = kk;
        defclauses(def, c, nx < 0 ? c + D.n : nx, static_cast<long long>(PHQBF) + id, G, instance);
    }
    std::sort(vars.begin(), vars.end());
    for (int &v : vars)
        v += PHQBF;
    qmdata *block = qmdnew(QMDexists, vars.data(), static_cast<int>(vars.size()));
    block->child = mdcompose(QMDand, bp2qutil::joinall(QMDand, clauses), x);
    return block;
}

void BDEFfinish(qmdata *f, qinfo *qi)
{
    int count = R.ids;
    if (count > 0) {
        if (static_cast<long long>(qi->nvars) + count > INT_MAX / 2)
            fatal("bp2q variable");
        int base = qi->nvars + 1;
        qmdeach(f, [&](qmdata *y) {
            if (!y->items)
                return;
            for (int *p = y->items + 1; *p; p++) {
                int a = *p < 0 ? -*p : *p;
                if (a >= PHQBF)
                    *p = (*p < 0 ? -1 : 1) * (base + (a - PHQBF));
            }
        });
        qi->nvars += count;
    }
    R.ids = 0;
}

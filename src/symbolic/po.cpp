// Partial-order reduction: the tables of atomic, visible, dependent and
// enabling transitions (invPOinit), the ample sets computed for whole sets
// of states, and the two reduced invariance searches. See po.h.
//
// Run control builds the tables once after loading; the invariance check
// (DMCmixag) runs TBDpo or TBDrsetckerrorpo by the thousands digit of the
// algorithm code. Name lists and equation texts are std::string and
// vectors, so no name or text length is limited here.
#include "symbolic/po.h"

#include "base/report.h"
#include "base/util.h"
#include "program/f2p.h"
#include "program/f2p1.h"
#include "program/p2bp.h"
#include "program/tlf.h"
#include "symbolic/bp2t.h"
#include "symbolic/cex.h"
#include "symbolic/dmc.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

#include <algorithm>
#include <set>
#include <utility>
#include <cstdlib>
#include <cstring>

static constexpr tbd T = TBDtau;
static constexpr tbd F = TBDomg;

int POcount = 0;
char *atomicTrs = nullptr;
char *POvisibleTrs = nullptr;
char **POdependent = nullptr;
char **POenable = nullptr;

static ggbdata *model;          // the loaded model (its integer program)
static std::vector<tree *> pceq; // per transition: a copy of its guard's pc equation, or NULL
static std::vector<tbd> pcset;   // per transition: getPCTBD's set once made, TBDnone before
static std::vector<int> group;   // per transition: the first transition of its process at its counter value, -1: none
static std::vector<char> safe;   // per transition: its group may be fired alone (see ampleset)

/* ---------------------------------------------------------------------
   Names and equations of the transitions as loaded
   --------------------------------------------------------------------- */

int strIsPC(const char *name)
{
    size_t n = std::strlen(name);
    return std::strcmp(name, "pc") == 0 || (n > 3 && std::strcmp(name + n - 3, ".pc") == 0);
}

// The last "=" of t reached from the root without entering an equation
// whose left operand is a program counter, or NULL.
static const tree *pcequation(const tree *t)
{
    const tree *found = nullptr;
    std::vector<const tree *> todo;
    if (t)
        todo.push_back(t);
    while (!todo.empty()) {
        const tree *n = todo.back();
        todo.pop_back();
        if (islabel(n, "=")) {
            if (n->left && strIsPC(n->left->label))
                found = n;
            continue;
        }
        if (n->right)
            todo.push_back(n->right);
        if (n->left)
            todo.push_back(n->left);
    }
    return found;
}

std::string getPCWrite(const tree *t)
{
    const tree *e = pcequation(t);
    if (!e)
        return "";
    return std::string(e->left->label) + "=" + (e->right ? e->right->label : "");
}

// Pre-order, left to right: every node of t.
template <typename F>
static void eachnode(const tree *t, F f)
{
    std::vector<const tree *> todo;
    if (t)
        todo.push_back(t);
    while (!todo.empty()) {
        const tree *n = todo.back();
        todo.pop_back();
        f(n);
        if (n->right)
            todo.push_back(n->right);
        if (n->left)
            todo.push_back(n->left);
    }
}

std::string getPC(const tree *transition)
{
    std::string pc;
    eachnode(transition, [&pc](const tree *n) {
        if (!n->left && !n->right && strIsPC(n->label))
            pc = n->label;
    });
    return pc;
}

int POatomic(const tree *guard)
{
    int atomic = 0;
    std::vector<const tree *> todo;
    if (guard)
        todo.push_back(guard);
    while (!todo.empty() && !atomic) {
        const tree *n = todo.back();
        todo.pop_back();
        if (islabel(n, "=")) {
            atomic = islabel(n->left, "krmtoken") && islabel(n->right, "0");
            continue;
        }
        if (n->right)
            todo.push_back(n->right);
        if (n->left)
            todo.push_back(n->left);
    }
    return atomic;
}

// Whether a name counts as a variable of the tables.
static bool counted(const char *name)
{
    return std::strcmp(name, "krmtoken") != 0 && static_cast<unsigned char>(name[0]) > '9' && !strIsPC(name);
}

static void addname(std::vector<std::string> &names, const char *name)
{
    if (counted(name) && std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

std::vector<std::string> writevarPO(const tree *body)
{
    std::vector<std::string> names;
    std::vector<const tree *> todo;
    if (body)
        todo.push_back(body);
    while (!todo.empty()) {
        const tree *n = todo.back();
        todo.pop_back();
        if (islabel(n, "=")) {
            if (n->left)
                addname(names, n->left->label);
            continue;
        }
        if (n->right)
            todo.push_back(n->right);
        if (n->left)
            todo.push_back(n->left);
    }
    return names;
}

std::vector<std::string> dependentvar(const tree *t)
{
    std::vector<std::string> names;
    eachnode(t, [&names](const tree *n) {
        if (!n->left && !n->right)
            addname(names, n->label);
    });
    return names;
}

static bool meets(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    for (const std::string &x : a)
        if (std::find(b.begin(), b.end(), x) != b.end())
            return true;
    return false;
}

static const tree *guardof(const tree *t) { return islabel(t, ":") ? t->left : nullptr; }
static const tree *bodyof(const tree *t) { return islabel(t, ":") ? t->right : t; }

/* ---------------------------------------------------------------------
   Tables
   --------------------------------------------------------------------- */

std::vector<char> getAtomicTrs(const std::vector<tree *> &trans)
{
    std::vector<char> a(trans.size(), 0);
    for (size_t i = 0; i < trans.size(); i++)
        a[i] = static_cast<char>(POatomic(guardof(trans[i])));
    return a;
}

std::vector<char> getRelatedTrs(const std::vector<tree *> &trans, const std::vector<char> &atomic, int i)
{
    const size_t n = trans.size();
    std::vector<char> block(n, 0);
    if (!atomic[static_cast<size_t>(i)])
        return block;
    block[static_cast<size_t>(i)] = 1;
    std::vector<std::string> guards(n), bodies(n);
    for (size_t k = 0; k < n; k++) {
        guards[k] = getPCWrite(guardof(trans[k]));
        bodies[k] = getPCWrite(bodyof(trans[k]));
    }
    for (bool added = true; added;) {
        added = false;
        for (size_t k = 0; k < n; k++) {
            if (!block[k])
                continue;
            for (size_t j = 0; j < n; j++)
                if (!atomic[j] && !block[j] && guards[j] == bodies[k]) {
                    block[j] = 1;
                    added = true;
                }
        }
    }
    return block;
}

int dependent(const std::vector<tree *> &trans, const std::vector<char> &atomic,
              const std::vector<std::vector<char>> &blocks, int i, int j)
{
    const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(j);
    if (!atomic[a] || !atomic[b] || getPC(trans[a]) == getPC(trans[b]))
        return 0;
    for (size_t k = 0; k < trans.size(); k++) {
        if (!blocks[a][k])
            continue;
        std::vector<std::string> W = writevarPO(bodyof(trans[k]));
        for (size_t m = 0; m < trans.size(); m++) {
            if (!blocks[b][m])
                continue;
            std::vector<std::string> read = m == b ? dependentvar(bodyof(trans[m])) : dependentvar(trans[m]);
            if (meets(read, W))
                return 1;
        }
    }
    return 0;
}

int enable(const std::vector<tree *> &trans, const std::vector<char> &atomic,
           const std::vector<std::vector<char>> &blocks, int i, int j)
{
    const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(j);
    if (!atomic[a] || !atomic[b] || getPC(trans[a]) == getPC(trans[b]))
        return 0;
    std::vector<std::string> G = dependentvar(guardof(trans[b]));
    for (size_t k = 0; k < trans.size(); k++)
        if (blocks[a][k] && meets(writevarPO(bodyof(trans[k])), G))
            return 1;
    return 0;
}

// What the properties read: their variables, and of the program counters
// and the token either the values they compare them with ("p.pc = 3") or,
// for any other use, the whole value.
struct observed {
    std::vector<std::string> vars;                          // as dependentvar
    std::set<std::string> whole;                            // counters or token read as a whole
    std::set<std::pair<std::string, std::string>> values;  // (counter or token, number) compared
};

static bool special(const char *name) { return strIsPC(name) || std::strcmp(name, "krmtoken") == 0; }
static bool isnumber(const tree *t) { return t && !t->left && !t->right && t->label[0] >= '0' && t->label[0] <= '9'; }

static observed observe(const tree *spec)
{
    observed o;
    o.vars = dependentvar(spec);
    std::vector<const tree *> todo;
    if (spec)
        todo.push_back(spec);
    while (!todo.empty()) {
        const tree *n = todo.back();
        todo.pop_back();
        if (islabel(n, "=") && n->left && n->right) {
            const tree *a = n->left, *b = n->right;
            if (isnumber(a))
                std::swap(a, b);
            if (!a->left && !a->right && special(a->label) && isnumber(b)) {
                o.values.insert({a->label, b->label});
                continue;
            }
        }
        if (!n->left && !n->right && special(n->label))
            o.whole.insert(n->label);
        if (n->right)
            todo.push_back(n->right);
        if (n->left)
            todo.push_back(n->left);
    }
    return o;
}

// The value a tree's equation gives the counter or token `name`, "" when it
// has none, "?" when it is no number.
static std::string valueof(const tree *t, const std::string &name)
{
    std::string v;
    eachnode(t, [&](const tree *n) {
        if (islabel(n, "=") && n->left && name == n->left->label)
            v = isnumber(n->right) ? n->right->label : "?";
    });
    return v;
}

// Whether transition t writes a program counter or the token in a way the
// properties can tell: a value read as a whole, or a move from or to a
// value they compare it with (from an unknown value counts as both).
static bool changesobserved(const tree *t, const observed &o)
{
    bool seen = false;
    eachnode(bodyof(t), [&](const tree *n) {
        if (seen || !islabel(n, "=") || !n->left || !special(n->left->label))
            return;
        const std::string name = n->left->label;
        bool compared = false;
        for (const auto &[c, v] : o.values)
            compared = compared || c == name;
        if (o.whole.count(name)) {
            seen = true;
            return;
        }
        if (!compared)
            return;
        const std::string to = isnumber(n->right) ? n->right->label : "?";
        const std::string from = valueof(guardof(t), name);
        seen = to == "?" || from.empty() || from == "?" || o.values.count({name, to}) || o.values.count({name, from});
    });
    return seen;
}

static char *chars(size_t n)
{
    char *p = static_cast<char *>(std::calloc(n ? n : 1, 1));
    if (!p)
        fatal("memory");
    return p;
}

// Whether the token is used only as a token: tested for 0 in guards and
// set to numbers in bodies. Blocks then exclude each other and the token
// needs no place among the variables the processes share.
static bool tokenonly(const std::vector<tree *> &trans)
{
    bool only = true;
    for (const tree *t : trans)
        for (int part = 0; part < 2; part++) {
            const tree *f = part ? bodyof(t) : guardof(t);
            eachnode(f, [&](const tree *n) {
                if (islabel(n, "=") && n->left && !std::strcmp(n->left->label, "krmtoken"))
                    only = only && (part ? isnumber(n->right) : islabel(n->right, "0"));
                else if (n->right && !std::strcmp(n->right->label, "krmtoken") && !n->right->left)
                    only = false;
            });
        }
    return only;
}

// The names a transition writes (left operands of its body's equations)
// and reads (every name of guard and body), program counters included.
struct access {
    std::set<std::string> writes, reads;
};

static access accessof(const tree *t, bool token)
{
    access a;
    auto keep = [token](const char *name) {
        return static_cast<unsigned char>(name[0]) > '9' && (token || std::strcmp(name, "krmtoken") != 0);
    };
    eachnode(bodyof(t), [&](const tree *n) {
        if (islabel(n, "=") && n->left && keep(n->left->label))
            a.writes.insert(n->left->label);
    });
    eachnode(t, [&](const tree *n) {
        if (!n->left && !n->right && keep(n->label))
            a.reads.insert(n->label);
    });
    return a;
}

// The counter equation "name=value" among the conjuncts of a guard (the
// guard holds only at that value), "" when there is none.
static std::string conjunctpc(const tree *guard)
{
    std::string eq;
    std::vector<const tree *> todo;
    if (guard)
        todo.push_back(guard);
    while (!todo.empty()) {
        const tree *n = todo.back();
        todo.pop_back();
        if (islabel(n, "&")) {
            todo.push_back(n->right);
            todo.push_back(n->left);
        } else if (islabel(n, "=") && n->left && strIsPC(n->left->label) && isnumber(n->right)) {
            eq = std::string(n->left->label) + "=" + n->right->label;
        }
    }
    return eq;
}

static bool disjoint(const std::set<std::string> &a, const std::set<std::string> &b)
{
    for (const std::string &x : a)
        if (b.count(x))
            return false;
    return true;
}

// Groups: the transitions of one process at one value of its counter (the
// equation of their guards). A group is safe when every member is atomic
// and, with its block, invisible and sharing no variable with any
// transition of another process: no other process reads what it writes or
// writes what it reads (a counter read by another process counts).
static void groups(const std::vector<tree *> &trans, const std::vector<char> &atomic,
                   const std::vector<std::vector<char>> &blocks, const observed &seen)
{
    const size_t n = trans.size();
    const bool token = !tokenonly(trans);
    std::vector<access> acc(n);
    std::vector<std::string> pc(n), eq(n);
    for (size_t i = 0; i < n; i++) {
        acc[i] = accessof(trans[i], token);
        pc[i] = getPC(trans[i]);
        eq[i] = conjunctpc(guardof(trans[i]));
    }
    std::vector<char> alone(n, 0);
    for (size_t u = 0; u < n; u++) {
        access b;
        bool visible = false;
        for (size_t k = 0; k < n; k++) {
            if (!(k == u || (atomic[u] && blocks[u][k])))
                continue;
            b.writes.insert(acc[k].writes.begin(), acc[k].writes.end());
            b.reads.insert(acc[k].reads.begin(), acc[k].reads.end());
            visible = visible || meets(writevarPO(bodyof(trans[k])), seen.vars) || changesobserved(trans[k], seen);
        }
        bool ok = atomic[u] && !visible && !eq[u].empty();
        for (size_t j = 0; j < n && ok; j++)
            if (pc[j] != pc[u])
                ok = disjoint(b.writes, acc[j].reads) && disjoint(acc[j].writes, b.reads);
        alone[u] = ok;
    }
    // A process with a transition that is not tied to one counter value
    // may take it anywhere: none of its groups is safe.
    std::set<std::string> loose;
    for (size_t i = 0; i < n; i++)
        if (eq[i].empty())
            loose.insert(pc[i]);
    for (size_t i = 0; i < n; i++)
        if (loose.count(pc[i]))
            alone[i] = 0;
    group.assign(n, -1);
    safe.assign(n, 0);
    for (size_t i = 0; i < n; i++) {
        if (eq[i].empty())
            continue;
        for (size_t j = 0; j <= i; j++)
            if (pc[j] == pc[i] && eq[j] == eq[i]) {
                group[i] = static_cast<int>(j);
                break;
            }
    }
    for (size_t i = 0; i < n; i++) {
        if (group[i] < 0)
            continue;
        bool ok = true;
        for (size_t j = 0; j < n; j++)
            if (group[j] == group[i])
                ok = ok && alone[j];
        safe[i] = ok;
    }
}

void invPOinit(ggbdata *m)
{
    model = m;
    tree *program = m->prg->PROG;
    std::vector<tree *> trans;
    for (tree *e = *PROGsection(program, 2); e; e = islabel(e, ";") ? e->right : nullptr)
        trans.push_back(islabel(e, ";") ? e->left : e);
    const size_t n = trans.size();
    POcount = static_cast<int>(n);

    // 1. and 2. Atomic transitions and their blocks.
    std::vector<char> atomic = getAtomicTrs(trans);
    std::vector<std::vector<char>> blocks(n);
    for (size_t i = 0; i < n; i++)
        blocks[i] = getRelatedTrs(trans, atomic, static_cast<int>(i));

    // 3. Visible: a member of the block writes a variable of a property, or
    //    changes what a property says of a program counter or the token.
    tree **spec = PROGsection(program, 4);
    const observed seen = observe(spec ? *spec : nullptr);
    atomicTrs = chars(n);
    POvisibleTrs = chars(n);
    for (size_t i = 0; i < n; i++) {
        atomicTrs[i] = atomic[i];
        for (size_t k = 0; k < n && atomic[i] && !POvisibleTrs[i]; k++)
            if (blocks[i][k] && (meets(writevarPO(bodyof(trans[k])), seen.vars) || changesobserved(trans[k], seen)))
                POvisibleTrs[i] = 1;
    }

    // 4. Dependent and enabling pairs.
    POdependent = static_cast<char **>(std::calloc(n ? n : 1, sizeof(char *)));
    POenable = static_cast<char **>(std::calloc(n ? n : 1, sizeof(char *)));
    if (!POdependent || !POenable)
        fatal("memory");
    for (size_t i = 0; i < n; i++) {
        POdependent[i] = chars(n);
        POenable[i] = chars(n);
        for (size_t j = 0; j < n; j++) {
            POdependent[i][j] = static_cast<char>(dependent(trans, atomic, blocks, static_cast<int>(i), static_cast<int>(j)));
            POenable[i][j] = static_cast<char>(enable(trans, atomic, blocks, static_cast<int>(i), static_cast<int>(j)));
        }
    }

    // The guards' program-counter equations, kept for getPCTBD (the guards
    // themselves are rewritten by the passes that follow).
    pceq.assign(n, nullptr);
    pcset.assign(n, TBDnone);
    groups(trans, atomic, blocks, seen);
    for (size_t i = 0; i < n; i++)
        if (const tree *e = pcequation(guardof(trans[i])))
            pceq[i] = treecopy(e);
}

/* ---------------------------------------------------------------------
   Ample sets
   --------------------------------------------------------------------- */


tbd getPCTBD(int t)
{
    if (t < 0 || static_cast<size_t>(t) >= pceq.size() || !pceq[static_cast<size_t>(t)])
        return T;
    tbd &set = pcset[static_cast<size_t>(t)];
    if (set != TBDnone)
        return set;
    // The equation as the rewriting passes would have it, then encoded
    // like any formula of the Boolean program.
    tree *var = *PROGsection(model->prg->PROG, 0);
    tree *e = treecopy(pceq[static_cast<size_t>(t)]);
    PROGaddvc(e, var);
    bool undeclared = false;
    eachnode(e, [&undeclared](const tree *n) { undeclared = undeclared || n->label[0] == 'C'; });
    if (undeclared) {
        treefree(e);
        set = T;
    } else {
        e = BOOLreplace(e, var, model->prg->BOOLN);
        e = ARITencode(e);
        e = TLFnnf(e);
        e = treedopost(e, TLFnnfsimp);
        set = TPfml(ggt, e);
        treefree(e);
    }
    TBDkp(set);
    return set;
}

std::vector<trspo> enableset(tbd X)
{
    std::vector<trspo> map(static_cast<size_t>(ggt->ntrs), trspo{0, F});
    for (int j = 0; j < ggt->ntrs; j++) {
        tbd D = TBDcn(X, ggt->trs[j].guard);
        if (!TBDmp(D))
            map[static_cast<size_t>(j)] = {1, D};
    }
    return map;
}

// The states where transition t is the first enabled one: its guard and
// none of the guards before it (made once per program, kept).
static tbd firstenabled(int t)
{
    static tbdprg *made = nullptr;
    static std::vector<tbd> first;
    if (made != ggt) {
        made = ggt;
        first.assign(static_cast<size_t>(ggt->ntrs), F);
        tbd before = F;
        for (int j = 0; j < ggt->ntrs; j++) {
            const tbd g = ggt->trs[j].guard;
            first[static_cast<size_t>(j)] = TBDcn(g, TBDng(before));
            TBDkp(first[static_cast<size_t>(j)]);
            before = TBDds(before, g);
        }
    }
    return first[static_cast<size_t>(t)];
}

// The ample map. Each state of X goes to its first enabled transition t.
// When t's group (its process at its counter value) is safe, the state
// fires the transitions of that group alone: they see and change nothing
// that another process or a property sees, and the process cannot leave
// its counter value otherwise, so every other order of the steps leads to
// the same states as far as the properties can tell. Every other state is
// expanded fully.
std::vector<trspo> ampleset(tbd X)
{
    const int n = ggt->ntrs;
    std::vector<trspo> map(static_cast<size_t>(n), trspo{0, F});
    auto add = [&map](int j, tbd D) {
        if (TBDmp(D))
            return;
        trspo &r = map[static_cast<size_t>(j)];
        r.set = r.flag ? TBDds(r.set, D) : D;
        r.flag = 1;
    };
    tbd full = F;
    for (int t = 0; t < n; t++) {
        tbd own = TBDcn(X, firstenabled(t));
        if (TBDmp(own))
            continue;
        if (static_cast<size_t>(t) >= safe.size() || !safe[static_cast<size_t>(t)]) {
            full = TBDds(full, own);
            continue;
        }
        for (int j = 0; j < n && static_cast<size_t>(j) < group.size(); j++)
            if (group[static_cast<size_t>(j)] == group[static_cast<size_t>(t)])
                add(j, TBDcn(own, ggt->trs[j].guard));
    }
    if (!TBDmp(full))
        for (int j = 0; j < n; j++)
            add(j, TBDcn(full, ggt->trs[j].guard));
    return map;
}

tbd TBDpost(tbd X, const std::vector<trspo> &map)
{
    tbdmmheld hold; // a procedure call must not collect the map's sets
    tbd R = F;
    for (int j = 0; j < ggt->ntrs && static_cast<size_t>(j) < map.size(); j++) {
        const tbdtrs &t = ggt->trs[j];
        const trspo &r = map[static_cast<size_t>(j)];
        if (t.guard == F || !r.flag)
            continue;
        // The maps are made from X: every set lies in X & guard(j) already.
        (void)X;
        tbd D = r.set;
        if (t.proc != nullptr && !TBDmp(D))
            D = pc2tbd(ggt, t.proc, D);
        R = TBDds(R, TBDrn(TBDrp(D, t.rel, 1, 1)));
    }
    return R;
}

tbd TBDfwpo(tbd X, tbd R)
{
    tbd Y = TBDpost(X, ampleset(X));
    tbd D = TBDcn(Y, R);
    if (!TBDmp(D))
        Y = TBDds(Y, TBDpost(D, enableset(D)));
    return Y;
}

/* ---------------------------------------------------------------------
   Searches
   --------------------------------------------------------------------- */

static void progresspair(int k)
{
    reportprogress(1, k);
    reportprogress(0, k);
}

static void releasepairs()
{
    for (char **table : {POdependent, POenable}) {
        if (!table)
            continue;
        for (int i = 0; i < POcount; i++)
            std::free(table[i]);
        std::free(table);
    }
    POdependent = nullptr;
    POenable = nullptr;
}

tbd TBDpo(tbd I, int alg)
{
    (void)alg;
    progresspair(0);
    tbd R = F, X = I, S = I;
    for (int k = 1;; k++) {
        R = TBDds(R, S);
        if (TBDmp(X))
            break;
        progresspair(k);
        S = TBDpost(X, ampleset(X));
        tbd D = TBDcn(S, R);
        if (!TBDmp(D))
            S = TBDds(S, TBDpost(D, enableset(D)));
        X = TBDcn(S, TBDng(R));
        DMCgcpoint({R, S, X});
    }
    releasepairs();
    return R;
}

tbd TBDrsetckerrorpo(tbd I, tbd B, int alg)
{
    const int u = alg % 10;
    const int t = alg / 10 % 10;
    const int h = alg / 100 % 10;

    progresspair(0);
    tbd R = F;
    if (!TBDmp(TBDcn(I, B)))
        return T;
    TBDkp(B);
    tbd result;
    tbd S = I;
    for (int k = 1;; k++) {
        progresspair(k);
        tbd Y = TBDfwpo(TBDcn(S, TBDng(R)), R);
        R = TBDds(R, S);
        CEXreg(ggt->cex, Y, 1);

        if (u == 0) {
            if (TBDmmmarkset(Y, -1)) {
                result = R;
                break;
            }
        } else if (TBDmp(Y) && (u == 1 || k % u == 0)) {
            result = R;
            break;
        }

        if ((t == 1 && !TBDmp(TBDcn(Y, B))) || (t == 2 && k % 2 == 0 && !TBDmp(TBDcn(R, B)))) {
            result = T;
            break;
        }

        if (h == 1 || (h == 2 && k % 2 == 0)) {
            TBDkp(R);
            TBDclck(Y);
            TBDdr(R);
        }
        S = Y;
        // The layer Y is registered (and tagged under the repeat test).
        DMCgcpoint({R, S});
    }
    if (u == 0 && result == T)
        TBDmmmarkset(TBDnone, -1);
    TBDdr(B);
    return result;
}

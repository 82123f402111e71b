// Partial-order reduction: the tables of atomic, visible, dependent and
// enabling transitions (invPOinit), the ample sets computed for whole sets
// of states, the reduced image and the reduced search without error tests
// (the one with error tests is the shared search loop of dmc_reach.cpp
// with the reduced image). See po.h.
//
// Run control builds the tables once after loading; the invariance check
// (DMCmixag) runs TBDpo or TBDrsetckerrorpo by the thousands digit of the
// algorithm code. Name lists and equation texts are std::string and
// vectors, so no name or text length is limited here.
//
// Why a state s may fire the steps of one process alone. The reduced
// search reaches a state that breaks an invariant whenever the full search
// does, because the steps fired from every state (its ample set) meet:
//   C0 non-empty: s fires none only when no step can be taken from s.
//      ampleset gives s to its first transition that has a successor
//      there (prepare: the guard and the body, not the guard alone).
//   C1 closed under dependency: no step outside the ample set that
//      depends on one inside can happen before one inside does. The ample
//      set is a group (groups): the enabled steps of one process at the
//      value its counter has in s; the process's other steps need another
//      value. A safe group shares no variable with any step of another
//      process (the token and the counters count like any variable), so
//      no such step can enable, disable or change a member, and only a
//      member moves the counter.
//   C2 invisible: no member changes what a property reads (visiblestep).
//   C3 cycle condition: every cycle of the reduced search holds a state
//      expanded with all its steps: a step into a state already reached,
//      the current frontier included, expands that state fully (TBDfwpo,
//      given the frontier in its reached set by both searches), so no
//      step is postponed for ever around a loop.
// Whatever is not shown safe is expanded fully: transitions the process
// table does not hold, processes whose guards do not all fix one counter,
// models with procedure calls, programs whose cone of influence removed a
// group's counter (prepare).
#include "symbolic/po.h"

#include "base/report.h"
#include "base/util.h"
#include "program/program.h"
#include "program/f2p1.h"
#include "encoding/p2bp.h"
#include "formula/tlf.h"
#include "symbolic/bp2t.h"
#include "symbolic/cex.h"
#include "symbolic/dmc.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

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
static std::vector<int> group;   // per transition: the first transition of its group, -1: none (see groups)
static std::vector<char> safe;   // per transition: its group may be fired alone
static std::vector<std::string> counter; // per transition: the counter that keys its group, "" none

// What the symbolic program in use allows (see prepare).
static struct {
    tbdprg *prog = nullptr;   // the program it was made for
    std::vector<char> safe;   // per transition: safe, and its counter still a variable
    std::vector<tbd> first;   // per transition: where it is the first with a successor
    bool any = false;         // some transition is safe
} ready;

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
    treeeach(t, [&found](const tree *n) {
        if (!islabel(n, "="))
            return true;
        if (n->left && strIsPC(n->left->label))
            found = n;
        return false;
    });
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
    treeeach(t, [&f](const tree *n) {
        f(n);
        return true;
    });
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
    // The first equation of the guard on the token decides; the walk stops
    // looking once one has made the step atomic.
    int atomic = 0;
    treeeach(guard, [&atomic](const tree *n) {
        if (atomic)
            return false;
        if (!islabel(n, "="))
            return true;
        atomic = islabel(n->left, "krmtoken") && islabel(n->right, "0");
        return false;
    });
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
    treeeach(body, [&names](const tree *n) {
        if (!islabel(n, "="))
            return true;
        if (n->left)
            addname(names, n->left->label);
        return false;
    });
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

// The names of a list as the tables count them, with the token added when
// the tree writes it (body: an equation whose left operand is the token) or
// reads it (any leaf): a step that takes or gives back the token depends on
// every step that tests it.
static std::vector<std::string> withtoken(std::vector<std::string> names, const tree *t, bool written)
{
    bool token = false;
    treeeach(t, [&token, written](const tree *n) {
        if (token)
            return false;  // found: the rest of the walk is skipped
        if (written && islabel(n, "=")) {
            token = islabel(n->left, "krmtoken");
            return false;
        }
        if (!written && !n->left && !n->right)
            token = std::strcmp(n->label, "krmtoken") == 0;
        return true;
    });
    if (token)
        names.emplace_back("krmtoken");
    return names;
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
        std::vector<std::string> W = withtoken(writevarPO(bodyof(trans[k])), bodyof(trans[k]), true);
        for (size_t m = 0; m < trans.size(); m++) {
            if (!blocks[b][m])
                continue;
            const tree *r = m == b ? bodyof(trans[m]) : trans[m];
            if (meets(withtoken(dependentvar(r), r, false), W))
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
    std::vector<std::string> G = withtoken(dependentvar(guardof(trans[b])), guardof(trans[b]), false);
    for (size_t k = 0; k < trans.size(); k++)
        if (blocks[a][k] && meets(withtoken(writevarPO(bodyof(trans[k])), bodyof(trans[k]), true), G))
            return 1;
    return 0;
}

/* ---------------------------------------------------------------------
   What a step reads and writes, what the properties see
   --------------------------------------------------------------------- */

static bool special(const std::string &name) { return strIsPC(name.c_str()) || name == "krmtoken"; }

// A number label without its leading zeros, so that "07" and "7" compare
// equal.
static std::string number(const char *label)
{
    while (label[0] == '0' && label[1] >= '0' && label[1] <= '9')
        label++;
    return label;
}

// The variable names in a leaf label: the label itself, or for an array
// reference a[...] the array and every name in its index. The first name
// is the variable the label stands for when the label begins with it.
static std::vector<std::string> labelnames(const char *label)
{
    std::vector<std::string> names;
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    for (const char *p = label; *p;) {
        if (!letter(*p)) {
            // A number (and its tail, as in "2x") is no name.
            if (std::isdigit(static_cast<unsigned char>(*p)))
                while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.')
                    p++;
            else
                p++;
            continue;
        }
        const char *q = p;
        while (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_' || *q == '.')
            q++;
        const std::string name(p, q);
        names.push_back(name);
        // A generated element or counter name (a_x_2, c_x_) also names
        // the array or channel it belongs to.
        if (size_t at = name.find("_x_"); at != std::string::npos && at > 0)
            names.push_back(name.substr(0, at));
        p = q;
    }
    return names;
}

// Relations, whose left operand a body assigns or constrains ("?" and "@"
// are the receive and send of a channel).
static bool isrelation(const tree *t)
{
    static const char *const ops[] = {"=", "<", ">", "B", "{", "}", "?", "@"};
    for (const char *op : ops)
        if (islabel(t, op))
            return true;
    return false;
}

// One variable a body may change, with the number it assigns ("?" when it
// assigns no number or only constrains the variable).
struct written {
    std::string name, to;
};

// Every variable a body may change, counted generously: the left operand
// of every relation met without entering a relation (an assignment x := e,
// a constraint x < e or x := * on the next value, under "&", "|" or
// anything else), every variable of a channel operation, the array of an
// indexed target.
static std::vector<written> writesof(const tree *body)
{
    std::vector<written> w;
    treeeach(body, [&w](const tree *n) {
        if (islabel(n, "?") || islabel(n, "@")) {
            eachnode(n, [&w](const tree *x) {
                if (isleaf(x))
                    for (const std::string &name : labelnames(x->label))
                        w.push_back({name, "?"});
            });
            return false;
        }
        if (isrelation(n)) {
            if (isleaf(n->left) && !isnumberleaf(n->left)) {
                std::vector<std::string> names = labelnames(n->left->label);
                if (!names.empty())
                    w.push_back({names[0], islabel(n, "=") && isnumberleaf(n->right) ? number(n->right->label) : "?"});
            }
            return false;
        }
        return true;
    });
    return w;
}

// Every variable a tree names (written ones included), the token and the
// program counters among them.
static void readsof(const tree *t, std::set<std::string> &reads)
{
    eachnode(t, [&reads](const tree *n) {
        if (isleaf(n))
            for (const std::string &name : labelnames(n->label))
                reads.insert(name);
    });
}

// The equations "name = number" among the conjuncts of a guard (the guard
// holds only where they hold), in text order; numbers without leading
// zeros.
static std::vector<std::pair<std::string, std::string>> conjuncts(const tree *guard)
{
    std::vector<std::pair<std::string, std::string>> eqs;
    treeeach(guard, [&eqs](const tree *n) {
        if (islabel(n, "&"))
            return true;
        if (islabel(n, "=")) {
            const tree *a = n->left, *b = n->right;
            if (isnumberleaf(a))
                std::swap(a, b);
            if (isleaf(a) && !isnumberleaf(a) && isnumberleaf(b))
                eqs.emplace_back(a->label, number(b->label));
        }
        return false;
    });
    return eqs;
}

// The value a guard's conjuncts give `name`, "" when they give none.
static std::string conjunctvalue(const tree *guard, const std::string &name)
{
    for (const auto &[var, value] : conjuncts(guard))
        if (var == name)
            return value;
    return "";
}

// What the properties read: their variables, and of the program counters
// and the token either the values they compare them with ("p.pc = 3") or,
// for any other use, the whole value.
struct observed {
    std::set<std::string> vars;                             // other variables
    std::set<std::string> whole;                            // counters or token read as a whole
    std::set<std::pair<std::string, std::string>> values;  // (counter or token, number) compared
};

static observed observe(const tree *spec)
{
    observed o;
    treeeach(spec, [&o](const tree *n) {
        if (islabel(n, "=") && n->left && n->right) {
            const tree *a = n->left, *b = n->right;
            if (isnumberleaf(a))
                std::swap(a, b);
            if (isleaf(a) && special(a->label) && isnumberleaf(b)) {
                o.values.insert({a->label, number(b->label)});
                return false;
            }
        }
        if (isleaf(n))
            for (const std::string &name : labelnames(n->label))
                (special(name) ? o.whole : o.vars).insert(name);
        return true;
    });
    return o;
}

// Whether a step changes something the properties see: a variable they
// read, a program counter or the token read as a whole, or a counter or
// the token moved from or to a value they compare it with (a move from a
// value the guard does not fix, or to one the body does not fix, counts).
static bool visiblestep(const tree *t, const observed &o)
{
    for (const written &w : writesof(bodyof(t))) {
        if (!special(w.name)) {
            if (o.vars.count(w.name))
                return true;
            continue;
        }
        if (o.whole.count(w.name))
            return true;
        bool compared = false;
        for (const auto &[c, v] : o.values)
            compared = compared || c == w.name;
        if (!compared)
            continue;
        const std::string from = conjunctvalue(guardof(t), w.name);
        if (w.to == "?" || from.empty() || o.values.count({w.name, w.to}) || o.values.count({w.name, from}))
            return true;
    }
    return false;
}

static char *chars(size_t n)
{
    char *p = static_cast<char *>(std::calloc(n ? n : 1, 1));
    if (!p)
        fatal("memory");
    return p;
}

/* ---------------------------------------------------------------------
   Groups: the steps one state may fire alone
   --------------------------------------------------------------------- */

// The process of every transition, from the process table (the table's
// transitions are the TRANS list's nodes); a transition the table does not
// hold counts as a process of its own. Also whether any step calls a
// procedure.
static std::vector<int> processes(const ggbdata *m, const std::vector<tree *> &trans, bool &calls)
{
    const size_t n = trans.size();
    std::vector<int> owner(n);
    std::map<const tree *, size_t> at;
    for (size_t i = 0; i < n; i++) {
        owner[i] = -1 - static_cast<int>(i);
        at[trans[i]] = i;
    }
    calls = false;
    for (int k = 0; m->prg->procs && k < m->prg->PRCNT && m->prg->procs[k]; k++) {
        const proc *p = m->prg->procs[k];
        for (int i = 0; i < p->ntrans; i++) {
            calls = calls || (p->calls && p->calls[i]);
            if (auto it = at.find(p->trans[i]); it != at.end())
                owner[it->second] = k;
        }
    }
    return owner;
}

static bool disjoint(const std::set<std::string> &a, const std::set<std::string> &b)
{
    for (const std::string &x : a)
        if (b.count(x))
            return false;
    return true;
}

// Groups: the transitions of one process at one value of the process's
// counter, a program counter that every one of its guards fixes with a
// conjunct. In a state where the counter has that value the group holds
// every step of the process that can fire.
//
// A group is safe, and a state may fire its enabled members alone, when
// every member is atomic and, together with its block, invisible to the
// properties and shares no variable with any transition of another
// process: no other process writes what it reads (its counter, its guard
// and the token included) or reads what it writes. No step of another
// process can then enable, disable or be changed by a member, and the
// process cannot leave the counter value but through a member. A model
// with procedure calls has no safe group (a call may change anything).
static void groups(const ggbdata *m, const std::vector<tree *> &trans, const std::vector<char> &atomic,
                   const std::vector<std::vector<char>> &blocks, const observed &seen)
{
    const size_t n = trans.size();
    bool calls = false;
    const std::vector<int> owner = processes(m, trans, calls);
    std::vector<std::set<std::string>> reads(n), writes(n);
    std::vector<char> visible(n);
    for (size_t i = 0; i < n; i++) {
        readsof(trans[i], reads[i]);
        for (const written &w : writesof(bodyof(trans[i])))
            writes[i].insert(w.name);
        visible[i] = visiblestep(trans[i], seen);
    }

    // The counter of every process: the first program counter that a
    // conjunct of each of its guards fixes.
    std::vector<std::string> key(n);
    counter.assign(n, "");
    std::map<int, std::vector<size_t>> members;
    for (size_t i = 0; i < n; i++)
        if (owner[i] >= 0)
            members[owner[i]].push_back(i);
    for (const auto &[process, mine] : members) {
        const size_t i = mine.front();
        std::string chosen;
        for (const auto &[var, value] : conjuncts(guardof(trans[i]))) {
            if (!strIsPC(var.c_str()))
                continue;
            bool everywhere = true;
            for (size_t j : mine)
                everywhere = everywhere && !conjunctvalue(guardof(trans[j]), var).empty();
            if (everywhere) {
                chosen = var;
                break;
            }
        }
        if (chosen.empty())
            continue;
        for (size_t j : mine) {
            counter[j] = chosen;
            key[j] = conjunctvalue(guardof(trans[j]), chosen);
        }
    }

    std::vector<char> alone(n, 0);
    for (size_t u = 0; u < n && !calls; u++) {
        if (!atomic[u] || counter[u].empty())
            continue;
        std::set<std::string> r, w;
        bool ok = true;
        for (size_t k = 0; k < n && ok; k++) {
            if (!(k == u || blocks[u][k]))
                continue;
            r.insert(reads[k].begin(), reads[k].end());
            w.insert(writes[k].begin(), writes[k].end());
            ok = !visible[k];
        }
        for (size_t j = 0; j < n && ok; j++)
            if (owner[j] != owner[u])
                ok = disjoint(w, reads[j]) && disjoint(writes[j], r);
        alone[u] = ok;
    }

    group.assign(n, -1);
    safe.assign(n, 0);
    for (size_t i = 0; i < n; i++) {
        if (counter[i].empty())
            continue;
        for (size_t j = 0; j <= i; j++)
            if (owner[j] == owner[i] && key[j] == key[i]) {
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

    // 3. Visible: a member of the block changes what a property sees.
    tree **spec = PROGsection(program, 4);
    const observed seen = observe(spec ? *spec : nullptr);
    atomicTrs = chars(n);
    POvisibleTrs = chars(n);
    for (size_t i = 0; i < n; i++) {
        atomicTrs[i] = atomic[i];
        for (size_t k = 0; k < n && atomic[i] && !POvisibleTrs[i]; k++)
            if (blocks[i][k] && visiblestep(trans[k], seen))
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
    // themselves are rewritten by the passes that follow), and the groups.
    pceq.assign(n, nullptr);
    pcset.assign(n, TBDnone);
    groups(m, trans, atomic, blocks, seen);
    for (size_t i = 0; i < n; i++)
        if (const tree *e = pcequation(guardof(trans[i])))
            pceq[i] = treecopy(e);
    ready.prog = nullptr;
}

/* ---------------------------------------------------------------------
   Ample sets
   --------------------------------------------------------------------- */

// Whether a name is declared in the program's final VAR list (the cone of
// influence may have removed it).
static bool declared(const std::string &name)
{
    std::string text = name;
    tree *t = string2tree(text.data());
    if (!t)
        return false;
    PROGaddvc(t, *PROGsection(model->prg->PROG, 0));
    const bool ok = isleaf(t) && t->label[0] == 'V';
    treefree(t);
    return ok;
}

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

// Made once per symbolic program: which transitions may be fired alone in
// it, and where each transition is the first one with a successor.
static void prepare()
{
    if (ready.prog == ggt)
        return;
    ready.prog = ggt;
    const size_t n = static_cast<size_t>(ggt->ntrs);
    ready.safe.assign(n, 0);
    ready.first.assign(n, F);
    ready.any = false;
    // The tables speak of the loaded transitions; a program that does not
    // hold them one to one, or has lost a group's counter (the cone of
    // influence drops variables and makes their tests true), is searched
    // without reduction.
    if (n != static_cast<size_t>(POcount) || safe.size() != n)
        return;
    std::map<std::string, bool> known;
    for (size_t j = 0; j < n; j++) {
        if (!safe[j])
            continue;
        auto it = known.find(counter[j]);
        if (it == known.end())
            it = known.emplace(counter[j], declared(counter[j])).first;
        ready.safe[j] = it->second;
        ready.any = ready.any || it->second;
    }
    if (!ready.any)
        return;
    // A guard that holds where the body has no successor (a value past its
    // variable's range) does not make a step: the partition goes by the
    // states that have one.
    tbd before = F;
    for (size_t j = 0; j < n; j++) {
        const tbdtrs &t = ggt->trs[j];
        const tbd domain = t.guard == F ? F : TBDrp(t.guard, t.rel, 1, 0);
        ready.first[j] = TBDcn(domain, TBDng(before));
        TBDkp(ready.first[j]);
        before = TBDds(before, domain);
    }
}

// The ample map. Each state of X goes to its first transition t that has a
// successor there. When t's group is safe, the state fires the members of
// that group alone; every other state is expanded fully.
std::vector<trspo> ampleset(tbd X)
{
    prepare();
    const int n = ggt->ntrs;
    if (!ready.any)
        return enableset(X);
    std::vector<trspo> map(static_cast<size_t>(n), trspo{0, F});
    auto add = [&map](int j, tbd D) {
        if (TBDmp(D))
            return;
        trspo &r = map[static_cast<size_t>(j)];
        r.set = r.flag ? TBDds(r.set, D) : D;
        r.flag = 1;
    };
    tbd full = X;
    for (int t = 0; t < n; t++) {
        if (!ready.safe[static_cast<size_t>(t)])
            continue;
        tbd own = TBDcn(X, ready.first[static_cast<size_t>(t)]);
        if (TBDmp(own))
            continue;
        full = TBDcn(full, TBDng(own));
        for (int j = 0; j < n; j++)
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
            D = TBDprocforward(t.proc, D);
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

// The reached set R already holds the frontier X when the image is taken,
// so a step back into the frontier or within one layer closes a cycle as
// any other step into R does.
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
        S = TBDfwpo(X, R);
        X = TBDcn(S, TBDng(R));
        DMCgcpoint({R, S, X});
    }
    releasepairs();
    return R;
}

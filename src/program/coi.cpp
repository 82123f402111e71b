// Dependency analysis, cone of influence and variable order (see coi.h).
//
// The dependency order: every variable gets the weight
//   w0(i) = sum over ordered pairs (i, c) and (c, i) with related(i, c) of
//           D[i][c] + C[i][c] + D[c][i] + C[c][i]
//   w(i)  = w0(i) + sum over ordered pairs (i, m) and (m, i) with
//           related(i, m) of w0(m)
// (each unordered pair is met twice, a variable related to itself counts
// twice as well).  The variables are sorted by descending weight; then,
// place by place from the second one, the variable scoring highest against
// the places already filled takes the place, the score weighting the first
// places most (1048576 for a relation with the first, 262144 with the
// second, ...).  A candidate that does not score higher still takes the
// place when the place's score is not 0 and the candidate weighs more; the
// place's score then counts as 1, so any later candidate scoring above 1
// takes it over again.
#include "program/coi.h"

#include "base/util.h"
#include "program/p2bp_info.h"
#include "program/program.h"
#include "formula/tlf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// Section k of the program tree (0 VAR, 1 INIT, 2 TRANS, 3 FAIRNESS, 4
// SPEC), NULL when the tree has none.
tree *section(tree *program, int k)
{
    tree **s = PROGsection(program, k);
    return s ? *s : nullptr;
}

bool isop(const tree *t, char c) { return t && t->label[0] == c && t->label[1] == '\0'; }
// A variable leaf: "V" (current) or "O" (next) and the name.
bool isvar(const tree *t) { return isleaf(t) && (t->label[0] == 'V' || t->label[0] == 'O') && t->label[1] != '\0'; }
bool isrelation(const tree *t)
{
    return t && t->label[1] == '\0' && t->label[0] != '\0' && std::strchr("<=>B{}", t->label[0]) != nullptr;
}

// The declarations of a VAR list by name: position and node.
struct declarations {
    std::vector<tree *> decls;
    std::unordered_map<std::string, int> pos;

    explicit declarations(tree *var) : decls(listelements(var))
    {
        for (size_t i = 0; i < decls.size(); i++)
            if (decls[i]->left)
                pos.emplace(decls[i]->left->label, static_cast<int>(i));
    }
    int n() const { return static_cast<int>(decls.size()); }
    // The position of a name, -1 when VAR does not declare it.
    int find(const char *name) const
    {
        auto it = pos.find(name);
        return it == pos.end() ? -1 : it->second;
    }
};

// A frame equation Ox = Vx.
bool isframe(const tree *t)
{
    return isop(t, '=') && isvar(t->left) && isvar(t->right) && t->left->label[0] == 'O' &&
           t->right->label[0] == 'V' && std::strcmp(t->left->label + 1, t->right->label + 1) == 0;
}

// The positions of the declared variables with a V or O leaf in f outside
// frame equations, each once, added to `out`.
void touched(tree *f, const declarations &vars, std::vector<int> &out)
{
    treeeach(f, [&](tree *n) {
        if (isframe(n))
            return false;
        if (isvar(n)) {
            int v = vars.find(n->label + 1);
            if (v >= 0 && std::find(out.begin(), out.end(), v) == out.end())
                out.push_back(v);
        }
        return true;
    });
}

std::vector<int> touched(tree *transition, const declarations &vars)
{
    std::vector<int> out;
    touched(transition->left, vars, out);
    touched(transition->right, vars, out);
    return out;
}

// DEPaddnum: 1 more in row x of C (guard) or of D for every V leaf of f.
void DEPaddnum(depmatrix &m, int x, bool guard, tree *f, const declarations &vars)
{
    treeeach(f, [&](tree *n) {
        if (isvar(n) && n->label[0] == 'V') {
            int v = vars.find(n->label + 1);
            if (v < 0)
                fatal("DEPaddnum");
            m.add(x, v, guard ? 0 : 1, guard ? 1 : 0);
        }
        return true;
    });
}

// DEPadddep: one assignment l = r under the guard.  The assigned variable
// is the first next-state leaf of l (left before right); an "=" without one
// is a condition, not an assignment, and counts nothing.
void DEPadddep(tree *l, tree *r, tree *guard, const declarations &vars, depmatrix &m)
{
    const tree *x = nullptr;
    treeeach(l, [&](tree *n) {
        if (x == nullptr && isvar(n) && n->label[0] == 'O')
            x = n;
        return x == nullptr;
    });
    if (x == nullptr)
        return;
    if (isleaf(r) && r->label[0] == 'V' && std::strcmp(r->label + 1, x->label + 1) == 0)
        return;  // the frame x = x
    int row = vars.find(x->label + 1);
    if (row < 0)
        fatal("DEPadd");
    DEPaddnum(m, row, true, guard, vars);
    DEPaddnum(m, row, false, r, vars);
}

// DEPadd: every "=" node of the body, not entering "=" nodes.
void DEPadd(tree *body, tree *guard, const declarations &vars, depmatrix &m)
{
    treeeach(body, [&](tree *n) {
        if (!isop(n, '='))
            return true;
        DEPadddep(n->left, n->right, guard, vars, m);
        return false;
    });
}

// Union-find over the positions: the variables that share a transition or a
// conjunct of INIT.
struct groups {
    std::vector<int> up;
    explicit groups(int n) : up(size_t(n)) { std::iota(up.begin(), up.end(), 0); }
    int find(int x)
    {
        while (up[size_t(x)] != x)
            x = up[size_t(x)] = up[size_t(up[size_t(x)])];
        return x;
    }
    void join(const std::vector<int> &vs)
    {
        for (size_t i = 1; i < vs.size(); i++)
            up[size_t(find(vs[i]))] = find(vs[0]);
    }
};

groups sharing(tree *program, const declarations &vars)
{
    groups g(vars.n());
    for (tree *t : listelements(section(program, 2)))
        if (isop(t, ':'))
            g.join(touched(t, vars));
    for (tree *n : treeoperands(section(program, 1), "&")) {
        std::vector<int> vs;
        touched(n, vars, vs);
        g.join(vs);
    }
    return g;
}

// A number leaf: decimal digits only.
bool isnumber(const tree *t, long long &value)
{
    if (!isnumberleaf(t))
        return false;
    value = 0;
    for (const char *c = t->label; *c; c++) {
        if (!isdigitc(*c) || value > (1ll << 40))
            return false;
        value = value * 10 + (*c - '0');
    }
    return true;
}

// The position of the variable when the conjunct is a relation between
// one declared variable and a number that some value of the variable's
// range 0 .. its largest value satisfies (x = 2 with x : 0..3, x < 1, x != 0
// with x : 0..1); -1 for any other conjunct, of which the cone cannot tell
// whether it holds in some state.
int satisfiablealone(const tree *c, const declarations &vars)
{
    if (!isrelation(c) || !c->left || !c->right)
        return -1;
    char op = c->label[0];
    const tree *var = c->left, *num = c->right;
    if (!isvar(var)) {
        std::swap(var, num);
        // The number on the left: the relation read from the variable's side.
        op = mirroredrelation(op);
    }
    long long k = 0;
    if (!isvar(var) || var->label[0] != 'V' || !isnumber(num, k))
        return -1;
    int v = vars.find(var->label + 1);
    if (v < 0)
        return -1;
    long long hi = INFOupperbound(vars.decls[size_t(v)]->right);
    bool some = false;
    switch (op) {
    case '=': some = k <= hi; break;
    case '<': some = k > 0; break;
    case '>': some = k < hi; break;
    case '{': some = true; break;          // at most k: 0 is
    case '}': some = k <= hi; break;       // at least k
    case 'B': some = hi > 0 || k != 0; break;
    default: break;
    }
    return some ? v : -1;
}

// The variables outside the cone (in[v] false) that the cone must take in
// so that dropping the INIT conjuncts over variables outside it leaves the
// initial states as they are.  Conjuncts over different variables outside
// the cone are dropped together, and their conjunction holds in some state
// when each of them is a relation of its own variable that some value of
// its range satisfies; any other dropped conjunct (one that may hold
// nowhere, or a second one on the same variable) keeps its variables.
std::vector<int> initpinned(tree *init, const declarations &vars, const std::vector<bool> &in)
{
    std::vector<int> pinned;
    std::vector<char> once(size_t(vars.n()), 0);
    for (tree *c : treeoperands(init, "&")) {
        std::vector<int> vs;
        touched(c, vars, vs);
        if (vs.empty() || std::any_of(vs.begin(), vs.end(), [&](int v) { return in[size_t(v)]; }))
            continue;
        int v = satisfiablealone(c, vars);
        if (v >= 0 && !once[size_t(v)]) {
            once[size_t(v)] = 1;
            continue;
        }
        pinned.insert(pinned.end(), vs.begin(), vs.end());
    }
    return pinned;
}

// The operator read with the negations above it: F and G, U and R swap.
char dualtemporal(char c, bool neg)
{
    if (!neg)
        return c;
    switch (c) {
    case 'F': return 'G';
    case 'G': return 'F';
    case 'U': return 'R';
    case 'R': return 'U';
    default: return c;
    }
}

bool hastemporal(const tree *f)
{
    bool found = false;
    treeeach(const_cast<tree *>(f), [&](tree *n) {
        if (n->label[1] == '\0' && std::strchr("AEFGXUR", n->label[0]) && n->label[0] != '\0')
            found = true;
        return !found;
    });
    return found;
}

// 1 when the property, read with its negations, has only A G, A R, E F and
// E U as temporal operators: its verdict depends on the reachable states
// alone, so steps that change nothing cannot alter it.
bool reachabilityonly(const tree *f)
{
    struct item {
        const tree *n;
        bool neg;
        char q;  // the quantifier (as read) directly above, or 0
    };
    std::vector<item> todo;
    todo.push_back({f, false, 0});
    while (!todo.empty()) {
        item it = todo.back();
        todo.pop_back();
        const tree *n = it.n;
        if (n == nullptr || n->label[1] != '\0')
            continue;
        char c = n->label[0];
        if (c == '!') {
            todo.push_back({n->right, !it.neg, it.q});
        } else if (c == 'A' || c == 'E') {
            todo.push_back({n->right, it.neg, (c == 'A') != it.neg ? 'A' : 'E'});
        } else if (c == 'F' || c == 'G' || c == 'X' || c == 'U' || c == 'R') {
            char t = dualtemporal(c, it.neg);
            if (!((it.q == 'A' && (t == 'G' || t == 'R')) || (it.q == 'E' && (t == 'F' || t == 'U'))))
                return false;
            todo.push_back({n->left, it.neg, 0});
            todo.push_back({n->right, it.neg, 0});
        } else if (c == 'I' || c == '~') {
            // both polarities below: only state formulas are safe here
            if (hastemporal(n))
                return false;
        } else {
            todo.push_back({n->left, it.neg, 0});
            todo.push_back({n->right, it.neg, 0});
        }
    }
    return true;
}

// The names VAR declares.
std::unordered_set<std::string> declarednames(const tree *var)
{
    std::unordered_set<std::string> names;
    for (tree *d : listelements(const_cast<tree *>(var)))
        if (d->left)
            names.insert(d->left->label);
    return names;
}

bool someninlist(const tree *f, const std::unordered_set<std::string> &names)
{
    bool found = false;
    treeeach(const_cast<tree *>(f), [&](tree *n) {
        if (isvar(n) && !names.count(n->label + 1))
            found = true;
        return !found;
    });
    return found;
}

tree *simplify2(tree *f, const std::unordered_set<std::string> &names)
{
    treeeach(f, [&](tree *n) {
        if (!isrelation(n))
            return true;
        if (someninlist(n, names))
            treereplace(n, treeconst(1));
        return false;
    });
    return f;
}

// VAR becomes the list of the declarations given, the list's first node
// keeping its record; the old declarations and list nodes are released.
void replacevar(tree *var, const std::vector<tree *> &decls)
{
    if (var == nullptr || decls.empty())
        return;
    treereplace(var, listofelements(decls));
}

} // namespace

/* ---------------------------------------------------------------------
   Dependencies and the cone of influence
   --------------------------------------------------------------------- */

void depmatrix::add(int x, int v, int dk, int ck)
{
    counts &e = rows[size_t(x)][v];
    e.d += dk;
    e.c += ck;
    linked = false;
}

depmatrix::counts depmatrix::entry(int x, int v) const
{
    const auto &row = rows[size_t(x)];
    auto it = row.find(v);
    return it == row.end() ? counts{} : it->second;
}

const std::vector<int> &depmatrix::relatives(int x) const
{
    if (!linked) {
        links.assign(size_t(n), {});
        for (int r = 0; r < n; r++)
            for (const auto &[v, e] : rows[size_t(r)])
                if (e.d + e.c > 0) {
                    links[size_t(r)].push_back(v);
                    if (v != r)
                        links[size_t(v)].push_back(r);
                }
        for (std::vector<int> &l : links) {
            std::sort(l.begin(), l.end());
            l.erase(std::unique(l.begin(), l.end()), l.end());
        }
        linked = true;
    }
    return links[size_t(x)];
}

int DEPcalls(const prg *program)
{
    for (int k = 0; program->procs && program->procs[k]; k++)
        for (int i = 0; i < program->procs[k]->ntrans; i++)
            if (program->procs[k]->calls && program->procs[k]->calls[i])
                return 1;
    return 0;
}

depmatrix DEPmatrices(tree *program)
{
    declarations vars(section(program, 0));
    depmatrix m(vars.n());
    for (tree *t : listelements(section(program, 2))) {
        if (!isop(t, ':'))
            fatal("DEPanalysis");
        if (t->right)
            DEPadd(t->right, t->left, vars, m);
    }
    return m;
}

std::vector<int> DEPvarlist(tree *program, int k, const depmatrix &m, bool &seeded)
{
    tree *spec = section(program, 4);
    tree *property = k > 0 ? listget1n(spec, k) : nullptr;
    tree *fairness = section(program, 3);
    seeded = property != nullptr || fairness != nullptr;
    std::vector<int> cone;
    if (!seeded)
        return cone;

    declarations vars(section(program, 0));
    groups shared = sharing(program, vars);
    std::vector<bool> in(size_t(m.n), false);
    auto add = [&](int v) {
        if (v >= 0 && !in[size_t(v)]) {
            in[size_t(v)] = true;
            cone.push_back(v);
        }
    };
    // The seed: every variable with a V leaf in the fairness list or the
    // property.
    for (tree *f : {fairness, property})
        treeeach(f, [&](tree *n) {
            if (isvar(n) && n->label[0] == 'V')
                add(vars.find(n->label + 1));
            return true;
        });
    // The closure, in the order found.
    std::vector<std::vector<int>> members(size_t(m.n));
    for (int v = 0; v < m.n; v++)
        members[size_t(shared.find(v))].push_back(v);
    // The closure, then the variables of the INIT conjuncts that the cone
    // may not drop, and their closure, until none is left.
    for (size_t i = 0;;) {
        for (; i < cone.size(); i++) {
            int x = cone[i];
            for (int v : m.relatives(x))
                add(v);
            for (int v : members[size_t(shared.find(x))])
                add(v);
        }
        for (int v : initpinned(section(program, 1), vars, in))
            add(v);
        if (i == cone.size())
            return cone;
    }
}

int DEPexact(tree *program, int k, const std::vector<int> &cone)
{
    tree *property = k > 0 ? listget1n(section(program, 4), k) : nullptr;
    if (section(program, 3) == nullptr && property != nullptr && reachabilityonly(property))
        return 1;
    declarations vars(section(program, 0));
    std::vector<bool> in(size_t(vars.n()), false);
    for (int v : cone)
        in[size_t(v)] = true;
    for (tree *t : listelements(section(program, 2))) {
        std::vector<int> vs = touched(t, vars);
        if (!vs.empty() && std::none_of(vs.begin(), vs.end(), [&](int v) { return in[size_t(v)]; }))
            return 0;
    }
    return 1;
}

tree *DEPsimplify2(tree *f, const tree *var) { return simplify2(f, declarednames(var)); }

int DEPsomeninlist(const tree *f, const tree *var) { return someninlist(f, declarednames(var)) ? 1 : 0; }

void DEPsimp(tree *program, const std::vector<int> &cone)
{
    tree **var = PROGsection(program, 0);
    std::vector<tree *> decls = listelements(*var);
    std::vector<bool> in(decls.size(), false);
    for (int v : cone)
        in[size_t(v)] = true;
    // The old list nodes alone; the declarations are kept or released.
    std::vector<tree *> spine;
    for (tree *t = *var; t && isop(t, ';'); t = t->right)
        spine.push_back(t);
    for (tree *t : spine)
        treenodefree(t);
    std::vector<tree *> kept;
    for (size_t i = 0; i < decls.size(); i++) {
        if (in[i])
            kept.push_back(decls[i]);
        else
            treefree(decls[i]);
    }
    *var = listofelements(kept);

    std::unordered_set<std::string> names = declarednames(*var);
    if (tree **init = PROGsection(program, 1))
        *init = simplify2(*init, names);
    for (tree *t : listelements(section(program, 2))) {
        if (t->left && !isop(t->left, '^') && !isop(t->left, '_'))
            t->left = simplify2(t->left, names);
        t->right = simplify2(t->right, names);
    }
    if (tree **spec = PROGsection(program, 4))
        *spec = simplify2(*spec, names);
    program->right = treedopost(program->right, TLFnnfsimp);
}

/* ---------------------------------------------------------------------
   The dependency order
   --------------------------------------------------------------------- */

std::vector<int64_t> DEPcalcweight(const depmatrix &m)
{
    const size_t n = size_t(m.n);
    std::vector<int64_t> w0(n, 0);
    for (int i = 0; i < m.n; i++)
        for (int c : m.relatives(i)) {
            int64_t a = m.both(i, c);
            w0[size_t(i)] += a;
            w0[size_t(c)] += a;
        }
    std::vector<int64_t> w = w0;
    for (int i = 0; i < m.n; i++)
        for (int k : m.relatives(i)) {
            w[size_t(i)] += w0[size_t(k)];
            w[size_t(k)] += w0[size_t(i)];
        }
    return w;
}

void DEPsort(std::vector<int> &order, std::vector<int64_t> &w)
{
    for (size_t i = 0; i + 1 < order.size(); i++)
        for (size_t k = i + 1; k < order.size(); k++)
            if (w[i] < w[k]) {
                std::swap(w[i], w[k]);
                std::swap(order[i], order[k]);
            }
}

// The score of a relation with the variable at place d.
static int64_t placescore(int d) { return int64_t(1048576 / (d + 1) / (d + 1)); }

int64_t dweight(int p, int v, const std::vector<int> &order, const depmatrix &m)
{
    int64_t s = 0;
    for (int d = 0; d < p; d++)
        if (m.related(order[size_t(d)], v))
            s += placescore(d);
    return s;
}

void DEPrefine(std::vector<int> &order, std::vector<int64_t> &w, const depmatrix &m)
{
    const int n = static_cast<int>(order.size());
    // score[v]: dweight(p, v) for the current place p, kept up to date as
    // the places before p are fixed one by one.
    std::vector<int64_t> score(size_t(m.n), 0);
    for (int p = 1; p < n; p++) {
        int fixed = order[size_t(p - 1)];
        for (int v : m.relatives(fixed))
            score[size_t(v)] += placescore(p - 1);
        int64_t best = score[size_t(order[size_t(p)])];
        for (int q = p + 1; q < n; q++) {
            int64_t t = score[size_t(order[size_t(q)])];
            if (best < t) {
                std::swap(order[size_t(p)], order[size_t(q)]);
                std::swap(w[size_t(p)], w[size_t(q)]);
                best = t;
            } else if (best != 0 && w[size_t(q)] > w[size_t(p)]) {
                std::swap(order[size_t(p)], order[size_t(q)]);
                std::swap(w[size_t(p)], w[size_t(q)]);
                best = 1;
            }
        }
    }
}

std::vector<int> DEPorder(const depmatrix &m)
{
    std::vector<int> order(size_t(m.n));
    std::iota(order.begin(), order.end(), 0);
    std::vector<int64_t> w = DEPcalcweight(m);
    DEPsort(order, w);
    DEPrefine(order, w, m);
    return order;
}

void DEPanalysis(tree *program, int k)
{
    depmatrix m = DEPmatrices(program);
    if (k <= 0) {
        tree *var = section(program, 0);
        std::vector<tree *> decls = listelements(var);
        std::vector<tree *> copies;
        for (int i : DEPorder(m))
            copies.push_back(treecopy(decls[size_t(i)]));
        replacevar(var, copies);
        return;
    }
    bool seeded = false;
    std::vector<int> cone = DEPvarlist(program, k, m, seeded);
    // An empty cone would leave no state variable at all; the program then
    // stays whole, as it does when the cone holds every variable.
    if (!seeded || cone.empty() || static_cast<int>(cone.size()) >= m.n)
        return;
    if (!DEPexact(program, k, cone))
        return;
    DEPsimp(program, cone);
}

/* ---------------------------------------------------------------------
   The variable-order file
   --------------------------------------------------------------------- */

// A generated name past the label limit ends the run, naming the line.
static void checkedname(const std::string &name, int lineno)
{
    if (name.size() > TREE_LABEL_MAX) {
        std::printf("in varfile:\nline %i: %s longer than %i characters\n", lineno, name.c_str(), TREE_LABEL_MAX);
        fatal("label length");
    }
}

// The numbers in the brackets of a text from position at: "[a..b]" gives
// b (the last number of the bracket), "[i]" gives i.
static std::vector<long long> bracketnumbers(const std::string &s, size_t at)
{
    std::vector<long long> nums;
    while (at < s.size() && s[at] == '[') {
        size_t close = s.find(']', at);
        std::string inner = s.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
        size_t dots = inner.rfind("..");
        nums.push_back(std::atoll(inner.c_str() + (dots == std::string::npos ? 0 : dots + 2)));
        if (close == std::string::npos)
            break;
        at = close + 1;
    }
    return nums;
}

std::string var_order_vn(const std::string &line, const tree *declared, int lineno)
{
    std::string name = line;
    for (size_t br; (br = name.find('[')) != std::string::npos;) {
        std::string prefix = name.substr(0, br + 1);
        if (const tree *d = treesearchvarlist(prefix.c_str(), static_cast<int>(prefix.size()),
                                              const_cast<tree *>(declared))) {
            // The element of the array: row-major over the declared sizes.
            const std::string decl = d->left->label;
            size_t dbr = decl.find('[');
            std::vector<long long> sizes = bracketnumbers(decl, dbr);
            std::vector<long long> index = bracketnumbers(name, br);
            long long flat = 0;
            for (size_t j = 0; j < index.size() && j < sizes.size(); j++) {
                long long behind = 1;
                for (size_t k = j + 1; k < sizes.size(); k++)
                    behind *= sizes[k] + 1;
                flat += index[j] * behind;
            }
            std::string element = decl.substr(0, dbr) + "_x_" + std::to_string(flat);
            checkedname(element, lineno);
            return element;
        }
        // No such array: the first bracket becomes "_x_" and its text, and
        // the rest is looked up again.
        size_t close = name.find(']', br);
        std::string inner = name.substr(br + 1, close == std::string::npos ? std::string::npos : close - br - 1);
        name = name.substr(0, br) + "_x_" + inner + (close == std::string::npos ? "" : name.substr(close + 1));
        checkedname(name, lineno);
        if (name.find('[') == std::string::npos) {
            std::printf("%s\n", line.c_str());
            fatal("varfile 1");
        }
    }
    return name;
}

int var_order(prg *program, const char *path)
{
    std::vector<std::string> lines;
    if (!filelines(path, lines))
        return 0;
    tree *var = section(program->PROG, 0);
    declarations vars(var);
    std::vector<bool> used(size_t(vars.n()), false);
    std::vector<tree *> ordered;
    int lineno = 0;
    for (const std::string &line : lines) {
        std::string name = var_order_vn(line, program->VLIST, ++lineno);
        int v = vars.find(name.c_str());
        if (v < 0) {
            std::printf("in varfile:\n%s\n", name.c_str());
        } else if (used[size_t(v)]) {
            std::printf("in varfile:\n%s named twice\n", name.c_str());
        } else {
            used[size_t(v)] = true;
            ordered.push_back(treecopy(vars.decls[size_t(v)]));
        }
    }
    for (int v = 0; v < vars.n(); v++)
        if (!used[size_t(v)])
            ordered.push_back(treecopy(vars.decls[size_t(v)]));
    replacevar(var, ordered);
    return 1;
}

// Rewriting passes of the integer program tree: the passes `f2p1` runs in
// the order of the loader's pass table (f2p_passes.cpp); declared in
// f2p1.h, the three array passes live in f2p_array.cpp.
//
// The loader leaves transitions as the modeller wrote them: a body assigns
// some variables with "=", a plain name means the value before the step, the
// left side of an assignment the value after it, and everything unmentioned
// keeps its value.  These passes make all of that explicit for the Boolean
// encoding: frames, V/O prefixes, a check that every name is declared, scalar array
// elements, the meaning of "-1" and "*", next-state relations in bodies, and
// negation normal form.  Every walk keeps its pending nodes on an explicit
// stack, so long lists and deep formulas cannot exhaust the call stack.
#include "program/f2p1.h"
#include "program/program.h"

#include "base/context.h"
#include "base/tree.h"
#include "base/util.h"
#include "formula/tlf.h"
#include "formula/tree_build.h"
#include "formula/label.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

static bool isop(const tree *t, char c) { return t && t->label[0] == c && t->label[1] == '\0'; }
static bool isrelation(const tree *t, const char *set)
{
    return t && t->label[0] != '\0' && t->label[1] == '\0' && std::strchr(set, t->label[0]);
}

// Calls f on every element of a list (the last one is not wrapped).
template <typename F>
static void eachelement(tree *list, F f)
{
    for (tree *l = list; l; l = isop(l, ';') ? l->right : nullptr)
        f(isop(l, ';') ? l->left : l);
}

// Puts the prefix character in front of the label.
static void addprefix(tree *t, char c)
{
    size_t n = std::strlen(t->label);
    if (n + 1 > static_cast<size_t>(TREE_LABEL_MAX))
        fatal("label length");
    std::memmove(t->label + 1, t->label, n + 1);
    t->label[0] = c;
}

// The type of the declaration named exactly `name`, or NULL.
static const tree *declaredtype(const char *name, tree *var)
{
    const tree *type = nullptr;
    bool found = false;
    eachelement(var, [&](tree *d) {
        if (!found && d && isop(d, ':') && d->left && std::strcmp(d->left->label, name) == 0) {
            found = true;
            type = d->right;
        }
    });
    return type;
}

// The declared type of the variable that a relation's left operand names: a
// V or O leaf, or a selection over array elements (all of which have their
// array's type: the first element is taken).  NULL when it names none.
static const tree *lefttype(const tree *t, tree *var)
{
    while (t && (isop(t, 'M') || isop(t, 'N')))
        t = isop(t, 'M') ? t->left : t->right;
    if (!isleaf(t) || (t->label[0] != 'V' && t->label[0] != 'O'))
        return nullptr;
    return declaredtype(t->label + 1, var);
}

// Stops the run for a relation whose left side names no variable, after
// writing the relation on standard output.
[[noreturn]] static void badrelation(const tree *t, const char *tag)
{
    treewrite(t, stdout);
    std::printf("\n");
    fatal(tag);
}

namespace {
// The declared names of a VAR list, and the "a[" prefixes of its arrays.
struct declarations {
    std::unordered_set<std::string> names;
    std::unordered_set<std::string> arrays;

    explicit declarations(tree *var)
    {
        eachelement(var, [&](tree *d) {
            if (!d || !isop(d, ':') || !d->left)
                return;
            names.insert(d->left->label);
            if (const char *open = std::strchr(d->left->label, '['))
                arrays.insert(std::string(d->left->label, static_cast<size_t>(open - d->left->label) + 1));
        });
    }

    // A name is declared exactly; a reference a[...] by its "a[".
    bool has(const char *label) const
    {
        const char *open = std::strchr(label, '[');
        return open ? arrays.count(std::string(label, static_cast<size_t>(open - label) + 1)) > 0
                    : names.count(label) > 0;
    }
};

// A label that names something: it begins with a letter or "_" and is not
// the constant false "_".
bool isname(const tree *t)
{
    char c = t->label[0];
    return (isletterc(c) || c == '_') && std::strcmp(t->label, "_") != 0;
}
}  // namespace

/* ---------------------------------------------------------------------
   Frame completion
   --------------------------------------------------------------------- */

tree *PROGaddeq_constructeq(tree *var)
{
    std::vector<const char *> names;
    eachelement(var, [&](tree *d) {
        if (!d || !isop(d, ':') || !d->left)
            fatal("read");
        names.push_back(d->left->label);
    });
    tree *eq = nullptr;
    for (size_t k = names.size(); k-- > 0;) {
        tree *x = treecompose("=", treecompose(names[k], nullptr, nullptr),
                              treecompose(names[k], nullptr, nullptr));
        eq = eq ? treecompose("&", x, eq) : x;
    }
    return eq;
}

int PROGaddeq_modify(tree *eq, const tree *body)
{
    int taken = 0;
    treeeach(eq, [&](tree *n) {
        if (isop(n, '&')) {
            // Both operands are equalities or further "&" nodes.
            if (!n->left || !n->right)
                fatal("modify");
            return true;
        }
        if (!isop(n, '=') || !n->left)
            fatal("modify");
        // An array matches every reference a[...] by its name and "[".
        const char *x = n->left->label;
        int len = std::strchr(x, '[') ? arrayindex(n->left) : 0;
        if (tree *found = treesearchvarall(x, len, body)) {
            taken += treesizeof('&', found);
            treereplace(n, found);
        }
        return false;
    });
    return taken;
}

// A body part that frame completion would drop although it speaks of a
// name: a conjunct (below "&" and "|") that is no relation whose left
// operand names a declared variable (an arithmetic term such as x + 1 is
// none).  Constant parts (1 = 1, "^") may go.
static void checkdropped(const tree *body, const declarations &decl)
{
    std::vector<const tree *> todo{body};
    while (!todo.empty()) {
        const tree *c = todo.back();
        todo.pop_back();
        if (!c)
            continue;
        if (isop(c, '&') || isop(c, '|')) {
            todo.push_back(c->right);
            todo.push_back(c->left);
            continue;
        }
        if (isrelation(c, "<=>B{}?@") && c->left && decl.has(c->left->label))
            continue;
        bool names = false;
        treeeach(const_cast<tree *>(c), [&](tree *n) {
            names = names || isname(n);
            return !names;
        });
        if (names) {
            std::string text;
            treewrites(c, text);
            fatalname("assignment", "part of a transition body that assigns no declared variable", text);
        }
    }
}

void PROGaddeq(tree *list, tree *var)
{
    if (qeblog)
        std::fprintf(qeblog, "\nREPLACED VARIABLES\n");
    declarations decl(var);
    eachelement(list, [&](tree *t) {
        if (!isop(t, ':'))
            return;
        tree *frame = PROGaddeq_constructeq(var);
        if (!frame)
            frame = treeconst(1);  // no variables: nothing to say about the step
        checkdropped(t->right, decl);
        int eq = treesizeof('&', t->right);
        int replaced = PROGaddeq_modify(frame, t->right);
        int diff = eq - replaced;
        if (qeblog) {
            std::fprintf(qeblog, "diff %i; eq %i; replaced %i;\n", diff, eq, replaced);
            if (diff > 0) {
                treewrite(t->right, qeblog);
                std::fprintf(qeblog, "\n");
            }
        }
        treefree(t->right);
        t->right = frame;
    });
}

/* ---------------------------------------------------------------------
   Next-state and V/C marking, constants
   --------------------------------------------------------------------- */

void PROGaddnext_assign(tree *body)
{
    treeeach(body, [](tree *n) {
        if (isop(n, '=') && n->left && !isdigitc(n->left->label[0])) {
            addprefix(n->left, 'O');
            return false;
        }
        return true;
    });
}

void PROGaddnext(tree *t)
{
    treeeach(t, [](tree *n) {
        if (!isop(n, ':'))
            return true;
        PROGaddnext_assign(n->right);
        return false;
    });
}


void PROGaddvc(tree *t, tree *var)
{
    declarations decl(var);
    treeeach(t, [&](tree *n) {
        if (n->label[0] >= 'a' && n->label[0] <= 'z')
            addprefix(n, decl.has(n->label) ? 'V' : 'C');
        return true;
    });
}

void PROGcheckdeclared(tree *program)
{
    declarations decl(program->left);
    std::function<void(tree *, bool)> check = [&](tree *part, bool marker) {
        treeeach(part, [&](tree *n) {
            // P : g in a guarantee says that g speaks of the state before
            // the call: P is no name.
            if (marker && isop(n, ':') && n->left && !n->left->left && !n->left->right &&
                std::strcmp(n->left->label, "P") == 0) {
                check(n->right, false);
                return false;
            }
            if (!n->left && !n->right && isname(n) && !decl.has(n->label))
                fatalname("undeclared", "undeclared name", n->label);
            // A number with a name glued to it ('7x', two words whose blank
            // is gone) is no number.
            auto wordc = [](char c) { return isletterc(c) || c == '_'; };
            if (!n->left && !n->right && isdigitc(n->label[0]) &&
                std::any_of(n->label, n->label + std::strlen(n->label), wordc))
                fatalname("undeclared", "undeclared name", n->label);
            return true;
        });
    };
    // INIT and TRANS; then fairness and properties, or the assumption and
    // guarantee of a procedure summary.
    tree *rest = program->right;
    if (rest && islabel(rest, "#")) {
        check(rest->left, false);
        rest = rest->right;
        if (rest && islabel(rest, "#")) {
            check(rest->left, false);
            rest = rest->right;
        }
    }
    check(rest, true);
}

void PROGsummarylocals(tree *program)
{
    declarations decl(program->left);
    for (int k = 1; k <= 2; k++)
        if (tree **part = PROGsection(program, k))
            treeeach(*part, [&](tree *n) {
                if (!n->left && !n->right && isname(n) && !decl.has(n->label))
                    PROGsetlabel(n, "0");
                return true;
            });
}

void PROGreplaceconstants(tree *t)
{
    treeeach(t, [](tree *n) {
        if (n->label[0] != 'C')
            return true;
        if (qeblog)
            std::fprintf(qeblog, "\nREPLACED CONSTANTS: %s\n", n->label);
        // No name is read as the digits it holds.
        fatalname("undeclared", "undeclared name", n->label + 1);
    });
}

/* ---------------------------------------------------------------------
   "-1", "*" and relations in bodies
   --------------------------------------------------------------------- */

int PROGism1(const tree *r)
{
    if (!isrelation(r, "<=>B{}") || !r->left || !r->right)
        return 0;
    const tree *m = r->right;
    return isop(m, '-') && !m->left && isleaf(m->right) && std::strcmp(m->right->label, "1") == 0;
}

void PROGreplacem1(tree *t, tree *var)
{
    treeeach(t, [&](tree *n) {
        if (!PROGism1(n))
            return true;
        const tree *type = lefttype(n->left, var);
        if (!type)
            badrelation(n, "maximum");
        treefree(n->right);
        n->right = treenum(ran(type, 1));
        return false;
    });
}

int PROGisstar(const tree *n) { return isop(n, '=') && n->right && n->right->label[0] == '\0'; }

// The count conditions of channels stay on the current state.  The channel
// pass turns a send on c into (c_x_ < N) & (c_x_ = c_x_ + 1) & (c[c_x_] = e)
// and a receive into (c_x_ > 0) & (c_x_ = c_x_ - 1) & ...: the relations
// over the counter c_x_ test how many messages the channel holds before the
// step, and must not become next-state constraints like the other relations
// of a body.  The counter itself is their mark, and nothing more is asked of
// the channel pass than the shape it makes anyway:
// - a channel counter is a declaration named c_x_ (the channel's name and
//   "_x_") standing directly before the channel's first slot: c[0..N-1]
//   while the slots are an array, c_x_0 once they are element variables;
// - a count condition is a relation in a body whose left operand is the V
//   leaf of a channel counter (the counter must be on the left anyway, or
//   the frame completion would drop the condition).
// No name of a model can take the counter's place: names with "_x_" are the
// system's own.
static std::unordered_set<std::string> channelcounters(tree *var)
{
    std::vector<const char *> names;
    eachelement(var, [&](tree *d) {
        names.push_back(d && isop(d, ':') && d->left ? d->left->label : "");
    });
    std::unordered_set<std::string> counters;
    for (size_t k = 0; k + 1 < names.size(); k++) {
        std::string c = names[k];
        if (c.size() <= 3 || c.compare(c.size() - 3, 3, "_x_") != 0)
            continue;
        std::string slots = c.substr(0, c.size() - 3) + "[";
        if (std::strncmp(names[k + 1], slots.c_str(), slots.size()) == 0 || c + "0" == names[k + 1])
            counters.insert(c);
    }
    return counters;
}

// The range constraint of the next value that x = * leaves free.
static tree *starconstraint(const tree *n, tree *var)
{
    const tree *type = lefttype(n->left, var);
    if (!type)
        badrelation(n, "star");
    int lo = ran(type, 0);
    int hi = ran(type, 1);
    if (isleaf(n->left))
        return treevarconstr(n->left->label, lo, hi);
    // An array element: the same constraint on the selected value.
    tree *upper = treecompose("{", treecopy(n->left), treenum(hi));
    if (lo == 0)
        return upper;
    return treecompose("&", treecompose("{", treenum(lo), treecopy(n->left)), upper);
}

static void starbody(tree *body, tree *var, const std::unordered_set<std::string> &counters)
{
    treeeach(body, [&](tree *n) {
        if (PROGisstar(n)) {
            treereplace(n, starconstraint(n, var));
            return false;
        }
        if (isop(n, '='))
            return false;  // an assignment, marked already
        if (!isrelation(n, "<>B{}"))
            return true;
        if (isleaf(n->left) && n->left->label[0] == 'V' && counters.count(n->left->label + 1))
            return false;  // a channel's count condition
        for (tree *o : {n->left, n->right})
            if (isleaf(o) && o->label[0] == 'V')
                o->label[0] = 'O';
        return false;
    });
}

void PROGreplacestarORcond(tree *t, tree *var, int inbody)
{
    std::unordered_set<std::string> counters = channelcounters(var);
    if (inbody) {
        starbody(t, var, counters);
        return;
    }
    treeeach(t, [&](tree *n) {
        if (!isop(n, ':'))
            return true;
        starbody(n->right, var, counters);
        return false;
    });
}

/* ---------------------------------------------------------------------
   The passes in their order
   --------------------------------------------------------------------- */

void PROGaddnextv(tree *transition, int flag, tree *var)
{
    if (flag)
        PROGaddnext(transition);
    PROGaddvc(transition, var);
    PROGreplaceconstants(transition);
}

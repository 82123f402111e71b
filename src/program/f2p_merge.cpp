// Loading a model, second part: from the module list to one program tree.
// For-guards are expanded, every process instance becomes a renamed copy of
// its module's body, the processes are numbered ("pid") and joined into one
// VAR, INIT, TRANS, FAIRNESS and SPEC, nested guards are flattened, and
// fairness on "running" gets the process identifier p_id_.  Run by the
// loader's passes "for-guards", "merge", "nested guards" and "running"
// (f2p_passes.cpp); the instance copy is also used for procedure
// instances.
//
// Transition nodes are shared between TRANS and the process table: every
// pass here rewrites a transition node in place (its record stays), so the
// table keeps seeing the element that stands in TRANS.
#include "program/f2p.h"
#include "text/moddef.h"

#include "base/util.h"
#include "formula/label.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static bool islower(char c) { return c >= 'a' && c <= 'z'; }

// Every node of the tree, children before their node (collected before any
// of them is changed, so nodes a caller puts in are not visited).
static std::vector<tree *> postorder(tree *t)
{
    std::vector<tree *> out;
    treeeachpost(t, [&out](tree *n) { out.push_back(n); });
    return out;
}

/* ---------------------------------------------------------------------
   For-guards
   --------------------------------------------------------------------- */

// The loop of a for-guard label "for<v>in[lo..hi]", v a name: its variable
// and bounds; false for any other label (a name that merely begins with
// "for" included).
static bool forloop(const char *label, std::string &var, long long &lo, long long &hi)
{
    if (std::strncmp(label, "for", 3) != 0)
        return false;
    const char *in = std::strstr(label + 3, "in[");
    if (!in || in == label + 3)
        return false;
    for (const char *c = label + 3; c < in; c++)
        if (!isnamec(*c))
            return false;
    // in[ lo .. hi ]
    const char *p = in + 3;
    long long v[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        if (!isdigitc(*p))
            return false;
        for (; isdigitc(*p); p++)
            if ((v[k] = v[k] * 10 + (*p - '0')) > INT_MAX)
                fatal("range bound");
        if (k == 0) {
            if (std::strncmp(p, "..", 2) != 0)
                return false;
            p += 2;
        }
    }
    if (std::strcmp(p, "]") != 0)
        return false;
    var.assign(label + 3, static_cast<size_t>(in - (label + 3)));
    lo = v[0];
    hi = v[1];
    return true;
}

// The loop and body of a for-guard, or false for any other node.
static bool forguard(tree *n, std::string &var, long long &lo, long long &hi, tree *&body)
{
    if (!islabel(n, ":"))
        return false;
    if (n->left && forloop(n->left->label, var, lo, hi)) {
        body = n->right;
        return true;
    }
    if (!n->left && islabel(n->right, ":") && n->right->left && forloop(n->right->left->label, var, lo, hi)) {
        body = n->right->right;
        return true;
    }
    return false;
}

void PROGreplacefor(tree *t)
{
    // The copies are bounded as the text layer bounds its for-loops: at
    // most MODTEXTMAX characters of copies in all (written compactly), and
    // no chain deeper than the parser makes.
    size_t made = 0;
    // A replaced node is entered afterwards, so loops inside a loop's body
    // are expanded in every copy.
    treeeach(t, [&made](tree *n) {
        std::string var;
        long long lo, hi;
        tree *body;
        if (forguard(n, var, lo, hi, body)) {
            if (hi >= lo) {
                std::string text;
                treewrites(body, text);
                long long copies = hi - lo + 1;
                if (copies > TREE_DEPTH_MAX)
                    fatalname("nesting depth", "for-guard with more values than the depth limit", var);
                made += static_cast<size_t>(copies) * (text.size() + 1);
                if (made > MODTEXTMAX)
                    fatalname("FOR text too long", "for-guard", var);
            }
            tree *all = treeconst(1);
            for (long long v = lo; v <= hi; v++) {
                tree *copy = treecopy(body);
                treereplacestring(copy, var.c_str(), std::to_string(v).c_str());
                all = treecompose("&", all, copy);
            }
            // The node keeps its record; the loop and its body are released.
            treereplace(n, all);
        }
        return true;
    });
}

/* ---------------------------------------------------------------------
   Instances
   --------------------------------------------------------------------- */

// A renaming: labels equal to `name` (or, for labels with "[", beginning
// with it) take the partner; both are owned by the pair list.
struct renaming {
    tree *name;
    tree *partner;
};

static void replacenames(tree *t, const std::vector<renaming> &pairs);

// An index text with the renamings applied, in parenthesised text form.
static std::string renameindex(const std::string &text, const std::vector<renaming> &pairs)
{
    std::string buf = text;
    tree *t = string2tree(buf.data());
    replacenames(t, pairs);
    std::string out;
    treewrites(t, out);
    treefree(t);
    return out;
}

// A label with "[": the name before it renamed (first pair that applies),
// then every bracket group's index text renamed.
static void renamearray(tree *n, const std::vector<renaming> &pairs)
{
    for (const renaming &r : pairs)
        if (stringreplacestringfixlength(n, r.name, r.partner))
            break;
    std::string label = n->label, out;
    size_t i = 0;
    while (i < label.size()) {
        if (label[i] != '[') {
            out += label[i++];
            continue;
        }
        size_t j = i + 1;
        for (int depth = 1; j < label.size(); j++) {
            if (label[j] == '[')
                depth++;
            else if (label[j] == ']' && --depth == 0)
                break;
        }
        if (j >= label.size()) {
            // no closing bracket: the rest stays as it is
            out += label.substr(i);
            break;
        }
        out += "[" + renameindex(label.substr(i + 1, j - i - 1), pairs) + "]";
        i = j + 1;
    }
    PROGsetlabel(n, "%s", out.c_str());
}

// Post-order over the tree: a name without "[" equal to a pair's name is
// replaced by a copy of its partner (which is not walked again); a name with
// "[" is renamed by renamearray.  Only labels that begin with a lower-case
// letter are names.
static void replacenames(tree *t, const std::vector<renaming> &pairs)
{
    for (tree *n : postorder(t)) {
        if (!islower(n->label[0]))
            continue;
        if (!std::strchr(n->label, '[')) {
            for (const renaming &r : pairs)
                if (std::strcmp(n->label, r.name->label) == 0) {
                    treereplace(n, treecopy(r.partner));
                    break;
                }
        } else {
            renamearray(n, pairs);
        }
    }
}

// A name ending in "[]" is cut to "[", so that an array matches as a prefix.
static void cleanname(tree *t)
{
    size_t n = std::strlen(t->label);
    if (n >= 2 && t->label[n - 2] == '[' && t->label[n - 1] == ']')
        t->label[n - 1] = '\0';
}

tree *treecopyreplace(const tree *instance, textmodule *modules)
{
    if (!islabel(instance, ":") || !instance->left || !islabel(instance->right, ":") || !instance->right->left)
        fatal("module");
    const char *p = instance->left->label;
    const char *m = instance->right->left->label;
    textmodule *mod = modules;
    while (mod && !(mod->PAR && mod->PAR->left && std::strcmp(mod->PAR->left->label, m) == 0))
        mod = mod->next;
    if (!mod)
        fatal("module");
    tree *body = treecopy(mod->PROG);

    // Locals first: x becomes p.x, an array a[...] matches as a[ and
    // becomes p.a[.
    std::vector<renaming> pairs;
    tree **var = PROGsection(body, 0);
    for (tree *d : listelements(var ? *var : nullptr)) {
        if (!islabel(d, ":") || !d->left)
            continue;
        std::string name = d->left->label;
        size_t b = name.find('[');
        if (b != std::string::npos)
            name = name.substr(0, b + 1);
        pairs.push_back({treecompose(name.c_str(), nullptr, nullptr), PROGleaf("%s.%s", p, name.c_str())});
    }
    // Then the formals, walked in parallel with the actuals.
    const tree *f = mod->PAR->right;
    const tree *a = instance->right->right;
    while (f && a) {
        const tree *fe = islabel(f, "|") ? f->left : f;
        const tree *ae = islabel(a, "|") ? a->left : a;
        if (fe && ae && islower(fe->label[0])) {
            tree *name = treecopy(fe);
            tree *partner = treecopy(ae);
            cleanname(name);
            if (!partner->left && !partner->right)
                cleanname(partner);
            // An array formal given a plain array name: the name takes the
            // bracket too, so that buf[i] becomes a[i] (not "ai]").
            size_t nl = std::strlen(name->label), pl = std::strlen(partner->label);
            if (nl && name->label[nl - 1] == '[' && !partner->left && !partner->right && pl &&
                partner->label[pl - 1] != '[')
                PROGsetlabel(partner, "%s[", partner->label);
            pairs.push_back({name, partner});
        }
        f = islabel(f, "|") ? f->right : nullptr;
        a = islabel(a, "|") ? a->right : nullptr;
    }

    replacenames(body, pairs);
    for (renaming &r : pairs) {
        treefree(r.name);
        treefree(r.partner);
    }
    return body;
}

void replacepid1(tree *t, const char *text, const char *name)
{
    bool pid = std::strcmp(name, "pid") == 0 && std::strlen(text) == 3;
    for (tree *n : postorder(t)) {
        if (std::strcmp(n->label, name) == 0) {
            PROGsetlabel(n, "%s", text);
            continue;
        }
        if (!pid)
            continue;
        // "pid" ending a name after a separator ('x_pid', 'a.pid'), not
        // the end of a word such as 'rapid'.
        for (char *s = std::strstr(n->label + 1, "pid"); s; s = std::strstr(s + 1, "pid"))
            if (!isnamec(s[3]) && !isalnumc(s[-1]))
                std::memcpy(s, text, 3);
    }
}

/* ---------------------------------------------------------------------
   Fairness and property parts
   --------------------------------------------------------------------- */

tree *specmergeg1(tree *raw)
{
    // "#"(";"(marker, F), S): FAIRNESS and properties.
    if (islabel(raw, "#") && islist(raw->left)) {
        tree *marked = raw->left;
        raw->left = marked->right;
        treefree(marked->left);
        treenodefree(marked);
        return raw;
    }
    // ";"(marker, F) with an "=" marker: FAIRNESS only.
    if (islist(raw) && islabel(raw->left, "=")) {
        treefree(raw->left);
        PROGsetlabel(raw, "#");
        raw->left = raw->right;
        raw->right = nullptr;
        return raw;
    }
    return treecompose("#", nullptr, raw);
}

void reprunning2(tree *t, int k)
{
    for (tree *n : postorder(t)) {
        if (std::strcmp(n->label, "running") != 0)
            continue;
        tree *eq = k < 0 ? treecompose("=", treenum(1), treenum(1))
                         : treecompose("=", treecompose("p_id_", nullptr, nullptr), treenum(k));
        treereplace(n, eq);
    }
}

tree *specmerge(tree *normalised, tree *raw, int k)
{
    tree *n = specmergeg1(raw);
    reprunning2(n->left, k);
    normalised->left = listmerge(normalised->left, n->left);
    normalised->right = listmerge(normalised->right, n->right);
    treenodefree(n);
    return normalised;
}

/* ---------------------------------------------------------------------
   Process merging
   --------------------------------------------------------------------- */

// A process table entry for the listelements of a transition list (the same
// nodes).
static proc *procof(tree *trans)
{
    std::vector<tree *> t = listelements(trans);
    proc *p = prscr(static_cast<int>(t.size()));
    for (size_t i = 0; i < t.size(); i++)
        p->trans[i] = t[i];
    return p;
}

static proc **proctable(const std::vector<proc *> &procs)
{
    proc **table = static_cast<proc **>(std::calloc(procs.size() + 1, sizeof(proc *)));
    if (!table)
        fatal("memory");
    for (size_t i = 0; i < procs.size(); i++)
        table[i] = procs[i];
    return table;
}

// At most 1000 processes: the number replaces "pid" in three characters.
static const int PROCMAX = 1000;

tree *PROGmerge(textmodule *modules, prg *program)
{
    textmodule *main = modules;
    tree *level3 = main->PROG->right->right;
    level3->right = specmergeg1(level3->right);

    if (!main->next || main->next->TYPE == 'P') {
        tree *P = treecopy(main->PROG);
        program->PRCNT = 1;
        program->procs = proctable({procof(*PROGsection(P, 2))});
        return P;
    }

    tree *var = treecopy(main->PROG->left);
    tree *init = treecopy(main->PROG->right->left);
    tree *S = treecopy(level3->right);
    tree *trans = nullptr;
    std::vector<proc *> procs;
    for (tree *item : listelements(level3->left)) {
        int k = static_cast<int>(procs.size());
        if (k >= PROCMAX)
            fatal("process count");
        tree *I = treecopyreplace(item, main->next);
        char number[16];
        std::snprintf(number, sizeof number, "%03d", k);
        replacepid1(I, number, "pid");
        // I is "#"(VAR, "#"(INIT, "#"(TRANS, S4))): its parts move over and
        // its three "#" nodes are released.
        tree *l1 = I->right, *l2 = l1->right;
        var = listmerge(var, I->left);
        init = treecompose("&", init, l1->left);
        procs.push_back(procof(l2->left));
        trans = listmerge(trans, l2->left);
        S = specmerge(S, l2->right, k);
        treenodefree(l2);
        treenodefree(l1);
        treenodefree(I);
    }
    if (!S->right)
        S->right = treecompose("=", treenum(1), treenum(1));
    program->PRCNT = static_cast<int>(procs.size());
    program->procs = proctable(procs);
    return treecompose("#", var, treecompose("#", init, treecompose("#", trans, S)));
}

/* ---------------------------------------------------------------------
   Nested guards
   --------------------------------------------------------------------- */

void PROGreplacecolon(tree *t, textmodule *modules)
{
    if (!islabel(t, ":") || !t->left)
        return;
    std::vector<tree *> guards = {t->left};
    std::vector<tree *> inner;
    tree *r = t->right;
    // A call of a PROCEDURE as the body is no nested guard.
    while (islabel(r, ":") && r->left && !isnodeprocedure(r->left->label, modules)) {
        guards.push_back(r->left);
        inner.push_back(r);
        r = r->right;
    }
    if (inner.empty())
        return;
    // g1 : (g2 : (g3 : b)) is (g1 & (g2 & g3)) : b, the inner levels first.
    tree *g = guards.back();
    for (size_t i = guards.size() - 1; i-- > 1;)
        g = treecompose("&", guards[i], g);
    t->left = treecompose("&", guards[0], g);
    t->right = r;
    for (tree *n : inner)
        treenodefree(n);
}

void PROGreplacesemiand(tree *node)
{
    if (islist(node))
        node->label[0] = '&';
}

/* ---------------------------------------------------------------------
   "running" fairness
   --------------------------------------------------------------------- */

void fnesscheck(tree *program)
{
    tree **fairness = PROGsection(program, 3);
    if (!fairness)
        fatal("checkfness");
    reprunning2(*fairness, -1);
}

tree *fnessaddvlist(tree *var, int count)
{
    tree *decl = treecompose(":", treecompose("p_id_", nullptr, nullptr), PROGleaf("0..%i", count - 1));
    return listmerge(var, decl);
}

void fnessaddilist(tree *init)
{
    tree *rest = treecompose(init->label, init->left, init->right);
    init->label[0] = '&';
    init->label[1] = '\0';
    init->left = treecompose("=", treecompose("p_id_", nullptr, nullptr), treenum(0));
    init->right = rest;
}

void fnessaddt(tree *transition, int k)
{
    tree *mark = treecompose("=", treecompose("p_id_", nullptr, nullptr), treenum(k));
    transition->right = treecompose("&", mark, transition->right);
}

void fnessaddprog(prg *program)
{
    tree *P = program->PROG;
    fnesscheck(P);
    if (!treesearch("p_id_", 0, *PROGsection(P, 3)))
        return;
    tree **var = PROGsection(P, 0);
    *var = fnessaddvlist(*var, program->PRCNT);
    tree **init = PROGsection(P, 1);
    if (*init)
        fnessaddilist(*init);
    else
        *init = treecompose("=", treecompose("p_id_", nullptr, nullptr), treenum(0));
    // Through the table entries: the nodes are those of TRANS.
    for (int i = 0; program->procs && i < program->PRCNT && program->procs[i]; i++) {
        proc *p = program->procs[i];
        for (int j = 0; j < p->ntrans && p->trans[j]; j++)
            fnessaddt(p->trans[j], i);
    }
}

// Term trees, second part: list walks with their static cursors, the tree
// searches and walkers, and the in-place replacements that the rewriting
// passes of every subsystem use.
//
// Lists are right-nested ";" chains and can be long, so every walk here
// follows the right spine in a loop, and whole-tree walks use explicit
// stacks instead of recursion.
#include "base/tree.h"

#include "base/util.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The shared cursor and the second one (listgetone2).
static tree *cursor;
static tree *cursor2;

// One step of a walk: the element at the cursor, and the cursor moves on.
static tree *step(tree *&c)
{
    tree *t = c;
    if (!t)
        return nullptr;
    if (islist(t)) {
        c = t->right;
        return t->left;
    }
    c = nullptr;
    return t;
}

// Label matching of the searches (see tree.h).
static bool labelmatch(const char *label, const char *s, int n)
{
    if (n == 0)
        return std::strcmp(label, s) == 0;
    return std::strncmp(label, s, static_cast<size_t>(n)) == 0;
}

// Writes a label that was built as a text; past 63 characters it is the
// same fatal error as a constructor's.
static void setlabel(tree *t, const std::string &s)
{
    if (s.size() > static_cast<size_t>(TREE_LABEL_MAX))
        fatal("label length");
    std::memcpy(t->label, s.c_str(), s.size() + 1);
}

/* ---------------------------------------------------------------------
   Lists
   --------------------------------------------------------------------- */

int listlength(const tree *list)
{
    if (!list)
        return 0;
    int n = 1;
    for (; islist(list); list = list->right)
        n++;
    return n;
}

std::vector<tree *> listelements(tree *list)
{
    std::vector<tree *> v;
    for (tree *e = list; e; e = islist(e) ? e->right : nullptr) {
        if (islist(e) && !e->left)
            break;  // as in the cursor walks
        v.push_back(islist(e) ? e->left : e);
    }
    return v;
}

tree *listofelements(const std::vector<tree *> &elements)
{
    tree *list = nullptr;
    for (size_t i = elements.size(); i-- > 0;)
        list = list ? treecompose(";", elements[i], list) : elements[i];
    return list;
}

tree *listgetone(tree *list, int counter)
{
    if (counter == 0)
        cursor = list;
    return step(cursor);
}

tree *listgetone2(tree *list, int counter)
{
    if (counter == 0)
        cursor2 = list;
    return step(cursor2);
}

tree *listget1n(tree *list, int n)
{
    cursor = list;
    if (n < 1) {
        cursor = nullptr;
        return nullptr;
    }
    tree *e = nullptr;
    for (int i = 0; i < n; i++)
        if (!(e = step(cursor)))
            return nullptr;
    return e;
}

void listtraverse(tree *list, void (*f)(tree *))
{
    cursor = list;
    while (tree *e = step(cursor))
        f(e);
}

tree *treesearchvarlist(const char *s, int n, tree *list)
{
    cursor = list;
    while (tree *e = step(cursor))
        if (e->left && labelmatch(e->left->label, s, n))
            return e;
    return nullptr;
}

int treesearchvarlistnum(const char *s, int n, tree *list)
{
    cursor = list;
    for (int i = 0; tree *e = step(cursor); i++)
        if (e->left && labelmatch(e->left->label, s, n))
            return i;
    return -1;
}

tree *listmerge(tree *a, tree *b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    tree *e = a;
    while (islist(e))
        e = e->right;
    // e's content moves into a new node; e itself becomes the ";" node, so
    // every reference to the record e sees the joined list.
    tree *moved = treecompose(e->label, e->left, e->right);
    e->label[0] = ';';
    e->label[1] = '\0';
    e->left = moved;
    e->right = b;
    return a;
}

/* ---------------------------------------------------------------------
   Searches and walkers
   --------------------------------------------------------------------- */

tree *treesearch(const char *s, int n, tree *t)
{
    for (; t; t = t->right) {
        if (labelmatch(t->label, s, n))
            return t;
        if (tree *r = treesearch(s, n, t->left))
            return r;
    }
    return nullptr;
}

static bool isandor(const tree *t)
{
    return (t->label[0] == '&' || t->label[0] == '|') && t->label[1] == '\0';
}

tree *treesearchvarall(const char *s, int n, const tree *f)
{
    if (!f)
        return nullptr;
    if (isandor(f)) {
        tree *l = treesearchvarall(s, n, f->left);
        tree *r = treesearchvarall(s, n, f->right);
        if (l && r)
            return treecompose(f->label, l, r);
        return l ? l : r;
    }
    if (f->left && labelmatch(f->left->label, s, n))
        return treecopy(f);
    return nullptr;
}

// Post-order walks (left child, right child, node) with an explicit stack,
// so that neither long lists nor deeply left-nested trees need a deep call
// stack.  In treedopost every node is replaced, in its parent's slot, by what
// f returns for it once both its children have been replaced.
tree *treedopost(tree *t, tree *(*f)(tree *))
{
    struct frame {
        tree *node;
        tree **slot;
        int stage;  // 0 left next, 1 right next, 2 the node itself
    };
    tree *root = t;
    std::vector<frame> todo;
    if (t)
        todo.push_back({t, &root, 0});
    while (!todo.empty()) {
        frame &fr = todo.back();
        tree *n = fr.node;
        if (fr.stage == 0) {
            fr.stage = 1;
            if (n->left)
                todo.push_back({n->left, &n->left, 0});
        } else if (fr.stage == 1) {
            fr.stage = 2;
            if (n->right)
                todo.push_back({n->right, &n->right, 0});
        } else {
            tree **slot = fr.slot;
            todo.pop_back();
            *slot = f(n);
        }
    }
    return root;
}

void treedopostvoid(tree *t, void (*f)(tree *)) { treeeachpost(t, f); }

int treesizeof(char op, const tree *t)
{
    int n = 0;
    std::vector<const tree *> todo;
    if (t)
        todo.push_back(t);
    while (!todo.empty()) {
        const tree *x = todo.back();
        todo.pop_back();
        if (x->label[0] != op) {
            n++;
            continue;
        }
        if (x->right)
            todo.push_back(x->right);
        if (x->left)
            todo.push_back(x->left);
    }
    return n;
}

/* ---------------------------------------------------------------------
   In-place replacements
   --------------------------------------------------------------------- */

void treereplace(tree *node, tree *donor)
{
    treefree(node->left);
    treefree(node->right);
    std::memcpy(node->label, donor->label, sizeof node->label);
    node->left = donor->left;
    node->right = donor->right;
    treenodefree(donor);
}

int nodereplace(tree *node, const tree *pattern, const tree *replacement)
{
    if (std::strcmp(node->label, pattern->label) != 0)
        return 0;
    treereplace(node, treecopy(replacement));
    return 1;
}

void stringreplacesubstring(tree *node, const char *s, const char *r)
{
    size_t ls = std::strlen(s);
    if (ls == 0)
        return;
    size_t lr = std::strlen(r);
    std::string label = node->label;
    bool changed = false;
    for (size_t i = 0; i < label.size();) {
        if (label.compare(i, ls, s) == 0) {
            label.replace(i, ls, r);
            changed = true;
            i += lr + 1;
        } else {
            i++;
        }
    }
    if (changed)
        setlabel(node, label);
}

// Every label of the tree, children before their node.
void treereplacestring(tree *t, const char *s, const char *r)
{
    treeeachpost(t, [s, r](tree *n) { stringreplacesubstring(n, s, r); });
}

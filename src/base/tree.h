// Term trees: the one node type of the whole system, the operator alphabet
// with its precedence levels, the expression parser and the three writers.
//
// A formula, a program section, a declaration list and a property are all
// `tree`s.  A node owns both children; `treefree` releases a whole tree.
//
// Conventions every unit relies on:
// - A leaf has no children.  A prefix (unary) operator has no left child and
//   its operand on the right.
// - A list e1, ..., en is the right-nested chain ";"(e1, ";"(e2, ... en)): the
//   last element is not wrapped, a one-element list is the element itself,
//   the empty list is NULL.  Lists can be long, so copy, release and the
//   writers walk with explicit stacks, so no shape of tree needs a deep call
//   stack.
// - A call f(a1, ..., an) is ":"(f, "|"(a1, "|"(a2, ... an))); with one
//   argument the argument is the right child; f() is the leaf f.
// - "^" is the constant true, "_" the constant false.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Longest label text (the label field holds one more byte for the NUL).
constexpr int TREE_LABEL_MAX = 63;
// Longest leaf text the parser accepts before a call is rewritten.
constexpr int TREE_LEAF_MAX = 1031;
// Deepest tree the checked parse makes (list and section separators do not
// count): the formula passes and encoders take time quadratic in the depth.
constexpr int TREE_DEPTH_MAX = 10000;

struct tree {
    char label[TREE_LABEL_MAX + 1];  // NUL-terminated
    tree *left;                      // NULL in a leaf and in a prefix operator
    tree *right;                     // NULL in a leaf
};

// Operator characters by precedence level; the parser tries level 9 first,
// so OP9 binds loosest.  Every binary operator groups to the right.
extern const char OP9[9];  // "#"        section separator
extern const char OP8[9];  // ";"        list element separator
extern const char OP7[9];  // "UR:"      until, release, guard:action and call
extern const char OP6[9];  // "|"        or, and the argument separator of a call
extern const char OP5[9];  // "&"        and
extern const char OP4[9];  // "AEFGX!"   prefix: all paths, some path, eventually, globally, next, not
extern const char OP3[9];  // ">=<?@{}B" greater, equal, less, receive, send, at most, at least, not equal
extern const char OP2[9];  // "+-"
extern const char OP1[9];  // "*/%"

// New node with a copy of `label` and the two children as given (the node
// takes ownership of them).  A label longer than 63 characters is the fatal
// "label length" error; allocation failure is the fatal "treecompose" error.
// Nodes come from the tree unit's own pool; a pass that keeps a node's
// children elsewhere releases the node alone with treenodefree().
tree *treecompose(const char *label, tree *left, tree *right);
// New leaf labelled with n in decimal.
tree *treenum(int n);
// New leaf "_" (v == 0, false) or "^" (v == 1, true).
tree *treeconst(int v);

// Parses preprocessed model text (no blanks).  The text is modified: every
// operator character the parse splits at is overwritten with NUL.  The empty
// text gives NULL.  Fatal errors: "Syntax" (an opening bracket after two
// unbalanced closing ones), "leaf length" (a leaf text over 1031
// characters), "label length" (a label over 63 characters).
tree *string2tree(char *s);
// The checked parse of a whole model text (tree_parse.cpp): the tree
// string2tree makes of a well-formed text, in linear time and without deep
// recursion.  A malformed text (brackets that do not balance or nest, text
// after a closing bracket, an operator without its operands, a prefix
// operator after an operand, a character that no name, number or call
// holds, a NUL) is the fatal "Syntax" error, after a line on standard error
// that says what is wrong and where; a tree deeper than TREE_DEPTH_MAX is
// the fatal "nesting depth" error.  The limits of string2tree hold ("label
// length", "leaf length").  The empty text gives NULL.
tree *string2treechecked(const std::string &text);
// The same parse without the two fatal errors: false (and NULL) for a
// malformed or too deep text.
bool string2treetry(const std::string &text, tree **result);
// Splits the text at the first character of `ops` outside brackets and
// parses both sides with string2tree; NULL when the text holds no such
// character at bracket depth 0 (or both sides are empty).  A trailing
// operator disappears: with an empty right side the result is the left side.
tree *string2tree_local(char *s, const char *ops);

// Deep copy (NULL for NULL).
tree *treecopy(const tree *t);
// Releases every node of the tree (NULL allowed).
void treefree(tree *t);
// Releases one node and not its children (NULL allowed).
void treenodefree(tree *t);
// Releases `node` and the child that is not `keep`; returns `keep`, which
// takes the node's place.
tree *treekeepchild(tree *node, tree *keep);

// Readable form for logs and dumps: "(" left label " " [newline after ";"
// and "#"] right ")" for a node with a left child, label " " right otherwise.
// No newline at the end; nothing for NULL.
void treewrite(const tree *t, FILE *out);
// Compact form: the readable form without blanks and newlines, appended to
// `out` ("(a&!b)" for "&"(a, "!"(NULL, b))).  Where a caller needs the
// position after the text, it is out.size().
void treewrites(const tree *t, std::string &out);
// Call syntax, appended to `out`.  mode 0 (statement): a ":" node is written
// as "f(args);", any other node as its label, "()" when it has no right
// child, and ";".  mode nonzero (argument): along the right spine, a "|"
// node writes its left operand and ",", any other node its left operand and
// its label.  ":"(m, "|"(x, "+"(y, 1))) gives "m(x,y+1);".
void treewritep(const tree *t, std::string &out, int mode);

/* ---------------------------------------------------------------------
   Lists, walkers, searches and in-place replacements (tree_list.cpp)

   Two static cursors make list walks non-reentrant.  The shared cursor is
   used and moved by listgetone, listget1n, treesearchvarlist,
   treesearchvarlistnum and listtraverse: a walk on it must not be
   interleaved with another of these (an inner loop over a second list uses
   listgetone2, which has a cursor of its own, and a function called by
   listtraverse must not touch the shared cursor).

   Label matching of the searches, with a text s and a length n: n == 0
   means the label equals s; n > 0 means the first n characters of the label
   equal the first n characters of s (n == strlen(s): the label begins with
   s, as for array elements "a[" and record fields).
   --------------------------------------------------------------------- */

// True when t is a node labelled exactly s (false for NULL).
inline bool islabel(const tree *t, const char *s) { return t && std::strcmp(t->label, s) == 0; }
// True when t is a node without children (a leaf).
inline bool isleaf(const tree *t) { return t && !t->left && !t->right; }
// True when t is a leaf whose label begins with a digit (a number).
inline bool isnumberleaf(const tree *t) { return isleaf(t) && t->label[0] >= '0' && t->label[0] <= '9'; }
// The relation operator that reads a relation from its other side
// (a < b is b > a; "{" and "}" are at most and at least); any other
// operator stays as it is.
inline char mirroredrelation(char op)
{
    switch (op) {
    case '<': return '>';
    case '>': return '<';
    case '{': return '}';
    case '}': return '{';
    default: return op;
    }
}
// True when t is a ";" node, that is, a list of two or more elements.
inline bool islist(const tree *t) { return t && t->label[0] == ';' && t->label[1] == '\0'; }
// The elements of a list, in order (none for NULL); T is tree or const tree.
template <typename T>
std::vector<T *> listelements(T *list)
{
    std::vector<T *> v;
    for (T *e = list; e; e = islist(e) ? e->right : nullptr)
        v.push_back(islist(e) ? e->left : e);
    return v;
}
// Number of elements: 1 plus the ";" nodes along the right spine; NULL is 0.
int listlength(const tree *list);
// The elements in order (the nodes themselves); NULL gives none, and a ";"
// node with a NULL left child ends the walk as in listgetone.
std::vector<tree *> listelements(tree *list);
// The list of the elements in order: new ";" nodes link the elements
// themselves (not copies); none gives NULL, one gives that element.
tree *listofelements(const std::vector<tree *> &elements);
// counter == 0 restarts the shared cursor at `list`.  Returns the next
// element and advances, or NULL at the end.  A ";" node with a NULL left
// child ends the walk early.
tree *listgetone(tree *list, int counter);
// The same on the second cursor, for walks nested inside a shared-cursor walk.
tree *listgetone2(tree *list, int counter);
// The n-th element (1-based), or NULL when n < 1 or the list is shorter;
// leaves the shared cursor just after that element.
tree *listget1n(tree *list, int n);
// Calls f on every element in order (shared cursor).
void listtraverse(tree *list, void (*f)(tree *));
// First element whose left child's label matches, or NULL (shared cursor).
tree *treesearchvarlist(const char *s, int n, tree *list);
// 0-based position of that element, or -1 (shared cursor).
int treesearchvarlistnum(const char *s, int n, tree *list);
// First node in pre-order (node, left subtree, right subtree) whose label
// matches, or NULL.
tree *treesearch(const char *s, int n, tree *t);
// A new tree holding copies of the atoms of an "&"/"|" formula whose left
// child's label matches, with the "&"/"|" structure above them; an operator
// with one matching side gives that side.  NULL when none matches.
tree *treesearchvarall(const char *s, int n, const tree *formula);
// Post-order rewrite: the left child is replaced by the walk's result on it,
// then the right child, then f is applied to the node; returns f's result,
// which the caller stores in the node's place.  NULL gives NULL, and f is
// never called with NULL.
tree *treedopost(tree *t, tree *(*f)(tree *));
// Post-order visit: left subtree, right subtree, then f on the node.
void treedopostvoid(tree *t, void (*f)(tree *));
// The same visit for any callable, on an explicit stack.
template <typename F>
void treeeachpost(tree *t, F f)
{
    std::vector<std::pair<tree *, bool>> todo;  // (node, children done)
    if (t)
        todo.emplace_back(t, false);
    while (!todo.empty()) {
        auto [n, done] = todo.back();
        if (done) {
            todo.pop_back();
            f(n);
            continue;
        }
        todo.back().second = true;
        if (n->right)
            todo.emplace_back(n->right, false);
        if (n->left)
            todo.emplace_back(n->left, false);
    }
}
// Pre-order visit of every node on an explicit stack (node, then its left
// subtree, then its right subtree); f returns false to keep the walk out of
// the node's children.  f may rewrite the node it is given, and its
// children, before the walk enters them.  T is tree or const tree.
template <typename T, typename F>
void treeeach(T *t, F f)
{
    std::vector<T *> todo;
    if (t)
        todo.push_back(t);
    while (!todo.empty()) {
        T *n = todo.back();
        todo.pop_back();
        if (!f(n))
            continue;
        if (n->right)
            todo.push_back(n->right);
        if (n->left)
            todo.push_back(n->left);
    }
}
// The operands of a chain of `op` nodes (a & b & c for "&"), in order: the
// highest nodes of t that are not labelled op.  T is tree or const tree.
template <typename T>
std::vector<T *> treeoperands(T *t, const char *op)
{
    std::vector<T *> out;
    treeeach(t, [&](T *n) {
        if (islabel(n, op))
            return true;
        out.push_back(n);
        return false;
    });
    return out;
}
// Post-order fold on explicit stacks.  A node for which enter(n) is false
// folds to leaf(n); any other node to join(n, l, r) with the folds of its
// left and right children, the left subtree folded first.  A missing child
// of an entered node folds to R{} (enter and leaf never see NULL).
template <typename R, typename Enter, typename Leaf, typename Join>
R treefold(tree *t, Enter enter, Leaf leaf, Join join)
{
    if (!t)
        return R{};
    std::vector<std::pair<tree *, bool>> todo = {{t, false}};  // (node, children done)
    std::vector<R> results;
    while (!todo.empty()) {
        auto [n, done] = todo.back();
        todo.pop_back();
        if (!n) {
            results.push_back(R{});
        } else if (!enter(n)) {
            results.push_back(leaf(n));
        } else if (!done) {
            todo.emplace_back(n, true);
            todo.emplace_back(n->right, false);
            todo.emplace_back(n->left, false);
        } else {
            R r = results.back();
            results.pop_back();
            R l = results.back();
            results.pop_back();
            results.push_back(join(n, l, r));
        }
    }
    return results.back();
}
// Number of operands of a chain of the operator `op`: 0 for NULL, 1 for a
// node whose label does not begin with op, else the sum over both children.
int treesizeof(char op, const tree *t);
// Releases node's children, moves the donor's label and children into node
// and releases the donor record alone.
void treereplace(tree *node, tree *donor);
// When node's label equals pattern's label, node's children are released
// and node becomes a deep copy of `replacement` (not NULL); returns 1, else 0.
int nodereplace(tree *node, const tree *pattern, const tree *replacement);
// Appends list b to list a in place and returns a (NULL a gives b, NULL b
// gives a).  The last element node e of a keeps its record but becomes the
// ";" node whose left child is a new node holding e's former label and
// children and whose right child is b itself (linked, not copied): any other
// reference to e now sees the ";" node.
tree *listmerge(tree *a, tree *b);
// In every label of t, children before the node, every occurrence of s
// becomes r (stringreplacesubstring).
void treereplacestring(tree *t, const char *s, const char *r);
// Replaces the occurrences of s in node's label by r, scanning from the
// start; after a replacement the scan resumes one character after the end
// of the inserted r, and it stops at the end of the label.  There is no
// word-boundary test ("i" by "0" turns "index" into "0ndex").  A label that
// grows past 63 characters is the fatal "label length" error; an empty s
// changes nothing.
void stringreplacesubstring(tree *node, const char *s, const char *r);

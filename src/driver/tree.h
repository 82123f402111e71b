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
//   writers walk the right spine iteratively (no recursion per element).
// - A call f(a1, ..., an) is ":"(f, "|"(a1, "|"(a2, ... an))); with one
//   argument the argument is the right child; f() is the leaf f.
// - "^" is the constant true, "_" the constant false.
#pragma once

#include <cstdio>
#include <string>

// Longest label text (the label field holds one more byte for the NUL).
constexpr int TREE_LABEL_MAX = 63;
// Longest leaf text the parser accepts before a call is rewritten.
constexpr int TREE_LEAF_MAX = 1031;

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
// Nodes are allocated with malloc, one per call; a pass that keeps a node's
// children elsewhere may release the node alone with free().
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
// Splits the text at the first character of `ops` outside brackets and
// parses both sides with string2tree; NULL when the text holds no such
// character at bracket depth 0 (or both sides are empty).  A trailing
// operator disappears: with an empty right side the result is the left side.
tree *string2tree_local(char *s, const char *ops);

// Deep copy (NULL for NULL).
tree *treecopy(const tree *t);
// Releases every node of the tree (NULL allowed).
void treefree(tree *t);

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

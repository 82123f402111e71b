// Term trees: constructors, the expression parser, copy, release and the
// three text writers.  Every unit of the system builds on these.
//
// The parser splits a text at the first operator of the loosest level that
// occurs outside brackets, so binary operators group to the right and a list
// "a;b;c;..." is split element by element.  Two facts keep that linear on
// long texts: an operand of a split at level k contains no operator of a
// looser level outside brackets (the scan at those levels covered it with the
// same bracket depth), so its parse starts at level k; and the right operand
// is parsed in a loop rather than by recursion, so a list of any length
// needs no deeper stack than one element.
#include "base/tree.h"

#include "base/util.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TAMEL_ASAN 1
#else
#define TAMEL_ASAN 0
#define ASAN_POISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#endif

const char OP9[9] = "#";
const char OP8[9] = ";";
const char OP7[9] = "UR:";
const char OP6[9] = "|";
const char OP5[9] = "&";
const char OP4[9] = "AEFGX!";
const char OP3[9] = ">=<?@{}B";
const char OP2[9] = "+-";
const char OP1[9] = "*/%";

static const char *const LEVEL[10] = {nullptr, OP1, OP2, OP3, OP4, OP5, OP6, OP7, OP8, OP9};

/* ---------------------------------------------------------------------
   Node pool
   --------------------------------------------------------------------- */

// The passes make and release millions of nodes, all of one size: nodes come
// from large blocks and released ones are kept on a free list for the next
// allocation, which is several times cheaper than a heap allocation per
// node and keeps the nodes of a tree close together.  Blocks live as long as
// the process.  Under AddressSanitizer a released node is poisoned until it
// is handed out again, and released nodes wait in a first-in first-out
// queue of QUARANTINE nodes before reuse, so that a use after release is
// still reported.
namespace {

// Blocks double from the first size to the last, so that a small run stays
// small and a large one takes few blocks; blocks of 2 MB and more are
// aligned for, and offered to, the kernel's huge pages (the cost of first
// touching fresh memory dominates a pass that builds large trees).
constexpr size_t FIRSTBLOCK = 4096;
constexpr size_t LASTBLOCK = size_t(1) << 20;
constexpr size_t HUGEPAGE = size_t(2) << 20;
#if TAMEL_ASAN
constexpr size_t QUARANTINE = size_t(1) << 16;
#endif

struct nodepool {
    tree *block = nullptr;  // the block being carved
    size_t size = 0;        // its nodes
    size_t carved = 0;
    tree *head = nullptr;  // released nodes, linked through `left`
    tree *tail = nullptr;  // the last one (the quarantine queue's end)
    size_t released = 0;
};

nodepool pool;

tree *poolget()
{
#if TAMEL_ASAN
    bool reuse = pool.released > QUARANTINE;
#else
    bool reuse = pool.head != nullptr;
#endif
    if (reuse) {
        tree *t = pool.head;
        ASAN_UNPOISON_MEMORY_REGION(t, sizeof(tree));
        pool.head = t->left;
        if (!pool.head)
            pool.tail = nullptr;
        pool.released--;
        return t;
    }
    if (pool.carved == pool.size) {
        size_t size = pool.size ? std::min(2 * pool.size, LASTBLOCK) : FIRSTBLOCK;
        size_t bytes = size * sizeof(tree);
        void *block;
        if (bytes >= HUGEPAGE) {
            bytes = (bytes + HUGEPAGE - 1) / HUGEPAGE * HUGEPAGE;
            block = std::aligned_alloc(HUGEPAGE, bytes);
            if (block)
                madvise(block, bytes, MADV_HUGEPAGE);  // advice only: failure is harmless
        } else {
            block = std::malloc(bytes);
        }
        if (!block)
            return nullptr;
        pool.block = static_cast<tree *>(block);
        pool.size = size;
        pool.carved = 0;
    }
    return &pool.block[pool.carved++];
}

}  // namespace

void treenodefree(tree *t)
{
    if (!t)
        return;
#if TAMEL_ASAN
    t->left = nullptr;  // a node released twice is reported here
    if (pool.tail) {
        ASAN_UNPOISON_MEMORY_REGION(pool.tail, sizeof(tree));
        pool.tail->left = t;
        ASAN_POISON_MEMORY_REGION(pool.tail, sizeof(tree));
    } else {
        pool.head = t;
    }
    pool.tail = t;
#else
    // Last in, first out: the node handed out next is still in the cache.
    t->left = pool.head;
    pool.head = t;
#endif
    pool.released++;
    ASAN_POISON_MEMORY_REGION(t, sizeof(tree));
}

/* ---------------------------------------------------------------------
   Constructors
   --------------------------------------------------------------------- */

// A node with a label known to fit.
static tree *newnode(const char *label, size_t len)
{
    tree *t = poolget();
    if (!t)
        fatal("treecompose");
    std::memcpy(t->label, label, len);
    t->label[len] = '\0';
    t->left = nullptr;
    t->right = nullptr;
    return t;
}

tree *treecompose(const char *label, tree *left, tree *right)
{
    if (!label)
        label = "";
    size_t len = std::strlen(label);
    if (len > TREE_LABEL_MAX)
        fatal("label length");
    tree *t = newnode(label, len);
    t->left = left;
    t->right = right;
    return t;
}

tree *treenum(int n)
{
    char buf[16];
    int len = std::snprintf(buf, sizeof buf, "%i", n);
    return newnode(buf, static_cast<size_t>(len));
}

tree *treeconst(int v) { return newnode(v ? "^" : "_", 1); }

/* ---------------------------------------------------------------------
   Copy and release
   --------------------------------------------------------------------- */

// Iterative, so that neither long lists nor deeply left-nested trees (the
// left-grouped chains the formula passes build) need a deep call stack.
tree *treecopy(const tree *t)
{
    tree *head = nullptr;
    std::vector<std::pair<const tree *, tree **>> todo;
    if (t)
        todo.emplace_back(t, &head);
    while (!todo.empty()) {
        auto [src, slot] = todo.back();
        todo.pop_back();
        tree *n = newnode(src->label, std::strlen(src->label));
        *slot = n;
        if (src->right)
            todo.emplace_back(src->right, &n->right);
        if (src->left)
            todo.emplace_back(src->left, &n->left);
    }
    return head;
}

tree *treekeepchild(tree *node, tree *keep)
{
    if (node->left == keep)
        node->left = nullptr;
    else
        node->right = nullptr;
    treefree(node);
    return keep;
}

// Rotates left children up into the right spine before releasing, so no
// shape of tree needs a stack.
void treefree(tree *t)
{
    while (t) {
        if (t->left) {
            tree *l = t->left;
            t->left = l->right;
            l->right = t;
            t = l;
        } else {
            tree *r = t->right;
            treenodefree(t);
            t = r;
        }
    }
}

/* ---------------------------------------------------------------------
   Parser
   --------------------------------------------------------------------- */

// The parse of a text made only of operator characters: a leaf with an
// empty label.
static bool emptyleaf(const tree *t) { return t && !t->left && !t->right && t->label[0] == '\0'; }

// A split node that gives way to its left operand: its right operand is
// missing, or it is a list separator whose right operand is an empty leaf,
// so that a run of trailing separators disappears ("a;;", and the call
// f(g(x)), rewritten to f:g:x;;).  Under any other operator an empty leaf
// is an operand of its own: x=* keeps "="(x, '') for the choice of any value.
static bool droppable(const tree *n)
{
    return !n->right || (n->label[0] == ';' && emptyleaf(n->right));
}

// Index of the first character of `ops` at bracket depth 0, or -1.  The
// operator test comes before the bracket count; "(" and "[" open, ")" and
// "]" close; an opening bracket at depth -2 or below is the fatal "Syntax".
static long splitpoint(const char *s, const char *ops)
{
    long depth = 0;
    for (long i = 0; s[i]; i++) {
        char c = s[i];
        if (depth == 0 && std::strchr(ops, c))
            return i;
        if (c == '(' || c == '[') {
            if (depth <= -2)
                fatal("Syntax");
            depth++;
        } else if (c == ')' || c == ']') {
            depth--;
        }
    }
    return -1;
}

static tree *parseat(char *s, int level);

// A text no level splits and that does not begin with "(": copy it up to the
// ")" that closes an imaginary opening bracket (or the end).  A call
// f(a,b) is rewritten to "f:a|b;" in the copy and parsed again.
static tree *parseleaf(const char *s)
{
    char buf[TREE_LEAF_MAX + 1];
    size_t n = 0;
    long balance = 1;
    for (size_t i = 0; s[i]; i++) {
        char c = s[i];
        if (c == '(')
            balance++;
        else if (c == ')' && --balance == 0)
            break;
        if (n >= static_cast<size_t>(TREE_LEAF_MAX))
            fatal("leaf length");
        buf[n++] = c;
    }
    buf[n] = '\0';

    size_t j = 0;
    while (isalnumc(buf[j]))
        j++;
    if (buf[j] == '(') {
        static const char from[3] = {'(', ')', ','};
        static const char to[3] = {':', ';', '|'};
        for (int pass = 0; pass < 3; pass++)
            for (char *p = buf; *p && *p != '#'; p++)
                if (*p == from[pass])
                    *p = to[pass];
        return parseat(buf, 9);
    }
    if (n > static_cast<size_t>(TREE_LABEL_MAX))
        fatal("label length");
    return newnode(buf, n);
}

// Parses `s`, which holds no operator of the levels above `level` outside
// brackets.  Splits along the right spine are made in a loop; `chain`
// remembers each split node and the place it hangs, so that a node whose
// right operand turns out empty can be replaced by its left operand
// afterwards (from the end of the chain, since an empty leaf made there can
// empty the operand of the node before it).
static tree *parseat(char *s, int level)
{
    struct link {
        tree *node;
        tree **hole;
    };
    std::vector<link> chain;
    tree *result = nullptr;
    tree **hole = &result;

    for (;;) {
        if (*s == '\0') {
            *hole = nullptr;
            break;
        }
        int k = level;
        long p = -1;
        for (; k >= 1; k--)
            if ((p = splitpoint(s, LEVEL[k])) >= 0)
                break;
        if (p >= 0) {
            tree *n = newnode(s + p, 1);
            s[p] = '\0';
            n->left = parseat(s, k - 1);
            *hole = n;
            chain.push_back({n, hole});
            hole = &n->right;
            s += p + 1;
            level = k;
            continue;
        }
        if (*s == '(') {
            s++;
            level = 9;
            continue;
        }
        *hole = parseleaf(s);
        break;
    }

    for (size_t i = chain.size(); i-- > 0;) {
        tree *n = chain[i].node;
        if (!droppable(n))
            break;
        treefree(n->right);
        tree *l = n->left;
        treenodefree(n);
        // Both operands empty: the split yields nothing, and what is left of
        // the text (the NUL where the operator stood) parses as an empty leaf.
        *chain[i].hole = l ? l : newnode("", 0);
    }
    return result;
}

tree *string2tree(char *s)
{
    if (!s)
        return nullptr;
    return parseat(s, 9);
}

tree *string2tree_local(char *s, const char *ops)
{
    if (!s)
        return nullptr;
    long p = splitpoint(s, ops);
    if (p < 0)
        return nullptr;
    tree *n = newnode(s + p, 1);
    s[p] = '\0';
    n->left = string2tree(s);
    n->right = string2tree(s + p + 1);
    if (!droppable(n))
        return n;
    treefree(n->right);
    tree *l = n->left;
    treenodefree(n);
    return l;
}

/* ---------------------------------------------------------------------
   Writers
   --------------------------------------------------------------------- */

// The writers walk the tree with an explicit stack of pending steps: visit a
// subtree, write a node's label, or close a bracket.  A node with a left
// child is "(" left label right ")", any other node label right.
namespace {
enum class Step { visit, label, close };

template <typename Emit>
void writewalk(const tree *t, Emit emit)
{
    std::vector<std::pair<Step, const tree *>> todo;
    todo.emplace_back(Step::visit, t);
    while (!todo.empty()) {
        auto [step, n] = todo.back();
        todo.pop_back();
        if (step == Step::label) {
            emit(n, false);
        } else if (step == Step::close) {
            emit(nullptr, true);
        } else if (n) {
            if (n->left) {
                emit(nullptr, false);  // "("
                todo.emplace_back(Step::close, nullptr);
                todo.emplace_back(Step::visit, n->right);
                todo.emplace_back(Step::label, n);
                todo.emplace_back(Step::visit, n->left);
            } else {
                todo.emplace_back(Step::visit, n->right);
                todo.emplace_back(Step::label, n);
            }
        }
    }
}
}  // namespace

void treewrite(const tree *t, FILE *out)
{
    writewalk(t, [out](const tree *n, bool close) {
        if (close) {
            std::fputc(')', out);
        } else if (!n) {
            std::fputc('(', out);
        } else {
            std::fputs(n->label, out);
            std::fputc(' ', out);
            if (n->left && (std::strcmp(n->label, ";") == 0 || std::strcmp(n->label, "#") == 0))
                std::fputc('\n', out);
        }
    });
}

void treewrites(const tree *t, std::string &out)
{
    writewalk(t, [&out](const tree *n, bool close) {
        if (close)
            out += ')';
        else if (!n)
            out += '(';
        else
            out += n->label;
    });
}

// Argument mode: the right spine, each element's left operand first.
static void writeargs(const tree *t, std::string &out)
{
    std::vector<std::pair<bool, const tree *>> todo;  // (write the label, node)
    todo.emplace_back(false, t);
    while (!todo.empty()) {
        auto [label, n] = todo.back();
        todo.pop_back();
        if (label) {
            if (std::strcmp(n->label, "|") == 0)
                out += ',';
            else
                out += n->label;
        } else if (n) {
            todo.emplace_back(false, n->right);
            todo.emplace_back(true, n);
            todo.emplace_back(false, n->left);
        }
    }
}

void treewritep(const tree *t, std::string &out, int mode)
{
    if (mode) {
        writeargs(t, out);
        return;
    }
    if (!t)
        return;
    if (std::strcmp(t->label, ":") == 0) {
        writeargs(t->left, out);
        out += '(';
        writeargs(t->right, out);
        out += ");";
        return;
    }
    out += t->label;
    if (!t->right)
        out += "()";
    out += ';';
}

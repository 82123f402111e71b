// Term trees, second parser: the checked parse of a whole model text.  The
// model loader parses every module with it; the arrayed-process pass and the
// macro values try it.
//
// It builds the very tree string2tree builds for a well-formed text (the
// loosest level splits first, at its first operator outside brackets, and
// every binary operator groups to the right), but it accepts only a text
// that is one formula as a whole: brackets balance and nest, nothing follows
// a closing bracket, every operator has its operands, a prefix operator
// stands before its operand and not after another one, and leaves are
// names, numbers, ranges or calls.  Where string2tree would quietly drop a
// piece or read an empty operand as a leaf, this parse stops.
//
// It runs in time linear in the text and on explicit stacks: brackets are
// matched once, and a scan for the operators of a level steps over a whole
// bracket group at a time, so neither long lists nor deep nesting make it
// slow or deep.  The index groups of a name ("a[i+1]") are checked on the
// same stack as the rest of the text.  The depth of the tree it makes (list
// and section separators not counted, an index counting one level below its
// name) is limited to TREE_DEPTH_MAX: the passes and encoders after it would
// take time quadratic in a deeper formula.
#include "base/tree.h"

#include "base/util.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// A malformed text, in the mode that does not stop the run.
struct malformed {};

// Precedence level of an operator character (1 tightest .. 9 loosest), 0
// for any other character.
struct levels {
    unsigned char of[256] = {};
    levels()
    {
        const char *sets[10] = {nullptr, OP1, OP2, OP3, OP4, OP5, OP6, OP7, OP8, OP9};
        for (int k = 1; k <= 9; k++)
            for (const char *c = sets[k]; *c; c++)
                of[static_cast<unsigned char>(*c)] = static_cast<unsigned char>(k);
    }
};
const levels LEVELS;

inline int levelof(char c) { return LEVELS.of[static_cast<unsigned char>(c)]; }

// The upper-case letters that are operators wherever they stand.
inline bool isopletter(char c) { return c && std::strchr("AEFGXURB", c); }

inline bool isleafc(char c) { return isnamec(c) || c == '.'; }

class parser {
public:
    parser(const char *text, size_t n, bool stop) : t(text), n(n), stop(stop) {}

    // The tree of the whole text, parsed from `level` down; `parent` is
    // the operator the text stands right of (NUL for none), `depth` the
    // depth of the text's root in the tree it is part of.
    tree *run(int level = 9, char parent = '\0', int depth = 1)
    {
        tree *root = nullptr;
        try {
            matchbrackets();
            if (n > 0)
                todo.push_back({0, n, level, &root, depth, parent});
            while (!todo.empty()) {
                task k = todo.back();
                todo.pop_back();
                if (k.scan)
                    scanleaf(k);
                else
                    parse(k);
            }
        } catch (const malformed &) {
            treefree(root);
            for (tree *&g : groups)
                treefree(g);
            throw;
        }
        return root;
    }

private:
    struct task {
        size_t a, b;        // the segment t[a, b)
        int level;          // loosest level that may split it
        tree **hole;        // where its tree goes
        int depth;          // depth of its root in the tree
        char parent;        // operator whose right operand it is, or NUL
        bool scan = false;       // a name's scan, which goes on from t[from] (else a segment to parse)
        size_t from = 0;
        tree **group = nullptr;  // the scan's index group checked last, released when it goes on
    };

    const char *t;
    size_t n;
    bool stop;
    // The partner of every bracket (other entries are never read, so the
    // array is left uninitialised: texts may be megabytes long).
    std::unique_ptr<uint32_t[]> match;
    std::vector<task> todo;
    // The trees of index groups being checked; a group's tree is released
    // as soon as the scan of its name goes on (the slots stay, and stay in
    // place while the deque grows).
    std::deque<tree *> groups;

    [[noreturn]] void fail(const char *what, size_t at) const
    {
        if (!stop)
            throw malformed{};
        // A few characters either side of the place, enough to find it.
        size_t from = at > 30 ? at - 30 : 0;
        size_t to = at + 30 < n ? at + 30 : n;
        std::fprintf(stderr, "%s: %.*s%s%.*s\n", what, static_cast<int>(at - from), t + from,
                     at < n ? " <<< " : " <<< (end)", static_cast<int>(to - at), t + at);
        fatal("Syntax");
    }

    // Round and square brackets must pair up and nest.
    void matchbrackets()
    {
        if (n >= UINT32_MAX)
            fail("text too long", 0);
        match.reset(new uint32_t[n]);
        std::vector<uint32_t> open;
        for (size_t i = 0; i < n; i++) {
            char c = t[i];
            if (c == '\0')
                fail("NUL character in the text", i);
            // A section separator stands between sections, never inside a
            // formula's brackets.
            if (c == '#' && !open.empty())
                fail("section keyword inside brackets", i);
            if (c == '(' || c == '[') {
                open.push_back(static_cast<uint32_t>(i));
            } else if (c == ')' || c == ']') {
                if (open.empty())
                    fail("closing bracket without its opening one", i);
                uint32_t o = open.back();
                open.pop_back();
                if ((t[o] == '(') != (c == ')'))
                    fail("brackets of different kinds pair up", i);
                match[o] = static_cast<uint32_t>(i);
                match[i] = o;
            }
        }
        if (!open.empty())
            fail("opening bracket without its closing one", open.back());
    }

    // First operator of level k in t[a, b) outside brackets, or n.
    size_t firstat(size_t a, size_t b, int k) const
    {
        for (size_t i = a; i < b; i++) {
            char c = t[i];
            if (levelof(c) == k)
                return i;
            if (c == '(' || c == '[')
                i = match[i];
        }
        return n;
    }

    bool allof(size_t a, size_t b, char c) const
    {
        for (size_t i = a; i < b; i++)
            if (t[i] != c)
                return false;
        return true;
    }

    static tree *leaf(const char *s, size_t len)
    {
        if (len > static_cast<size_t>(TREE_LABEL_MAX))
            fatal("label length");
        std::string label(s, len);
        return treecompose(label.c_str(), nullptr, nullptr);
    }

    void parse(const task &k)
    {
        const size_t a = k.a, b = k.b;
        if (k.depth > TREE_DEPTH_MAX) {
            if (!stop)
                throw malformed{};
            std::fprintf(stderr, "formula nested deeper than %i levels\n", TREE_DEPTH_MAX);
            fatal("nesting depth");
        }
        // x = * : any next value (an empty leaf, as the Part-free parse
        // leaves it where "*" stands alone).
        if (b == a + 1 && t[a] == '*' && k.parent == '=') {
            *k.hole = leaf("", 0);
            return;
        }
        for (int level = k.level; level >= 1; level--) {
            size_t p = firstat(a, b, level);
            if (p < b) {
                split(k, p, level);
                return;
            }
        }
        if (t[a] == '(') {
            if (match[a] != b - 1)
                fail("text after a closing bracket", match[a] + 1);
            if (b - a == 2)
                fail("empty brackets", a);
            todo.push_back({a + 1, b - 1, 9, k.hole, k.depth, k.parent});
            return;
        }
        leafat(k);
    }

    void split(const task &k, size_t p, int level)
    {
        const size_t a = k.a, b = k.b;
        const char c = t[p];
        const bool noleft = p == a;
        bool noright = p + 1 == b;
        const int depth = c == ';' || c == '#' ? k.depth : k.depth + 1;

        if (c == '#') {
            // Sections: either side may be empty.  An empty right side
            // leaves the left one; both empty give an empty leaf.
            if (noright) {
                if (noleft)
                    *k.hole = leaf("", 0);
                else
                    todo.push_back({a, p, level - 1, k.hole, depth, k.parent});
                return;
            }
        } else if (c == ';') {
            if (noleft)
                fail("empty list element", p);
            // A list may end with separators; they add nothing.
            if (allof(p + 1, b, ';')) {
                todo.push_back({a, p, level - 1, k.hole, depth, k.parent});
                return;
            }
        } else if (level == 4) {
            if (!noleft)
                fail("prefix operator after an operand", p);
            if (noright)
                fail("operand missing after an operator", p + 1);
        } else {
            if (noright)
                fail("operand missing after an operator", p + 1);
            // A minus may stand alone in front (a negative number); a ":"
            // may stand in front of a for-guard that a macro made.
            bool frontok = c == '-' || (c == ':' && b - p > 3 && std::strncmp(t + p + 1, "for", 3) == 0);
            if (noleft && !frontok)
                fail("operand missing before an operator", p);
        }

        tree *node = treecompose(std::string(1, c).c_str(), nullptr, nullptr);
        *k.hole = node;
        todo.push_back({p + 1, b, level, &node->right, depth, c});
        if (!noleft)
            todo.push_back({a, p, level - 1, &node->left, depth, '\0'});
    }

    // A segment that no level splits and that does not begin with "(": a
    // name, number, range or constant, with bracket groups "[...]" for
    // indices, or a call f(a1, ..., an).  A name's leaf is made by its scan
    // (scanleaf), once every index group is checked.
    void leafat(const task &k)
    {
        const size_t a = k.a, b = k.b;
        size_t q = a;
        while (q < b && isalnumc(t[q]))
            q++;
        if (q > a && q < b && t[q] == '(') {
            *k.hole = callat(a, q, b, k.depth);
            return;
        }
        if (b - a == 1 && t[a] == '^') {
            *k.hole = leaf(t + a, 1);
            return;
        }
        task s = k;
        s.scan = true;
        s.from = a;
        scanleaf(s);
    }

    // Scans a name from t[k.from] on.  At an index bracket the scan stops:
    // it goes on after the group (a task below), and the text inside the
    // group, which must be a formula itself, is parsed first (a task on top)
    // into a tree that only tells that it parses.
    void scanleaf(const task &k)
    {
        if (k.group) {
            treefree(*k.group);
            *k.group = nullptr;
        }
        for (size_t i = k.from; i < k.b; i++) {
            char c = t[i];
            if (c == '[') {
                if (match[i] == i + 1)
                    fail("empty index brackets", i);
                groups.push_back(nullptr);
                tree **slot = &groups.back();
                task next = k;
                next.from = match[i] + 1;
                next.group = slot;
                todo.push_back(next);
                todo.push_back({i + 1, match[i], 9, slot, k.depth + 1, '\0'});
                return;
            }
            if (c == '(')
                fail("bracket inside a name", i);
            if (!isleafc(c))
                fail("character that is no part of a name or number", i);
        }
        *k.hole = leaf(t + k.a, k.b - k.a);
    }

    // f(a1, ..., an): the call is read as the parse of "f:a1|...|an;" (the
    // brackets and commas rewritten), so its arguments must not hold
    // anything that this rewrite would confuse with its own marks.
    tree *callat(size_t a, size_t open, size_t b, int depth)
    {
        if (match[open] != b - 1)
            fail("text after a closing bracket", match[open] + 1);
        if (b - a > static_cast<size_t>(TREE_LEAF_MAX))
            fatal("leaf length");
        for (size_t i = a; i < open; i++)
            if (isopletter(t[i]))
                fail("operator letter in the name of a call", i);
        if (open + 2 == b)
            return leaf(t + a, open - a);  // f() is the name alone
        std::string args(t + open + 1, b - 1 - (open + 1));
        for (size_t i = 0; i < args.size(); i++) {
            char c = args[i];
            if (c == '[') {
                i = match[open + 1 + i] - (open + 1);
            } else if (c == '(' || c == ';' || c == ':' || c == '#' || c == '|' || c == 'U' || c == 'R') {
                fail("argument of a call holds a bracket or a loose operator", open + 1 + i);
            } else if (c == ',') {
                args[i] = '|';
            }
        }
        tree *call = treecompose(":", leaf(t + a, open - a), nullptr);
        try {
            parser inner(args.data(), args.size(), stop);
            call->right = inner.run(7, ':', depth + 1);
        } catch (const malformed &) {
            treefree(call);
            throw;
        }
        if (!call->right)
            fail("empty argument list", open);
        return call;
    }
};

}  // namespace

tree *string2treechecked(const std::string &text)
{
    parser p(text.data(), text.size(), true);
    return p.run();
}

bool string2treetry(const std::string &text, tree **result)
{
    *result = nullptr;
    try {
        parser p(text.data(), text.size(), false);
        *result = p.run();
        return true;
    } catch (const malformed &) {
        return false;
    }
}

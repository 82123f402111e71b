// Array flattening: three of the rewriting passes of f2p1 (declared in
// f2p1.h).  The Boolean encoding knows only scalar variables, so:
// - multi-dimensional arrays become one-dimensional, their references
//   row-major (first pass);
// - the range references a[lo..hi] that the frame completion writes for an
//   array the transition leaves alone become a[lo] (third pass);
// - every one-dimensional array a[lo..hi] becomes the scalar variables
//   a_x_lo .. a_x_hi; a reference a[e] becomes the selection chain
//   M(N(e = lo, a_x_lo), M(..., N(e = hi, a_x_hi))) (the element at index e,
//   0 outside lo..hi), and every transition gets, per element, the frame
//   "some write has index i, or the element keeps its value" (seventh pass).
//
// Index texts are parsed with the expression parser; an index may itself
// read an array (a[b[i]]): brackets are matched by depth, and such nested
// references are rewritten row-major and expanded into selections as well.
#include "program/f2p1.h"

#include "base/tree.h"
#include "base/util.h"
#include "formula/tlf.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
// One one-dimensional array of the VAR list being flattened.
struct arraydecl {
    std::string prefix;  // the name and "[", as references begin
    int lo;
    int hi;
};
}  // namespace

// The arrays of the list PROGreplacearray is working on: an index that reads
// one of them (a[b[i]]) is expanded into its selection when it is parsed.
static std::vector<arraydecl> arraytable;

static bool isnamechar(char c) { return isnamec(c) || c == '.'; }

// The number an index expression simplifies to (a number, or arithmetic on
// numbers such as the "i-1" of an expanded loop), up to INT_MAX; false for
// anything else.
static bool constantindex(const tree *e, long long &v)
{
    tree *f = treedopost(treecopy(e), TLFnnfsimp);
    const char *s = f && isleaf(f) ? f->label : "";
    bool number = isdigitc(*s);
    v = 0;
    for (; number && *s; s++) {
        number = isdigitc(*s);
        v = v * 10 + (*s - '0');
        number = number && v <= INT_MAX;
    }
    treefree(f);
    return number;
}

// Position of the "]" that closes the "[" at `open`, or npos.
static size_t closebracket(const std::string &s, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < s.size(); i++) {
        if (s[i] == '[')
            depth++;
        else if (s[i] == ']' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// Stops the run for a reference that does not fit its array; the reference
// goes to standard output first.
[[noreturn]] static void badreference(const char *label, const char *tag)
{
    std::printf("%s\n", label);
    fatal(tag);
}

/* ---------------------------------------------------------------------
   Multi-dimensional arrays
   --------------------------------------------------------------------- */

int PROGmarraycount(const char *label, std::vector<int> &sizes)
{
    sizes.clear();
    std::string s(label);
    size_t p = s.find('[');
    while (p != std::string::npos && p < s.size()) {
        if (s[p] != '[')
            badreference(label, "array");  // text after the brackets
        size_t q = closebracket(s, p);
        size_t dots = s.find("..", p);
        if (q == std::string::npos || dots == std::string::npos || dots > q)
            badreference(label, "array");
        // The size is the number behind "..", plus one.
        size_t d = dots + 2;
        while (d < q && !isdigitc(s[d]))
            d++;
        if (d == q)
            badreference(label, "array");
        long long hi = 0;
        for (; isdigitc(s[d]); d++) {
            hi = hi * 10 + (s[d] - '0');
            if (hi >= INT_MAX)
                badreference(label, "array");
        }
        sizes.push_back(static_cast<int>(hi) + 1);
        p = q + 1;
    }
    return static_cast<int>(sizes.size());
}

// `out` := s with every reference that begins with `prefix` (at the start of
// s or after a character that cannot end a name) written row-major; nested
// references in the index texts first.  Returns whether anything changed.
static bool rowmajor(const std::string &s, const std::string &prefix, const std::vector<int> &sizes,
                     std::string &out, const char *label)
{
    bool changed = false;
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, prefix.size(), prefix) != 0 || (i > 0 && isnamechar(s[i - 1]))) {
            out += s[i++];
            continue;
        }
        std::vector<std::string> index;
        size_t p = i + prefix.size() - 1;  // the first "["
        while (p < s.size() && s[p] == '[') {
            size_t q = closebracket(s, p);
            if (q == std::string::npos)
                badreference(label, "array");
            std::string inner;
            rowmajor(s.substr(p + 1, q - p - 1), prefix, sizes, inner, label);
            index.push_back(inner);
            p = q + 1;
        }
        if (index.size() != sizes.size())
            badreference(label, "array dimensions");
        // ((e1)*s2+(e2))*s3+(e3) ...: k - 1 opening parentheses, e1, then
        // ")*" si "+(" ei ")" for each further index.
        out += prefix;
        out.append(index.size() - 1, '(');
        out += index[0];
        for (size_t j = 1; j < index.size(); j++)
            out += ")*" + std::to_string(sizes[j]) + "+(" + index[j] + ")";
        out += ']';
        i = p;
        changed = true;
    }
    return changed;
}

void PROGreplacemarraybody(tree *t, const char *decl, int plen, const std::vector<int> &sizes)
{
    std::string prefix(decl, static_cast<size_t>(plen));
    std::string out;
    treeeach(t, [&](tree *n) {
        if (!std::strchr(n->label, '[') || !rowmajor(n->label, prefix, sizes, out, n->label))
            return true;
        if (out.size() > static_cast<size_t>(TREE_LABEL_MAX))
            badreference(n->label, "array label length");
        std::memcpy(n->label, out.c_str(), out.size() + 1);
        return true;
    });
}

tree *PROGreplacemarray(tree *program)
{
    if (!program)
        return program;
    for (tree *l = program->left; l; l = l->label[0] == ';' ? l->right : nullptr) {
        tree *d = l->label[0] == ';' ? l->left : l;
        if (!d || d->label[0] != ':' || !d->left || !marrayindex(d->left))
            continue;
        tree *name = d->left;
        std::vector<int> sizes;
        PROGmarraycount(name->label, sizes);
        long long total = 1;
        for (int s : sizes) {
            total *= s;
            if (total > INT_MAX)
                badreference(name->label, "array");
        }
        int plen = arrayindex(name);
        std::string decl = name->label;
        PROGreplacemarraybody(program->right, decl.c_str(), plen, sizes);
        std::string flat = decl.substr(0, static_cast<size_t>(plen)) + "0.." +
                           std::to_string(total - 1) + "]";
        if (flat.size() > static_cast<size_t>(TREE_LABEL_MAX))
            badreference(name->label, "array label length");
        std::memcpy(name->label, flat.c_str(), flat.size() + 1);
    }
    return program;
}

void PROGcleanarray(tree *node)
{
    char *open = std::strchr(node->label, '[');
    char *dots = open ? std::strstr(open, "..") : nullptr;
    char *close = dots ? std::strchr(dots, ']') : nullptr;
    if (close)
        std::memmove(dots, close, std::strlen(close) + 1);
}

/* ---------------------------------------------------------------------
   One-dimensional arrays: selections, frames, element variables
   --------------------------------------------------------------------- */

static tree *selection(const std::string &base, const tree *e, int lo, int hi);

// The array of the table that the label (without prefix) references, or NULL.
static const arraydecl *tablearray(const char *label)
{
    for (const arraydecl &a : arraytable)
        if (std::strncmp(label, a.prefix.c_str(), a.prefix.size()) == 0)
            return &a;
    return nullptr;
}

// The index expression of a reference: the text between the "[" at `open`
// and its closing "]", parsed; references it makes to arrays of the table
// become current-state selections.  Text after the closing "]" means more
// brackets than the array has.
static tree *parseindex(const char *label, size_t open)
{
    std::string s(label);
    size_t close = closebracket(s, open);
    if (close == std::string::npos)
        badreference(label, "array");
    if (close + 1 != s.size())
        badreference(label, s[close + 1] == '[' ? "array dimensions" : "array");
    std::vector<char> text(s.begin() + static_cast<long>(open) + 1,
                           s.begin() + static_cast<long>(close));
    text.push_back('\0');
    tree *e = string2tree(text.data());
    if (!e)
        badreference(label, "array");  // a[]
    treeeach(e, [](tree *n) {
        if (!isleaf(n))
            return true;
        const arraydecl *a = tablearray(n->label);
        if (!a)
            return true;
        std::string base = "V" + a->prefix.substr(0, a->prefix.size() - 1);
        tree *ix = parseindex(n->label, a->prefix.size() - 1);
        tree *chain = selection(base, ix, a->lo, a->hi);
        treefree(ix);
        treereplace(n, chain);
        return false;
    });
    return e;
}

// M(N(e = lo, base_x_lo), M(..., N(e = hi, base_x_hi))), right-nested.
static tree *selection(const std::string &base, const tree *e, int lo, int hi)
{
    tree *chain = nullptr;
    char name[3 * TREE_LABEL_MAX];
    for (long i = hi; i >= lo; i--) {
        std::snprintf(name, sizeof name, "%s_x_%i", base.c_str(), static_cast<int>(i));
        tree *n = treecompose("N", treecompose("=", treecopy(e), treenum(static_cast<int>(i))),
                              treecompose(name, nullptr, nullptr));
        chain = chain ? treecompose("M", n, chain) : n;
    }
    return chain;
}

tree *PROGarray1var(const char *ref, int lo, int hi)
{
    const char *open = std::strchr(ref, '[');
    if (!open)
        badreference(ref, "array");
    size_t at = static_cast<size_t>(open - ref);
    tree *e = parseindex(ref, at);
    // An index that is a number inside lo..hi selects its element: the chain
    // would fold to that element as soon as it is simplified, after being
    // built over all of them (for every constant reference).
    // (The chain's longest name, that of hi, must fit, as it must there.)
    long long k = 0;
    std::string prefix = std::string(ref, at) + "_x_";
    if (constantindex(e, k) && k >= lo && k <= hi &&
        prefix.size() + std::to_string(hi).size() <= static_cast<size_t>(TREE_LABEL_MAX)) {
        treefree(e);
        return treecompose((prefix + std::to_string(k)).c_str(), nullptr, nullptr);
    }
    tree *chain = selection(std::string(ref, at), e, lo, hi);
    treefree(e);
    return chain;
}

// The atoms of a write tree (its nodes below the "&"/"|" structure), in order.
static void writeatoms(const tree *w, std::vector<const tree *> &atoms)
{
    treeeach(w, [&atoms](const tree *n) {
        if (islabel(n, "&") || islabel(n, "|"))
            return true;
        atoms.push_back(n);
        return false;
    });
}

// The parsed index of every write (the "[" of its left label).
static std::vector<tree *> writeindexes(const tree *writes)
{
    std::vector<const tree *> atoms;
    writeatoms(writes, atoms);
    std::vector<tree *> index;
    for (const tree *a : atoms) {
        if (!a->left)
            continue;
        const char *open = std::strchr(a->left->label, '[');
        if (!open)
            badreference(a->left->label, "array");
        index.push_back(parseindex(a->left->label, static_cast<size_t>(open - a->left->label)));
    }
    return index;
}

// (e1 = i) | (e2 = i) | ..., right-nested; NULL for no index.
static tree *indexcond(const std::vector<tree *> &index, int i)
{
    tree *c = nullptr;
    for (size_t k = index.size(); k-- > 0;) {
        tree *eq = treecompose("=", treecopy(index[k]), treenum(i));
        c = c ? treecompose("|", eq, c) : eq;
    }
    return c;
}

tree *PROGarraycond(const tree *writes, int i)
{
    std::vector<tree *> index = writeindexes(writes);
    tree *c = indexcond(index, i);
    for (tree *e : index)
        treefree(e);
    return c;
}

tree *PROGreplacearraybody1construct(const tree *writes, const char *decl, int plen, int lo, int hi)
{
    std::string base(decl, static_cast<size_t>(plen - 1));
    std::vector<tree *> index = writeindexes(writes);
    // Writes at a number (a receive moves every slot of a channel) are
    // settled here, as simplifying the conditions would settle them: the
    // element such a write names needs no frame item ("k = k" makes it
    // true), and "k = i" drops out of every other element's condition.
    // Only the other writes' indexes are compared with i.
    std::unordered_set<long long> written;
    std::vector<tree *> compared;
    for (tree *e : index) {
        long long v;
        if (constantindex(e, v))
            written.insert(v);
        else
            compared.push_back(e);
    }
    tree *frame = nullptr;
    char next[3 * TREE_LABEL_MAX];
    char cur[3 * TREE_LABEL_MAX];
    for (long i = hi; i >= lo; i--) {
        if (written.count(i))
            continue;
        int k = static_cast<int>(i);
        std::snprintf(next, sizeof next, "O%s_x_%i", base.c_str(), k);
        std::snprintf(cur, sizeof cur, "V%s_x_%i", base.c_str(), k);
        tree *keep = treecompose("=", treecompose(next, nullptr, nullptr),
                                 treecompose(cur, nullptr, nullptr));
        tree *c = indexcond(compared, k);
        tree *item = c ? treecompose("|", c, keep) : keep;
        frame = frame ? treecompose("&", item, frame) : item;
    }
    for (tree *e : index)
        treefree(e);
    return frame;
}

// The write frames of the arrays, joined to the body of every transition of
// the list: body & F(last array) & ... & F(first array), each frame made
// from the writes of the body as it was before any frame was added.
static void addframes(tree *list, const std::vector<arraydecl> &arrays)
{
    std::vector<tree *> frames;
    for (tree *l = list; l; l = l->label[0] == ';' ? l->right : nullptr) {
        tree *t = l->label[0] == ';' ? l->left : l;
        if (!t || t->label[0] != ':')
            continue;
        frames.clear();
        for (size_t k = arrays.size(); k-- > 0;) {
            const arraydecl &a = arrays[k];
            std::string next = "O" + a.prefix;
            int plen = static_cast<int>(a.prefix.size());
            tree *writes = treesearchvarall(next.c_str(), plen + 1, t->right);
            frames.push_back(PROGreplacearraybody1construct(writes, a.prefix.c_str(), plen, a.lo, a.hi));
            treefree(writes);
        }
        for (tree *frame : frames)
            if (frame)
                t->right = t->right ? treecompose("&", t->right, frame) : frame;
    }
}

// Every V/O leaf of t that references one of the arrays becomes its
// selection chain; one walk for all of them.
static void replacereferences(tree *t, const std::vector<arraydecl> &arrays)
{
    std::unordered_map<std::string, const arraydecl *> byprefix;
    for (const arraydecl &a : arrays)
        byprefix.emplace(a.prefix, &a);
    treeeach(t, [&](tree *n) {
        if (!isleaf(n) || (n->label[0] != 'V' && n->label[0] != 'O'))
            return true;
        const char *open = std::strchr(n->label, '[');
        if (!open)
            return true;
        auto it = byprefix.find(std::string(n->label + 1, static_cast<size_t>(open - n->label)));
        if (it == byprefix.end())
            return true;
        treereplace(n, PROGarray1var(n->label, it->second->lo, it->second->hi));
        return false;
    });
}

tree *PROGarray1varlist(const char *decl, int lo, int hi, const tree *type, tree *rest)
{
    const char *open = std::strchr(decl, '[');
    std::string base(decl, open ? static_cast<size_t>(open - decl) : std::strlen(decl));
    char name[3 * TREE_LABEL_MAX];
    tree *list = rest;
    for (long i = hi; i >= lo; i--) {
        std::snprintf(name, sizeof name, "%s_x_%i", base.c_str(), static_cast<int>(i));
        tree *d = treecompose(":", treecompose(name, nullptr, nullptr), treecopy(type));
        list = list ? treecompose(";", d, list) : d;
    }
    return list;
}

// Reads a declaration name a[lo..hi]: digits, "..", digits and the closing
// "]" ending the name.  Anything else (a further bracket in particular) is
// the fatal "array".
static arraydecl arraybounds(const char *label)
{
    const char *open = std::strchr(label, '[');
    const char *p = open + 1;
    long long v[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        if (!isdigitc(*p))
            badreference(label, "array");
        for (; isdigitc(*p); p++) {
            v[k] = v[k] * 10 + (*p - '0');
            if (v[k] > INT_MAX)
                badreference(label, "array");
        }
        if (k == 0) {
            if (std::strncmp(p, "..", 2) != 0)
                badreference(label, "array");
            p += 2;
        }
    }
    if (std::strcmp(p, "]") != 0 || v[1] < v[0])
        badreference(label, "array");
    return {std::string(label, static_cast<size_t>(open - label) + 1), static_cast<int>(v[0]),
            static_cast<int>(v[1])};
}

tree *PROGreplacearray(tree *below, tree *var)
{
    std::vector<tree *> elements;
    std::vector<tree *> spine;
    for (tree *l = var; l; l = l->label[0] == ';' ? l->right : nullptr) {
        if (l->label[0] == ';')
            spine.push_back(l);
        elements.push_back(l->label[0] == ';' ? l->left : l);
    }
    auto isarray = [](const tree *d) {
        return d && d->label[0] == ':' && d->left && std::strchr(d->left->label, '[');
    };
    arraytable.clear();
    for (tree *d : elements)
        if (isarray(d))
            arraytable.push_back(arraybounds(d->left->label));

    // Frames and references of all arrays at once: the arrays are
    // independent of each other (a frame holds no reference, and an index
    // that reads another array is expanded as it is parsed).
    addframes(below && below->right ? below->right->left : nullptr, arraytable);
    replacereferences(below, arraytable);

    tree *list = nullptr;
    size_t a = arraytable.size();
    for (size_t k = elements.size(); k-- > 0;) {
        tree *d = elements[k];
        if (!isarray(d)) {
            if (d)
                list = list ? treecompose(";", d, list) : d;
            continue;
        }
        const arraydecl &decl = arraytable[--a];
        list = PROGarray1varlist(d->left->label, decl.lo, decl.hi, d->right, list);
        treefree(d);
    }
    // The old list nodes: their elements are in the new list or released.
    for (tree *s : spine)
        treenodefree(s);
    arraytable.clear();
    return list;
}

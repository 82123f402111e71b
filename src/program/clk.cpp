// Types and discrete clocks: type normalisation of the VAR list, exact
// rational scaling of the constants compared with clocks to one integer time
// unit, and the clock process that the loader appends as the last process.
#include "program/clk.h"

#include "base/util.h"
#include "program/program.h"
#include "formula/tlf.h"
#include "formula/label.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

// The label is the word w followed by decimal digits only (none at all
// when `bare` allows it).
static bool wordwithdigits(const char *label, const char *w, bool bare)
{
    size_t n = std::strlen(w);
    if (std::strncmp(label, w, n) != 0 || (!bare && !isdigitc(label[n])))
        return false;
    for (const char *s = label + n; *s; s++)
        if (!isdigitc(*s))
            return false;
    return true;
}

bool clktype(const char *label) { return wordwithdigits(label, "clock", true); }

bool clkdecimal(const char *label)
{
    const char *s = label;
    if (!isdigitc(*s))
        return false;
    while (isdigitc(*s))
        s++;
    if (*s == '.') {
        if (!isdigitc(*++s))
            return false;
        while (isdigitc(*s))
            s++;
    }
    return *s == '\0';
}

/* ---------------------------------------------------------------------
   Checked arithmetic
   --------------------------------------------------------------------- */

// Every value that becomes a label or a range bound must fit an int.
static int64_t checked(int64_t v)
{
    if (v < 0 || v > INT_MAX)
        fatal("clock overflow");
    return v;
}

static int64_t mul(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        fatal("clock overflow");
    return checked(r);
}

int64_t gcd(int64_t a, int64_t b)
{
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    while (b != 0) {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

static int64_t lcm(int64_t a, int64_t b)
{
    int64_t g = gcd(a, b);
    return g == 0 ? 0 : mul(a / g, b);
}

// The value of a label of decimal digits only; anything else is no number
// of a fraction.
static int64_t digits(const tree *t)
{
    if (!t || t->left || t->right || !isdigitc(t->label[0]))
        fatal("syntax of fractals");
    int64_t v = 0;
    for (const char *s = t->label; *s; s++) {
        if (!isdigitc(*s))
            fatal("syntax of fractals");
        v = checked(v * 10 + (*s - '0'));
    }
    return v;
}

/* ---------------------------------------------------------------------
   Fractions and constants
   --------------------------------------------------------------------- */

tree *fractal(float x)
{
    // Single precision throughout: x, the product and its truncation.
    float scaled = x * 100000.0f;
    if (!(scaled >= 0.0f && scaled < 9.0e18f))
        fatal("clock overflow");
    int64_t a = static_cast<int64_t>(scaled);
    if (a == 0)
        return treecompose("/", treenum(0), treenum(1));
    int64_t g = gcd(100000, a);
    return treecompose("/", treenum(static_cast<int>(checked(a / g))), treenum(static_cast<int>(100000 / g)));
}

// One constant c compared with a clock (see clkcheckcst).
static int64_t constant(tree *c, int mode)
{
    if (isdigitc(c->label[0])) {
        // Read whole: a number that only begins as a decimal is none.
        if (!clkdecimal(c->label))
            fatal("syntax of fractals");
        float x = std::strtof(c->label, nullptr);
        treereplace(c, fractal(x));
    }
    if (!islabel(c, "/"))
        fatal("syntax of fractals");
    int64_t n = digits(c->left), d = digits(c->right);
    if (d == 0)
        fatal("syntax of fractals");
    if (mode > 0) {
        int64_t dk = mul(d, mode);
        PROGsetlabel(c->right, "%lld", static_cast<long long>(dk));
        return dk;
    }
    // C is a multiple of d, so C*n/d is exact; C*n fits 64 bits as both fit
    // 32.  M + 1 must fit too, hence the limit one below INT_MAX.
    int64_t v = static_cast<int64_t>(-static_cast<int64_t>(mode)) * n / d;
    if (v >= INT_MAX)
        fatal("clock overflow");
    treefree(c->left);
    treefree(c->right);
    c->left = c->right = nullptr;
    PROGsetlabel(c, "%lld", static_cast<long long>(v));
    return v;
}

int clkcheckcst(const char *clock, tree *t, int mode)
{
    int64_t r = 1;
    treeeach(t, [&](tree *n) {
        // A leaf gives 1; a prefix operator passes on to its operand, so
        // the constants below "!", A, G, ... are scaled too.
        if (!n->left || !n->right)
            return n->right != nullptr;
        tree *c = nullptr;
        if (std::strcmp(n->left->label, clock) == 0)
            c = n->right;
        else if (std::strcmp(n->right->label, clock) == 0)
            c = n->left;
        if (!c)
            return true;
        int64_t v = constant(c, mode);
        r = mode > 0 ? lcm(r, v) : (v > r ? v : r);
        return false;
    });
    return static_cast<int>(r);
}

/* ---------------------------------------------------------------------
   Small tree helpers
   --------------------------------------------------------------------- */

void list2cn(tree *list)
{
    for (tree *t = list; islist(t); t = t->right)
        t->label[0] = '&';
}

void treesubstitute(tree *t, const char *name, const tree *expression)
{
    std::vector<tree *> leaves;
    treeeach(t, [&](tree *n) {
        if (!n->left && !n->right && std::strcmp(n->label, name) == 0)
            leaves.push_back(n);
        return true;
    });
    // Replaced only once all are found, so the copies are not walked.
    for (tree *n : leaves)
        treereplace(n, treecopy(expression));
}

/* ---------------------------------------------------------------------
   Types and the clock process
   --------------------------------------------------------------------- */

static tree *leaf(const char *label) { return treecompose(label, nullptr, nullptr); }
static tree *node(const char *label, tree *l, tree *r) { return treecompose(label, l, r); }
// The accumulation of a join: the first part alone, then op(acc, part).
static tree *join(const char *op, tree *acc, tree *part) { return acc ? node(op, acc, part) : part; }

// The type iN: 0..2^N-1 (0..0 for N = 0); past 31 bits no int holds it.
static void inttype(tree *type)
{
    int64_t n = 0;
    for (const char *s = type->label + 1; isdigitc(*s); s++)
        if ((n = n * 10 + (*s - '0')) > 31)
            fatal("range bound");
    PROGsetlabel(type, "0..%lld", static_cast<long long>((int64_t{1} << n) - 1));
}

struct clockvar {
    const char *name;  // the declaration's name label
    tree *type;        // the declaration's type node
    int64_t factor;    // K of "clockK"
    int64_t max;       // M, the largest scaled constant
};

tree *clkcheckvlist(tree *program)
{
    tree **var = PROGsection(program, 0);
    if (!var)
        return nullptr;
    tree *below = program->right;

    // 1. Types; clocks are collected in VAR order.
    std::vector<clockvar> clocks;
    for (tree *e = *var; e; e = islist(e) ? e->right : nullptr) {
        tree *d = islist(e) ? e->left : e;
        if (!islabel(d, ":") || !d->left || !d->right)
            continue;
        tree *type = d->right;
        // The type words are whole: "char", "i" and digits, "clock" and
        // digits or alone.
        if (islabel(type, "char")) {
            PROGsetlabel(type, "0..127");
        } else if (wordwithdigits(type->label, "i", false)) {
            inttype(type);
        } else if (clktype(type->label)) {
            int64_t k = 0;
            const char *s = type->label + 5;
            if (!isdigitc(*s))
                k = 1;
            for (; isdigitc(*s); s++)
                k = checked(k * 10 + (*s - '0'));
            if (k == 0)
                fatal("clock factor");
            clocks.push_back({d->left->label, type, k, 0});
        }
    }
    if (clocks.empty())
        return nullptr;

    // 2. Granularity: C = lcm of d*K over every comparison with a clock.
    int64_t C = 1;
    for (clockvar &c : clocks) {
        int64_t f = clkcheckcst(c.name, below, static_cast<int>(c.factor));
        C = lcm(C, f);
        PROGsetlabel(c.type, "clock%lld", static_cast<long long>(f));
    }
    // 3. Scaling to the time unit 1/C.
    for (clockvar &c : clocks) {
        c.max = clkcheckcst(c.name, below, -static_cast<int>(C));
        PROGsetlabel(c.type, "clock%lld", static_cast<long long>(c.max));
    }

    // 4. Ranges, initial values and the pieces of the clock process.
    tree **init = PROGsection(program, 1);
    tree **fairness = PROGsection(program, 3);
    tree *E = nullptr, *U = nullptr, *D = nullptr;
    for (clockvar &c : clocks) {
        const int M = static_cast<int>(c.max);
        PROGsetlabel(c.type, "0..%i", M + 1);
        tree *zero = node("=", leaf(c.name), treenum(0));
        if (init)
            *init = listmerge(*init, zero);
        else
            treefree(zero);
        // Some clock can still advance.
        E = join("|", E, node("{", leaf(c.name), treenum(M)));
        // The tick: one more while at most M, then M+1 for good.
        tree *up = node("N", node("{", leaf(c.name), treenum(M)), node("+", leaf(c.name), treenum(1)));
        tree *stay = node("N", node("=", leaf(c.name), treenum(M + 1)), leaf(c.name));
        U = join("&", U, node("=", leaf(c.name), node("M", up, stay)));
        D = join("&", D, node("=", leaf(c.name), leaf(c.name)));
        // A time condition a : b speaks of the clocks one tick ahead.
        tree *ahead = node("+", leaf(c.name), treenum(1));
        for (tree *e = fairness ? *fairness : nullptr; e; e = islist(e) ? e->right : nullptr) {
            tree *item = islist(e) ? e->left : e;
            if (islabel(item, ":"))
                treesubstitute(item->right, c.name, ahead);
        }
        treefree(ahead);
    }

    // 6. INIT as one conjunction.
    if (init)
        list2cn(*init);

    // 7. Time conditions leave FAIRNESS: a : b becomes !a | b.
    tree *H = nullptr;
    if (fairness && *fairness) {
        std::vector<tree *> keep;
        tree *e = *fairness;
        while (e) {
            tree *item = islist(e) ? e->left : e;
            tree *next = islist(e) ? e->right : nullptr;
            if (islist(e))
                treenodefree(e);
            if (islabel(item, ":") && item->left && item->right) {
                H = join("&", H, node("|", TLFnegate(item->left), item->right));
                treenodefree(item);
            } else {
                keep.push_back(item);
            }
            e = next;
        }
        tree *rest = nullptr;
        for (size_t i = keep.size(); i-- > 0;)
            rest = rest ? node(";", keep[i], rest) : keep[i];
        *fairness = rest;
    }

    // 8. All clocks saturated: a step that keeps them; else time passes.
    tree *saturated = node(":", node("!", nullptr, treecopy(E)), D);
    tree *tick = node(":", H ? node("&", H, E) : E, U);
    return node(";", saturated, tick);
}

/* ---------------------------------------------------------------------
   Declarations
   --------------------------------------------------------------------- */

// The decimal number of the digits t[p..] (at least one), *ok false when
// there are none; a number past the int range is the fatal "range bound".
static long long digitsat(const std::string &t, size_t &p, bool *ok)
{
    long long v = 0;
    size_t b = p;
    for (; p < t.size() && isdigitc(t[p]); p++)
        if ((v = v * 10 + (t[p] - '0')) > INT_MAX)
            fatal("range bound");
    *ok = *ok && p > b;
    return v;
}

// "lo..hi" from t[p..]: the bounds, *ok false for any other text.
static void rangeat(const std::string &t, size_t &p, long long &lo, long long &hi, bool *ok)
{
    lo = digitsat(t, p, ok);
    if (t.compare(p, 2, "..") != 0) {
        *ok = false;
        return;
    }
    p += 2;
    hi = digitsat(t, p, ok);
}

// The number of elements a declared name stands for: 1 for a scalar; the
// product of hi - lo + 1 over its brackets "[lo..hi]" for an array.
static long long elementsof(const char *label)
{
    std::string name = label;
    size_t p = name.find('[');
    if (p == std::string::npos)
        return 1;
    long long count = 1;
    while (p < name.size()) {
        bool ok = name[p] == '[';
        long long lo = 0, hi = 0;
        p++;
        rangeat(name, p, lo, hi, &ok);
        if (!ok || p >= name.size() || name[p] != ']' || hi < lo)
            fatalname("array", "array declaration whose brackets are not ranges lo..hi", name);
        p++;
        count *= hi - lo + 1;
        if (count > PROGARRAYMAX)
            break;
    }
    return count;
}

long long typecheckvlist(tree *program)
{
    tree **var = PROGsection(program, 0);
    if (!var)
        return 0;
    std::unordered_set<std::string> names;
    long long elements = 0;
    for (tree *e = *var; e; e = islist(e) ? e->right : nullptr) {
        tree *d = islist(e) ? e->left : e;
        std::string text;
        treewrites(d, text);
        if (!islabel(d, ":") || !d->left || !d->right || d->left->left || d->left->right)
            fatalname("declaration", "declaration that is not name : type", text);
        const char *name = d->left->label;
        if (!(name[0] >= 'a' && name[0] <= 'z'))
            fatalname("declaration", "variable name that does not begin with a lower-case letter", name);
        // An array is known by its name and "[", whatever its bounds.
        const char *open = std::strchr(name, '[');
        std::string key = open ? std::string(name, static_cast<size_t>(open - name) + 1) : name;
        if (!names.insert(key).second)
            fatalname("declaration", "declared twice", name);
        elements += elementsof(name);
        if (elements > PROGARRAYMAX)
            fatalname("array size",
                      ("more than " + std::to_string(PROGARRAYMAX) + " variables and array elements, at").c_str(),
                      name);

        const tree *type = d->right;
        if (type->left || type->right || !type->label[0]) {
            treewrites(type, text = "");
            fatalname("type", "unknown type", text);
        }
        if (islabel(type, "boolean"))
            continue;
        std::string word = type->label;
        size_t p = 0;
        bool ok = true;
        long long lo = 0, hi = 0;
        rangeat(word, p, lo, hi, &ok);
        if (!ok || p != word.size())
            fatalname("type", "unknown type", word);
        if (hi < lo)
            fatalname("range", "range whose lower bound is above its upper bound", word);
    }
    return elements;
}

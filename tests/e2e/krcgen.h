// Random KRC programs with assertion files, and an interpreter of the C
// subset they are written in, for the differential test of the translator
// (krcdiff_test.cpp in ctest, tools/krcdiff.cpp for a longer campaign).
//
// A program has globals, main and up to three other functions (each may
// call the ones before it, with and without using the result), locals,
// if/else, bounded while loops with break and continue, and, outside the
// "clean" programs, for loops, switch statements and calls whose result is
// not assigned (statements the translation leaves out).  main may read
// input with getc, into its char local ch or its int local n (each only
// ever compared, never computed with: a nondeterministic int would need the
// model's widest integer).
//
// Each program draws a few features (`features`): chains of one level of
// + - * / % that are neither a pure + nor a pure * chain (b-3-1, c/2/2,
// c*1%3), subtractions and unary minus that take values below 0 on some
// executions, ints used as conditions (if (x), while (x && ...), !x) and,
// in "full" programs only, constructs the translation does not take: a
// call inside an expression (x=f(y)+1), getc inside an expression
// (x=getc(stdin)/128) and compound assignments (x+=2).  Apart from these
// (`widen`) a program may hold what C computes or does where the model
// cannot follow: int arrays of main and the functions with initialisers
// whose values pass those of the scalars, read and written at indices that
// may leave them; divisions and remainders by variables (and rarely by 0);
// a char function, called once from main, whose value may pass 127; call
// arguments with constants beyond the other values.  Expressions are
// written as a C programmer writes them, without parentheses that C does
// not need (and sometimes with some that it does not need).  A program
// with none of these features, and without a call whose argument holds
// brackets, is "plain": its translation must not change from one build to
// the next (getc alone, pure + and * chains, operators of different levels
// such as a*2+b, and relations are plain).  A call whose argument holds or
// needs brackets in the model may be refused by the translation.  Divisors
// and moduli are positive constants unless drawn otherwise, an index that
// is no number or a char function is not plain, and values stay small:
// nothing overflows a C int, and the model's integer width stays narrow.
//
// The printer writes one statement per line, so that every line of the
// program has a place: before a statement, at the end of a block, before
// the first statement of a function (its "{" and declaration lines), before
// an else-branch (a line holding "else" alone), or none (outside every
// function, a case label).  The assertion file names random lines with
// formulas over the variables seen there.
//
// The interpreter follows C: * / % before + -, each level grouped from the
// left, && and || from the left and short-circuited, / truncating toward 0
// and % taking the sign of the dividend, getc returning any of -1..255 and
// a char holding a signed char (128..255 become -128..-1).  An assertion
// before a statement is checked each time the statement is about to run
// (for a while loop: each time its condition is evaluated, for a for loop:
// when its initialisation runs), an assertion at the end of a block when
// control falls off that end.  It explores every execution (states are
// remembered, so loops that repeat a state end) and gives the verdict over
// all assertions, and the lines of the "below-0 events": where, on some
// execution, a value first goes below 0 (a subtraction whose right operand
// exceeds its left, a unary minus of a value above 0, a getc, which may
// always give -1), in the statement or the assertion on that line, or
// another event of `event` first takes place: a char function's value
// above 127 (C keeps it as a signed char), and the steps whose behaviour C
// leaves undefined, an index out of the bounds of its array, a division or
// remainder by 0, an int past its range; an execution ends at such a step.
// It also tells whether an execution meets an event before any statement
// the translation leaves out (where the model follows C up to there).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace krcgen {

// ---------------------------------------------------------------- expressions

struct expr {
    enum kind { NUM, VAR, ADD, SUB, MUL, DIV, MOD, NEG, LT, LE, GT, GE, EQ, NE, AND, OR, NOT, CALL, GETC, INDEX } k = NUM;
    long num = 0;                             // NUM: never below 0 (a negative constant is a NEG)
    std::string name;                         // VAR: the variable; CALL: the function; INDEX: the array
    std::shared_ptr<expr> a, b;               // operands (a alone for NEG and NOT; INDEX: the index)
    std::vector<std::shared_ptr<expr>> args;  // CALL
    bool paren = false;                       // written in parentheses that C does not need
};
using ex = std::shared_ptr<expr>;

inline ex num(long v)
{
    auto e = std::make_shared<expr>();
    e->num = v;
    return e;
}
inline ex var(const std::string &n)
{
    auto e = std::make_shared<expr>();
    e->k = expr::VAR;
    e->name = n;
    return e;
}
inline ex op(expr::kind k, ex a, ex b = nullptr)
{
    auto e = std::make_shared<expr>();
    e->k = k;
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
}
inline ex call(const std::string &f, std::vector<ex> args)
{
    auto e = std::make_shared<expr>();
    e->k = expr::CALL;
    e->name = f;
    e->args = std::move(args);
    return e;
}
inline ex getc() { return op(expr::GETC, nullptr); }
inline ex element(const std::string &array, ex index)
{
    ex e = op(expr::INDEX, std::move(index));
    e->name = array;
    return e;
}
inline ex parens(ex e)
{
    e->paren = true;
    return e;
}

// How tightly C binds an operator (higher binds tighter); names, numbers
// and calls bind tightest.
inline int level(expr::kind k)
{
    switch (k) {
    case expr::NEG:
    case expr::NOT: return 14;
    case expr::MUL:
    case expr::DIV:
    case expr::MOD: return 13;
    case expr::ADD:
    case expr::SUB: return 12;
    case expr::LT:
    case expr::LE:
    case expr::GT:
    case expr::GE: return 10;
    case expr::EQ:
    case expr::NE: return 9;
    case expr::AND: return 5;
    case expr::OR: return 4;
    default: return 16;
    }
}

// A truth value in C's sense (else an int, which C compares with 0 where
// it stands as a condition).
inline bool boolean(const ex &e) { return level(e->k) <= 10 || e->k == expr::NOT; }

inline std::string text(const ex &e);

// An operand of an operator of the given level, in parentheses where C
// would otherwise group it another way, where the generator asked for them,
// and for an operand that begins with a unary minus after an arithmetic
// operator ("a- -b" is no C the assertion reader keeps: it drops the
// blanks).
inline std::string operand(const ex &e, int lv, bool right)
{
    int l = level(e->k);
    std::string t = text(e);
    bool need = e->paren || l < lv || (right && l == lv) || (right && t[0] == '-' && lv >= 12 && lv <= 13);
    return need ? "(" + t + ")" : t;
}

inline std::string text(const ex &e)
{
    auto bin = [&e](const char *o) { return operand(e->a, level(e->k), false) + o + operand(e->b, level(e->k), true); };
    switch (e->k) {
    case expr::NUM: return std::to_string(e->num);
    case expr::VAR: return e->name;
    case expr::ADD: return bin("+");
    case expr::SUB: return bin("-");
    case expr::MUL: return bin("*");
    case expr::DIV: return bin("/");
    case expr::MOD: return bin("%");
    case expr::NEG: return "-" + operand(e->a, 14, true);
    case expr::LT: return bin(" < ");
    case expr::LE: return bin(" <= ");
    case expr::GT: return bin(" > ");
    case expr::GE: return bin(" >= ");
    case expr::EQ: return bin(" == ");
    case expr::NE: return bin(" != ");
    case expr::AND: return bin(" && ");
    case expr::OR: return bin(" || ");
    case expr::NOT: return "!" + operand(e->a, 14, true);
    case expr::CALL: {
        std::string t = e->name + "(";
        for (size_t i = 0; i < e->args.size(); i++)
            t += (i ? "," : "") + text(e->args[i]);
        return t + ")";
    }
    case expr::GETC: return "getc(stdin)";
    case expr::INDEX: return e->name + "[" + text(e->a) + "]";
    }
    return "";
}

inline void names(const ex &e, std::set<std::string> &out)
{
    if (!e)
        return;
    if (e->k == expr::VAR)
        out.insert(e->name);
    names(e->a, out);
    names(e->b, out);
    for (const ex &x : e->args)
        names(x, out);
}

// Operands and operators in the order written, joined as C joins them:
// * / % before + -, && before ||, each level from the left.
inline ex join(const std::vector<ex> &xs, const std::vector<expr::kind> &ops)
{
    std::vector<ex> parts;
    std::vector<expr::kind> loose;
    ex cur = xs[0];
    for (size_t i = 0; i < ops.size(); i++) {
        bool tight = ops[i] == expr::AND || level(ops[i]) == 13;
        if (tight) {
            cur = op(ops[i], cur, xs[i + 1]);
        } else {
            parts.push_back(cur);
            loose.push_back(ops[i]);
            cur = xs[i + 1];
        }
    }
    parts.push_back(cur);
    ex e = parts[0];
    for (size_t i = 0; i < loose.size(); i++)
        e = op(loose[i], e, parts[i + 1]);
    return e;
}

// A bound on the magnitude of the value when no variable's is above m.
inline long bound(const ex &e, long m)
{
    auto divisor = [](const ex &d) { return d->k == expr::NUM && d->num > 0 ? d->num : 1; };
    bool constant = e->b && e->b->k == expr::NUM && e->b->num > 0;
    switch (e->k) {
    case expr::NUM: return e->num;
    case expr::VAR:
    case expr::INDEX: return m;
    case expr::ADD:
    case expr::SUB: return bound(e->a, m) + bound(e->b, m);
    case expr::MUL: return bound(e->a, m) * bound(e->b, m);
    case expr::DIV: return bound(e->a, m) / divisor(e->b);
    case expr::MOD: return constant ? std::min(bound(e->a, m), divisor(e->b) - 1) : bound(e->a, m);
    case expr::NEG: return bound(e->a, m);
    case expr::CALL:
    case expr::GETC: return 255;
    default: return 1;
    }
}

// Whether the expression holds a call or a getc.
inline bool callsinside(const ex &e)
{
    if (!e)
        return false;
    if (e->k == expr::CALL || e->k == expr::GETC)
        return true;
    for (const ex &x : e->args)
        if (callsinside(x))
            return true;
    return callsinside(e->a) || callsinside(e->b);
}

// Whether evaluating the expression can take a value below 0 (a
// subtraction, a unary minus, a getc).
inline bool cangobelow(const ex &e)
{
    if (!e)
        return false;
    if (e->k == expr::SUB || e->k == expr::NEG || e->k == expr::GETC)
        return true;
    for (const ex &x : e->args)
        if (cangobelow(x))
            return true;
    return cangobelow(e->a) || cangobelow(e->b);
}

// Whether evaluating the expression may take a step C leaves undefined: an
// index that is no number (a number is within its array: see
// generator::index), a division or remainder by anything but a constant
// above 0.
inline bool mayfail(const ex &e)
{
    if (!e)
        return false;
    if (e->k == expr::INDEX && e->a->k != expr::NUM)
        return true;
    if ((e->k == expr::DIV || e->k == expr::MOD) && !(e->b->k == expr::NUM && e->b->num > 0))
        return true;
    for (const ex &x : e->args)
        if (mayfail(x))
            return true;
    return mayfail(e->a) || mayfail(e->b);
}

// Whether the expression holds a node for which `pred` holds.
inline bool holds(const ex &e, const std::function<bool(const expr &)> &pred)
{
    if (!e)
        return false;
    if (pred(*e))
        return true;
    for (const ex &x : e->args)
        if (holds(x, pred))
            return true;
    return holds(e->a, pred) || holds(e->b, pred);
}

// Whether the expression holds a chain of one level (operators of one
// level without parentheses between them) other than a pure + or a pure *
// chain, such as a-b+c, c/2/2 or a && b && c.
inline bool mixedchain(const ex &e)
{
    if (!e)
        return false;
    if (e->a && level(e->k) <= 13 && level(e->a->k) == level(e->k) && !e->a->paren &&
        (e->a->k != e->k || (e->k != expr::ADD && e->k != expr::MUL)))
        return true;
    for (const ex &x : e->args)
        if (mixedchain(x))
            return true;
    return mixedchain(e->a) || mixedchain(e->b);
}

// Whether the expression is plain: no subtraction, no unary minus, no
// chain of one level other than a pure + or a pure * chain, and no call or
// getc inside it.  As a condition (`cond`) every operand of && || ! and
// the whole must be truth values: an int there is an int used as a
// condition.
inline bool plain(const ex &e, bool cond = false)
{
    if (!e)
        return true;
    if (cangobelow(e) || callsinside(e) || mixedchain(e) || mayfail(e))
        return false;
    if (!cond)
        return true;
    if (!boolean(e))
        return false;
    if (e->k == expr::AND || e->k == expr::OR || e->k == expr::NOT)
        return plain(e->a, true) && (!e->b || plain(e->b, true));
    return true;
}

// ---------------------------------------------------------------- statements

struct stmt;
struct block {
    std::vector<stmt *> items;
    bool braces = true;   // a single statement may stand without braces
};

struct stmt {
    enum kind { ASSIGN, CALL, PCALL, GETC, COMPOUND, IF, WHILE, FOR, SWITCH, BREAK, CONTINUE, RETURN } k;
    std::string target;        // assigned variable, loop counter; the array of an element assigned
    ex index;                  // ASSIGN: the index of the element assigned, or none
    ex e;                      // value, condition, returned value, switch selector
    char compound = '+';       // COMPOUND: the operator before its "="
    std::string callee;
    std::vector<ex> args;
    block body, orelse;        // then / loop body; else
    bool haselse = false;
    bool elsealone = false;    // "else" on a line of its own (else "} else {")
    long bound = 0;            // for: the loop runs while counter < bound
    std::vector<long> labels;  // switch: case labels, body i for label i, then default
    std::vector<block> cases;
    std::vector<bool> breaks;  // switch: case body ends with break
};

// A construct the translation does not take: a compound assignment, a call
// or getc inside an expression.
inline bool outside(const stmt *s) { return s->k == stmt::COMPOUND || (s->k == stmt::ASSIGN && callsinside(s->e)); }

// A call that the translation may refuse: one of its arguments holds
// brackets, or would need them in the model, which groups to the right and
// has no unary minus (a chain of one level other than a pure + or a pure *
// chain, a unary minus).  The model's call passes arguments as the text
// between its brackets.
inline bool refusable(const stmt *s)
{
    if (s->k != stmt::CALL)
        return false;
    std::function<bool(const ex &)> neg = [&neg](const ex &e) {
        return e && (e->k == expr::NEG || neg(e->a) || neg(e->b));
    };
    for (const ex &a : s->args)
        if (text(a).find('(') != std::string::npos || mixedchain(a) || neg(a))
            return true;
    return false;
}

// An int array local to a function, with its size and the items of its
// initialiser (the elements past them start at 0).
struct array {
    std::string name;
    long size = 0;
    std::vector<long> items;
};

struct function {
    std::string name;
    std::string type = "int";                          // "int", or "char": its result is a char
    std::vector<std::string> params;
    std::vector<std::pair<std::string, long>> locals;  // int locals and their initial values
    std::string charlocal;                             // a char local (main only), or ""
    std::vector<array> arrays;
    block body;
    bool ownbraceline = false;                         // "{" on its own line
};

// What a program may hold beyond the plain subset.
struct features {
    bool chains = false;    // chains of one level that are neither pure + nor pure *
    bool negative = false;  // subtraction and unary minus
    bool intcond = false;   // ints used as conditions
    bool outside = false;   // constructs the translation does not take (full programs only)
    // Values and steps the model cannot take as C does (see generator::widen)
    bool arrays = false;    // int arrays with initialisers, indices that may leave them
    bool divisors = false;  // divisions and remainders by values that may be 0
    bool charfun = false;   // a char function, whose value may be above 127
    bool constargs = false; // call arguments with constants beyond the other values
};

struct program {
    std::vector<std::pair<std::string, long>> globals;
    std::vector<function> funs;  // main first
    std::vector<std::unique_ptr<stmt>> pool;
    bool clean = true;           // no statement that the translation leaves out
    features feat;
    size_t mainat = 0;           // main's place among the functions as printed (the others keep their order)
    std::string renamed;         // a name given to a variable or function in place of the generator's (names())
    bool reserved = false;       // that name is one the model cannot take: the translation refuses it
};

// Every expression of the block, with whether it stands as a condition.
inline void expressions(const block &b, const std::function<void(const ex &, bool)> &f)
{
    for (const stmt *s : b.items) {
        if (s->index)
            f(element(s->target, s->index), false);
        if (s->e)
            f(s->e, s->k == stmt::IF || s->k == stmt::WHILE);
        for (const ex &a : s->args)
            f(a, false);
        expressions(s->body, f);
        expressions(s->orelse, f);
        for (const block &c : s->cases)
            expressions(c, f);
    }
}

// Whether some statement of the block is one the translation does not take
// or may refuse.
inline bool hasoutside(const block &b)
{
    for (const stmt *s : b.items) {
        if (outside(s) || refusable(s) || hasoutside(s->body) || hasoutside(s->orelse))
            return true;
        for (const block &c : s->cases)
            if (hasoutside(c))
                return true;
    }
    return false;
}

// A plain program: every expression plain, no construct the translation
// does not take or may refuse (a call whose argument holds brackets had
// its text broken by earlier translations).
inline bool plain(const program &p)
{
    bool all = p.mainat == 0 && p.renamed.empty();
    for (const function &f : p.funs) {
        expressions(f.body, [&all](const ex &e, bool cond) { all = all && plain(e, cond); });
        all = all && !hasoutside(f.body) && f.type != "char";
    }
    return all;
}

// Where a line of the printed program stands.
struct place {
    enum kind { NONE, BEFORE, END } k = NONE;
    const stmt *s = nullptr;   // BEFORE
    const block *b = nullptr;  // END
    int fun = -1;              // the function it lies in
};

struct printed {
    std::string text;
    std::vector<place> lines;            // lines[i] is line i + 1
    std::map<const stmt *, int> lineof;  // the line of each statement (of a loop or branch: its header)
    std::set<int> outside;               // lines of the constructs the translation does not take
    std::set<int> refusable;             // lines of the calls the translation may refuse
    std::set<int> refused;               // lines that declare a name the model cannot take
};

// The place before the first statement of a block, or its end when empty.
inline place firstof(const block &b, int fun)
{
    place p;
    p.fun = fun;
    if (b.items.empty()) {
        p.k = place::END;
        p.b = &b;
    } else {
        p.k = place::BEFORE;
        p.s = b.items[0];
    }
    return p;
}

// ---------------------------------------------------------------- generator

class generator {
public:
    explicit generator(uint64_t seed, bool clean) : rng(seed), clean(clean) {}

    program make()
    {
        program p;
        p.clean = clean;
        // A third of the programs are plain; the others draw each feature.
        if (!chance(30)) {
            feat.chains = chance(60);
            feat.negative = chance(60);
            feat.intcond = chance(40);
            feat.outside = !clean && chance(35);
        }
        widen();
        p.feat = feat;
        int nglobals = pick(3);
        for (int i = 0; i < nglobals; i++)
            p.globals.push_back({"g" + std::to_string(i), pick(3)});
        for (auto &g : p.globals)
            globalnames.push_back(g.first);
        int nfuns = pick(4);
        // The char function is the first one, short and without arrays: its
        // values need 8-bit ints in the model, and a wide model with calls
        // checks slowly.
        charfun = feat.charfun && nfuns > 0 ? 0 : -1;
        // The functions after main are made first, so that each may call
        // the ones made before it.
        std::vector<function> others;
        for (int i = 0; i < nfuns; i++)
            others.push_back(makefun(p, "f" + std::to_string(i + 1), others, false, i == charfun));
        function m = makefun(p, "main", others, true);
        p.funs.push_back(std::move(m));
        for (auto &f : others)
            p.funs.push_back(std::move(f));
        return p;
    }

    // An assertion's formula over the variables seen where it stands: a
    // relation, or two joined by && or ||.
    ex formula(const std::vector<std::string> &vars)
    {
        // The input is not computed with (see makefun).
        std::vector<std::string> computed;
        for (const std::string &v : vars)
            if (v != "ch" && v != "n")
                computed.push_back(v);
        auto one = [&]() {
            if (feat.intcond && chance(10))
                return var(vars[pick(static_cast<int>(vars.size()))]);
            ex l = var(vars[pick(static_cast<int>(vars.size()))]);
            if ((feat.chains || feat.negative) && !computed.empty() && chance(25))
                l = smallchain(computed);
            else if (!computed.empty() && chance(20))
                l = op(expr::ADD, var(computed[pick(static_cast<int>(computed.size()))]),
                       var(computed[pick(static_cast<int>(computed.size()))]));
            ex r = chance(75) ? num(pick(6)) : var(vars[pick(static_cast<int>(vars.size()))]);
            return op(relations[pick(6)], l, r);
        };
        ex f = one();
        if (chance(20))
            f = op(chance(50) ? expr::AND : expr::OR, f, one());
        return f;
    }

    int pick(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    std::mt19937_64 rng;

private:
    bool clean;
    features feat;
    std::vector<std::string> globalnames;
    static constexpr expr::kind relations[] = {expr::LT, expr::LE, expr::GT, expr::GE, expr::EQ, expr::NE};

    // Draws the features of values and steps that the model cannot take as
    // C does, apart from those above: int arrays whose initialisers hold
    // values beyond those of the scalars, read and written at indices that
    // may leave them; divisions and remainders by values that may be 0; a
    // char function whose value may be above 127 (C keeps it as a negative
    // one); call arguments with constants beyond the other values.
    void widen()
    {
        if (chance(35))
            return;
        feat.arrays = chance(50);
        feat.divisors = chance(40);
        feat.charfun = chance(25);
        feat.constargs = chance(40);
        // A char function's values need 8-bit ints in the model, where
        // arrays and divisions by variables check slowly.
        if (feat.charfun)
            feat.arrays = feat.divisors = false;
    }

    int charfun = -1;                  // the function (after main) that returns a char, or -1
    int charcalls = 0;                 // the calls of it made
    std::vector<array> arrays;         // the arrays of the function being made

    // An array of the function being made: 2 to 4 elements, an initialiser
    // for some of them, with values beyond the scalars' or small ones.
    array makearray(const std::string &name)
    {
        array a;
        a.name = name;
        a.size = 2 + pick(3);
        bool beyond = chance(60);
        for (long i = 1 + pick(static_cast<int>(a.size)); i > 0; i--)
            a.items.push_back(beyond && chance(60) ? 4 + pick(27) : pick(4));
        return a;
    }

    // An index of the array: a number within it (mostly), one past its
    // end, or a variable or a sum that may leave it on some executions.
    ex index(const array &a, const std::vector<std::string> &vars)
    {
        int r = pick(100);
        if (r < 35)
            return num(pick(static_cast<int>(a.size)));
        if (r < 38)
            return num(a.size);
        if (r < 75)
            return var(vars[pick(static_cast<int>(vars.size()))]);
        if (r < 88 || !feat.negative)
            return op(expr::ADD, var(vars[pick(static_cast<int>(vars.size()))]), num(1));
        return op(expr::SUB, var(vars[pick(static_cast<int>(vars.size()))]), num(1));
    }

    // An element of one of the function's arrays (the node keeps the size
    // of the array in `num`).
    ex read(const std::vector<std::string> &vars)
    {
        const array &a = arrays[pick(static_cast<int>(arrays.size()))];
        ex e = element(a.name, index(a, vars));
        e->num = a.size;
        return e;
    }

    // A divisor: mostly a constant 1..4; with `divisors` also a variable,
    // a difference, or (rarely) 0.
    ex divisor(const std::vector<std::string> &vars)
    {
        if (!feat.divisors || chance(55))
            return num(1 + pick(4));
        int r = pick(100);
        if (r < 5)
            return num(0);
        if (r < 20 && feat.negative)
            return op(expr::SUB, var(vars[pick(static_cast<int>(vars.size()))]), num(1));
        return var(vars[pick(static_cast<int>(vars.size()))]);
    }

    // The value a char function returns: one near 127, on either side of
    // it, a constant or the sum of a parameter and one.
    ex charresult(const function &f)
    {
        ex k = num(110 + pick(30));
        if (f.params.empty() || chance(40))
            return k;
        return op(expr::ADD, var(f.params[pick(static_cast<int>(f.params.size()))]), k);
    }

    // The scope of the function being made.
    program *prog = nullptr;
    std::vector<std::string> ints;     // int variables that may be read and written
    std::vector<std::string> readonly; // read only (loop counters)
    std::string input;                 // the variable that getc reads into (ch or n), or ""
    std::vector<const function *> callable;
    std::vector<std::string> counters; // counters of the enclosing loops
    int nextcounter = 0;
    int depth = 0;
    int budget = 0;
    bool inmain = false;
    int loops = 0;                     // loops around the statement being made
    int leftout = 0;                   // for loops and switches around it (the translation leaves them out)
    bool madeoutside = false;          // a construct the translation does not take has been made

    stmt *make(program &p, stmt::kind k)
    {
        p.pool.push_back(std::make_unique<stmt>());
        p.pool.back()->k = k;
        return p.pool.back().get();
    }

    std::vector<std::string> allints() const
    {
        std::vector<std::string> all = ints;
        all.insert(all.end(), readonly.begin(), readonly.end());
        return all;
    }

    std::string anyint()
    {
        std::vector<std::string> all = allints();
        return all[pick(static_cast<int>(all.size()))];
    }

    // An operand of a chain: a number, a variable, a unary minus of either,
    // or (outermost only) a chain in parentheses.
    ex term(const std::vector<std::string> &vars, bool nested)
    {
        int r = pick(20);
        if (r < 4)
            return num(pick(5));
        if (r < 6 && feat.negative)
            return op(expr::NEG, chance(50) ? num(1 + pick(3)) : var(vars[pick(static_cast<int>(vars.size()))]));
        if (r < 8 && !nested)
            return parens(chain(vars, 1, true));
        if (r >= 16 && !arrays.empty() && chance(60))
            return read(vars);
        return var(vars[pick(static_cast<int>(vars.size()))]);
    }

    // A chain of n operators of + - * / % as C reads it without
    // parentheses; divisors and moduli are constants 1..4, and most
    // factors are constants 1..3.
    ex chain(const std::vector<std::string> &vars, int n, bool nested = false)
    {
        std::vector<expr::kind> kinds = {expr::ADD, expr::MUL, expr::DIV, expr::MOD};
        if (feat.negative)
            kinds.push_back(expr::SUB), kinds.push_back(expr::SUB);
        std::vector<ex> xs = {term(vars, nested)};
        std::vector<expr::kind> ops;
        for (int i = 0; i < n; i++) {
            expr::kind k = kinds[pick(static_cast<int>(kinds.size()))];
            ops.push_back(k);
            if (k == expr::DIV || k == expr::MOD)
                xs.push_back(feat.divisors ? divisor(vars) : num(1 + pick(4)));
            else if (k == expr::MUL && chance(75))
                xs.push_back(num(1 + pick(3)));
            else
                xs.push_back(term(vars, nested));
        }
        return join(xs, ops);
    }

    // Whether a value drawn for the program may stand where it is to be
    // used: its features, and a small bound on its size (inside loops it
    // may grow by a few with each round, elsewhere by a factor of 2.5).
    bool fits(const ex &e, bool inloop)
    {
        if (!feat.negative && cangobelow(e))
            return false;
        if (!feat.chains && mixedchain(e))
            return false;
        return bound(e, 16) <= (inloop ? 19 : 40);
    }

    // A short chain over the variables, for conditions and assertions.
    ex smallchain(const std::vector<std::string> &vars)
    {
        for (int tries = 0; tries < 8; tries++) {
            ex e = chain(vars, 1 + pick(2));
            if (fits(e, false))
                return e;
        }
        return op(expr::ADD, var(vars[pick(static_cast<int>(vars.size()))]), num(1));
    }

    // A value; inside loops only values that grow by a few with each round,
    // so that values stay small (the model's integer width follows the
    // largest value).
    ex value()
    {
        std::vector<std::string> vars = allints();
        for (int tries = 0; tries < 8; tries++) {
            ex e;
            int r = pick(10);
            if (r < 2)
                e = num(pick(4));
            else if (r < 4)
                e = !arrays.empty() && chance(30) ? read(vars) : var(anyint());
            else if (r < 5)
                e = op(expr::ADD, var(anyint()), num(1 + pick(2)));
            else if (r < 6)
                e = op(expr::ADD, var(anyint()), var(anyint()));
            else
                e = chain(vars, 1 + pick(3));
            if (fits(e, loops > 0))
                return e;
        }
        return loops > 0 ? op(expr::ADD, var(anyint()), num(1)) : var(anyint());
    }

    ex relation(const std::vector<std::string> &vars)
    {
        ex l = var(vars[pick(static_cast<int>(vars.size()))]);
        if (!arrays.empty() && chance(15))
            l = read(allints());
        else if ((feat.chains || feat.negative) && chance(20))
            l = smallchain(ints);
        else if (chance(20))
            l = op(expr::ADD, var(anyint()), var(anyint()));
        ex r = chance(70) ? num(pick(6)) : var(vars[pick(static_cast<int>(vars.size()))]);
        if (feat.negative && chance(4))
            r = op(expr::NEG, num(1));
        return op(relations[pick(6)], l, r);
    }

    // A condition's operand: a relation, or an int standing as one.
    ex atom(const std::vector<std::string> &vars)
    {
        if (feat.intcond && chance(30))
            return chance(80) ? var(anyint()) : smallchain(ints);
        return relation(vars);
    }

    // The operands of && and || in parentheses (as "(a) && (b)") or not.
    static ex both(expr::kind k, ex a, ex b, bool inparens)
    {
        if (inparens) {
            a->paren = true;
            b->paren = true;
        }
        return op(k, a, b);
    }

    ex condition()
    {
        std::vector<std::string> all = allints();
        if (!input.empty())
            all.push_back(input);
        ex c = atom(all);
        int r = pick(10);
        bool inparens = chance(50);
        if (r == 0) {
            c = both(expr::AND, c, atom(all), inparens);
        } else if (r == 1) {
            c = both(expr::OR, c, atom(all), inparens);
        } else if (r == 2) {
            c = op(expr::NOT, c);
        } else if (r == 3 && feat.chains) {
            // Three operands without parentheses: && before ||.
            std::vector<ex> xs = {c, atom(all), atom(all)};
            std::vector<expr::kind> ops = {chance(50) ? expr::AND : expr::OR, chance(50) ? expr::AND : expr::OR};
            c = join(xs, ops);
        }
        return c;
    }

    std::vector<ex> arguments(const function &f)
    {
        std::vector<ex> a;
        for (size_t i = 0; i < f.params.size(); i++) {
            ex x = chance(30)   ? num(pick(3))
                   : chance(70) ? var(anyint())
                                : op(expr::ADD, var(anyint()), num(1));
            if (chance(20)) {
                ex c = chain(allints(), 1);
                if (fits(c, loops > 0))
                    x = c;
            }
            // A constant beyond the other values, alone or added.
            if (feat.constargs && chance(35))
                x = chance(60) ? num(3 + pick(20)) : op(expr::ADD, var(anyint()), num(3 + pick(8)));
            a.push_back(x);
        }
        return a;
    }

    block makeblock(program &p, int n)
    {
        block b;
        for (int i = 0; i < n && budget > 0; i++)
            b.items.push_back(makestmt(p));
        if (b.items.empty())
            b.items.push_back(assignment(p));
        return b;
    }

    // A body: a block, or (sometimes) a single statement without braces.
    block body(program &p)
    {
        block b = makeblock(p, 1 + pick(3));
        if (b.items.size() == 1 && chance(40))
            b.braces = false;
        return b;
    }

    stmt *assignment(program &p)
    {
        stmt *s = make(p, stmt::ASSIGN);
        s->target = ints[pick(static_cast<int>(ints.size()))];
        s->e = value();
        if (!arrays.empty() && chance(25)) {
            ex e = read(allints());
            s->target = e->name;
            s->index = e->a;
        }
        budget--;
        return s;
    }

    // A construct the translation does not take: x=f(y)+1 or x=1+f(y), a
    // getc inside an expression, a compound assignment.
    stmt *outsider(program &p)
    {
        madeoutside = true;
        int r = pick(3);
        if (r == 0 && !callable.empty()) {
            const function *f = callable[pick(static_cast<int>(callable.size()))];
            stmt *s = make(p, stmt::ASSIGN);
            s->target = ints[pick(static_cast<int>(ints.size()))];
            ex c = call(f->name, arguments(*f));
            ex k = num(1 + pick(2));
            expr::kind o = chance(70) ? expr::ADD : expr::MUL;
            s->e = chance(50) ? op(o, c, k) : op(o, k, c);
            return s;
        }
        if (r <= 1) {
            static const expr::kind ks[] = {expr::DIV, expr::ADD, expr::MOD, expr::MUL};
            stmt *s = make(p, stmt::ASSIGN);
            s->target = ints[pick(static_cast<int>(ints.size()))];
            expr::kind o = ks[pick(4)];
            s->e = op(o, getc(), num(o == expr::DIV ? 128 : 1 + pick(2)));
            if (o == expr::ADD && chance(50))
                s->e = op(o, num(1), getc());
            return s;
        }
        stmt *s = make(p, stmt::COMPOUND);
        s->target = ints[pick(static_cast<int>(ints.size()))];
        s->compound = "+-*"[pick(3)];
        s->e = num(1 + pick(2));
        return s;
    }

    stmt *makestmt(program &p)
    {
        budget--;
        int r = pick(100);
        if (depth >= 3 || budget <= 0)
            r = 99;
        if (feat.outside && leftout == 0 && chance(5))
            return outsider(p);
        if (r < 10 && !callable.empty()) {
            const function *f = callable[pick(static_cast<int>(callable.size()))];
            // A char function's value needs an 8-bit int in the model, and
            // a model that calls it more than once, in a loop or from
            // another function checks slowly.
            if (f->type == "char" && (!inmain || loops > 0 || charcalls++ > 0))
                return assignment(p);
            if (!clean && chance(30)) {
                stmt *s = make(p, stmt::PCALL);
                s->callee = f->name;
                s->args = arguments(*f);
                prog->clean = false;
                return s;
            }
            stmt *s = make(p, stmt::CALL);
            s->target = ints[pick(static_cast<int>(ints.size()))];
            s->callee = f->name;
            s->args = arguments(*f);
            return s;
        }
        if (r < 28) {
            stmt *s = make(p, stmt::IF);
            s->e = condition();
            depth++;
            s->body = body(p);
            if (chance(50)) {
                s->haselse = true;
                s->elsealone = chance(50);
                s->orelse = body(p);
                // "else" must not be read as the else of an if inside the
                // then-branch: a compound then-branch gets braces.
                stmt::kind k = s->body.items[0]->k;
                if (k == stmt::IF || k == stmt::WHILE || k == stmt::FOR || k == stmt::SWITCH)
                    s->body.braces = true;
                if (s->elsealone == false)
                    s->body.braces = s->orelse.braces = true;
            }
            depth--;
            return s;
        }
        if (r < 38 && counters.size() < 2) {
            // A bounded loop: its counter is set to 0 first (by the caller
            // of this function, as the statement before it) and counted up
            // as the body's first statement.  Its condition may test more
            // than the counter.
            stmt *s = make(p, stmt::WHILE);
            s->target = "i" + std::to_string(nextcounter++);
            s->bound = 1 + pick(3);
            s->e = op(expr::LT, var(s->target), num(s->bound));
            if (chance(feat.intcond ? 30 : 10)) {
                std::vector<std::string> all = allints();
                ex more = atom(all);
                s->e = chance(50) ? op(expr::AND, s->e, more) : op(expr::AND, more, s->e);
            }
            counters.push_back(s->target);
            readonly.push_back(s->target);
            depth++;
            loops++;
            stmt *inc = make(p, stmt::ASSIGN);
            inc->target = s->target;
            inc->e = op(expr::ADD, var(s->target), num(1));
            s->body = makeblock(p, 1 + pick(3));
            s->body.items.insert(s->body.items.begin(), inc);
            loops--;
            depth--;
            return s;
        }
        if (r < 43 && !clean && counters.size() < 2) {
            stmt *s = make(p, stmt::FOR);
            s->target = "i" + std::to_string(nextcounter++);
            s->bound = 1 + pick(2);
            counters.push_back(s->target);
            readonly.push_back(s->target);
            depth++;
            loops++;
            leftout++;
            s->body = body(p);
            leftout--;
            loops--;
            depth--;
            prog->clean = false;
            return s;
        }
        if (r < 47 && !clean) {
            stmt *s = make(p, stmt::SWITCH);
            s->e = var(anyint());
            depth++;
            leftout++;
            int n = 1 + pick(2);
            // Case bodies hold assignments only: a case body is read up to
            // the first "}".
            for (int i = 0; i < n; i++) {
                s->labels.push_back(i + pick(2) * 2);
                s->cases.push_back(block{{assignment(p)}, false});
                if (chance(40))
                    s->cases.back().items.push_back(assignment(p));
                s->breaks.push_back(chance(70));
            }
            if (chance(60)) {
                s->cases.push_back(block{{assignment(p)}, false});
                s->breaks.push_back(true);
            }
            leftout--;
            depth--;
            prog->clean = false;
            return s;
        }
        if (r < 53 && loops > 0) {
            // break or continue, under a condition
            stmt *s = make(p, stmt::IF);
            s->e = condition();
            s->body.items.push_back(make(p, chance(50) ? stmt::BREAK : stmt::CONTINUE));
            s->body.braces = chance(50);
            return s;
        }
        if (r < 55 && inmain && !clean) {
            stmt *s = make(p, stmt::IF);
            s->e = condition();
            stmt *ret = make(p, stmt::RETURN);
            ret->e = num(0);
            s->body.items.push_back(ret);
            return s;
        }
        if (r >= 55 && r < 58 && !input.empty()) {
            // The input read again.
            stmt *s = make(p, stmt::GETC);
            s->target = input;
            return s;
        }
        return assignment(p);
    }

    function makefun(program &p, const std::string &name, const std::vector<function> &before, bool ismain,
                     bool returnschar = false)
    {
        prog = &p;
        function f;
        f.name = name;
        if (returnschar)
            f.type = "char";
        f.ownbraceline = chance(50);
        inmain = ismain;
        ints = globalnames;
        readonly.clear();
        counters.clear();
        nextcounter = 0;
        if (!ismain) {
            int np = 1 + pick(2);
            for (int i = 0; i < np; i++) {
                // A parameter may share its name with a variable of main.
                f.params.push_back(chance(20) ? std::string("a") : "p" + std::to_string(i));
                if (i == 1 && f.params[1] == f.params[0])
                    f.params[1] = "p1";
                ints.push_back(f.params.back());
            }
        }
        int nl = 1 + pick(3);
        static const char *mainlocals[] = {"a", "b", "c"};
        static const char *funlocals[] = {"t", "u", "a"};
        for (int i = 0; i < nl; i++) {
            std::string n = ismain ? mainlocals[i] : funlocals[i];
            if (std::find(f.params.begin(), f.params.end(), n) != f.params.end())
                continue;
            f.locals.push_back({n, pick(3)});
            ints.push_back(n);
        }
        // The input is only compared, never computed with: a sum with it
        // would need a wide integer in the model, and the model checks
        // slowly.
        input.clear();
        if (ismain && chance(30)) {
            if (chance(65)) {
                f.charlocal = "ch";
                input = "ch";
            } else {
                f.locals.push_back({"n", 0});
                input = "n";
            }
        }
        arrays.clear();
        if (feat.arrays && !returnschar && chance(ismain ? 80 : 50))
            f.arrays.push_back(makearray(ismain ? "v" : "w"));
        arrays = f.arrays;
        callable.clear();
        for (const function &g : before)
            callable.push_back(&g);
        budget = ismain ? (charfun >= 0 ? 4 + pick(6) : 8 + pick(8)) : returnschar ? 1 + pick(2) : 3 + pick(5);
        depth = 0;
        loops = 0;
        leftout = 0;
        f.body = makeblock(p, 2 + pick(5));
        if (!input.empty()) {
            stmt *in = make(p, stmt::GETC);
            in->target = input;
            f.body.items.insert(f.body.items.begin(), in);
        }
        if (ismain && charfun >= 0 && charcalls == 0) {
            // The char function is called once, from main.
            stmt *s = make(p, stmt::CALL);
            s->target = ints[pick(static_cast<int>(ints.size()))];
            s->callee = before[static_cast<size_t>(charfun)].name;
            s->args = arguments(before[static_cast<size_t>(charfun)]);
            charcalls++;
            f.body.items.insert(f.body.items.begin() + pick(static_cast<int>(f.body.items.size()) + 1), s);
        }
        if (ismain && feat.outside && !madeoutside) {
            stmt *s = outsider(p);
            f.body.items.insert(f.body.items.begin() + pick(static_cast<int>(f.body.items.size()) + 1), s);
        }
        if (!ismain) {
            stmt *ret = make(p, stmt::RETURN);
            ret->e = returnschar ? charresult(f) : value();
            f.body.items.push_back(ret);
        }
        // Every loop counter is a local of the function, set to 0 before
        // its while loop (a for sets its own).
        for (int i = 0; i < nextcounter; i++)
            f.locals.push_back({"i" + std::to_string(i), 0});
        zerocounters(p, f.body);
        return f;
    }

    void zerocounters(program &p, block &b)
    {
        for (size_t i = 0; i < b.items.size(); i++) {
            stmt *s = b.items[i];
            zerocounters(p, s->body);
            zerocounters(p, s->orelse);
            for (block &c : s->cases)
                zerocounters(p, c);
            if (s->k == stmt::WHILE) {
                stmt *z = make(p, stmt::ASSIGN);
                z->target = s->target;
                z->e = num(0);
                b.items.insert(b.items.begin() + static_cast<long>(i), z);
                b.braces = true;
                i++;
            }
        }
    }
};

// ---------------------------------------------------------------- names and order

// Calls f on every name of the program (variables and functions), where it
// is declared and where it is used, so that it may change it.
inline void eachname(program &p, const std::function<void(std::string &)> &f)
{
    std::function<void(const ex &)> inexpr = [&](const ex &e) {
        if (!e)
            return;
        if (e->k == expr::VAR || e->k == expr::CALL)
            f(e->name);
        inexpr(e->a);
        inexpr(e->b);
        for (const ex &x : e->args)
            inexpr(x);
    };
    for (auto &g : p.globals)
        f(g.first);
    for (function &fn : p.funs) {
        f(fn.name);
        for (std::string &x : fn.params)
            f(x);
        for (auto &l : fn.locals)
            f(l.first);
        if (!fn.charlocal.empty())
            f(fn.charlocal);
    }
    for (auto &s : p.pool) {
        if (!s->target.empty())
            f(s->target);
        if (!s->callee.empty())
            f(s->callee);
        inexpr(s->e);
        inexpr(s->index);
        for (const ex &a : s->args)
            inexpr(a);
    }
}

// Names the model cannot take (the translation refuses them) and names it
// takes although they look like its own words, for variables and for
// functions.
inline const std::vector<std::string> &reservedvariables()
{
    static const std::vector<std::string> v = {"Abc", "_t", "isEmpty", "pc", "return_val", "ret_", "par_a",
                                               "a_x_1", "record", "tamel_assertion", "nFree", "Tmp"};
    return v;
}
inline const std::vector<std::string> &oddvariables()
{
    static const std::vector<std::string> v = {"xMax", "clock", "boolean", "state", "pid", "running", "gotox", "vTmp"};
    return v;
}
inline const std::vector<std::string> &reservedfunctions()
{
    static const std::vector<std::string> v = {"add_one", "Fun", "fRet", "record", "f_2"};
    return v;
}
inline const std::vector<std::string> &oddfunctions()
{
    static const std::vector<std::string> v = {"fMax", "clock", "step2", "tmp"};
    return v;
}

// Draws, from a generator of its own (the programs of a seed stay the same
// otherwise): main defined after some of the other functions, and one
// variable or function renamed, to a name the model cannot take (the
// translation must refuse it at its declaration) or to one it takes.
inline void namesandorder(program &p, uint64_t seed)
{
    std::mt19937_64 r(seed ^ 0x6a09e667f3bcc909u);
    auto pick = [&r](size_t n) { return static_cast<size_t>(r() % n); };
    if (p.funs.size() > 1 && pick(100) < 30)
        p.mainat = 1 + pick(p.funs.size() - 1);
    if (pick(100) >= 30)
        return;
    bool reserved = pick(100) < 50;
    std::vector<std::string> vars, funs;
    for (auto &g : p.globals)
        vars.push_back(g.first);
    for (size_t i = 0; i < p.funs.size(); i++) {
        if (i > 0)
            funs.push_back(p.funs[i].name);
        for (const std::string &x : p.funs[i].params)
            vars.push_back(x);
        for (auto &l : p.funs[i].locals)
            if (l.first != "n")
                vars.push_back(l.first);
    }
    bool function = !funs.empty() && pick(100) < 30;
    const std::vector<std::string> &from = function ? funs : vars;
    if (from.empty())
        return;
    std::string old = from[pick(from.size())];
    const std::vector<std::string> &names = function ? (reserved ? reservedfunctions() : oddfunctions())
                                                     : (reserved ? reservedvariables() : oddvariables());
    std::string name = names[pick(names.size())];
    // A name the program has already would change its meaning.
    bool taken = false;
    eachname(p, [&](std::string &n) { taken = taken || n == name; });
    if (taken)
        return;
    // A name shared by several scopes (a parameter a and main's a) is
    // renamed everywhere.
    eachname(p, [&](std::string &n) {
        if (n == old)
            n = name;
    });
    p.renamed = name;
    p.reserved = reserved;
}

// ---------------------------------------------------------------- printer

class printer {
public:
    printed run(const program &p)
    {
        prog = &p;
        for (auto &g : p.globals)
            declares(g.first, "int " + g.first + "=" + std::to_string(g.second) + ";", {});
        for (size_t k = 0; k < p.funs.size(); k++) {
            size_t i = printorder(p, k);
            fun = static_cast<int>(i);
            const function &f = p.funs[i];
            if (k > 0)
                line("", {});
            std::string head = f.type + " " + f.name + "(";
            for (size_t k = 0; k < f.params.size(); k++)
                head += (k ? ", int " : "int ") + f.params[k];
            head += ")";
            place entry = firstof(f.body, fun);
            bool reservedhead = p.reserved && (f.name == p.renamed || std::count(f.params.begin(), f.params.end(), p.renamed));
            if (reservedhead)
                out.refused.insert(static_cast<int>(out.lines.size()) + 1);
            if (f.ownbraceline) {
                line(head, {});
                line("{", entry);
            } else {
                line(head + " {", {});
            }
            for (auto &l : f.locals)
                declares(l.first, "  int " + l.first + "=" + std::to_string(l.second) + ";", entry);
            if (!f.charlocal.empty())
                declares(f.charlocal, "  char " + f.charlocal + "=0;", entry);
            for (const array &a : f.arrays) {
                std::string items;
                for (long v : a.items)
                    items += (items.empty() ? "" : ",") + std::to_string(v);
                declares(a.name, "  int " + a.name + "[" + std::to_string(a.size) + "]={" + items + "};", entry);
            }
            items(f.body, 1);
            place end;
            end.k = place::END;
            end.b = &f.body;
            end.fun = fun;
            line("}", end);
        }
        return out;
    }

private:
    const program *prog = nullptr;
    printed out;
    int fun = 0;

    // Records the line the statement's own text goes on (the next).
    void own(const stmt *s)
    {
        int n = static_cast<int>(out.lines.size()) + 1;
        out.lineof[s] = n;
        if (outside(s))
            out.outside.insert(n);
        if (refusable(s))
            out.refusable.insert(n);
    }

    void line(const std::string &t, place p)
    {
        out.text += t + "\n";
        out.lines.push_back(p);
    }

    // A declaration's line, noted when it declares the name the model
    // cannot take.
    void declares(const std::string &name, const std::string &t, place p)
    {
        if (prog->reserved && name == prog->renamed)
            out.refused.insert(static_cast<int>(out.lines.size()) + 1);
        line(t, p);
    }

    // The function printed k-th: main at its place, the others in order.
    static size_t printorder(const program &p, size_t k)
    {
        size_t at = std::min(p.mainat, p.funs.size() - 1);
        return k == at ? 0 : k < at ? k + 1 : k;
    }

    place before(const stmt *s)
    {
        place p;
        p.k = place::BEFORE;
        p.s = s;
        p.fun = fun;
        return p;
    }

    place end(const block *b)
    {
        place p;
        p.k = place::END;
        p.b = b;
        p.fun = fun;
        return p;
    }

    static std::string pad(int depth) { return std::string(2 * static_cast<size_t>(depth), ' '); }

    void items(const block &b, int depth)
    {
        for (const stmt *s : b.items)
            statement(s, depth);
    }

    // A body after a header line: "{" on the header, the items, "}" (end of
    // the block), or a single statement on the next line.
    void bodyof(const block &b, int depth, const std::string &header, const stmt *s, bool closes = true)
    {
        if (b.braces) {
            line(pad(depth) + header + " {", before(s));
            items(b, depth + 1);
            if (closes)
                line(pad(depth) + "}", end(&b));
        } else {
            line(pad(depth) + header, before(s));
            statement(b.items[0], depth + 1);
        }
    }

    std::string call(const stmt *s) { return text(krcgen::call(s->callee, s->args)); }

    void statement(const stmt *s, int depth)
    {
        own(s);
        switch (s->k) {
        case stmt::ASSIGN:
            line(pad(depth) + s->target + (s->index ? "[" + text(s->index) + "]" : "") + "=" + text(s->e) + ";",
                 before(s));
            break;
        case stmt::CALL: line(pad(depth) + s->target + "=" + call(s) + ";", before(s)); break;
        case stmt::PCALL: line(pad(depth) + call(s) + ";", before(s)); break;
        case stmt::GETC: line(pad(depth) + s->target + "=getc(stdin);", before(s)); break;
        case stmt::COMPOUND: line(pad(depth) + s->target + s->compound + "=" + text(s->e) + ";", before(s)); break;
        case stmt::BREAK: line(pad(depth) + "break;", before(s)); break;
        case stmt::CONTINUE: line(pad(depth) + "continue;", before(s)); break;
        case stmt::RETURN: line(pad(depth) + "return " + text(s->e) + ";", before(s)); break;
        case stmt::WHILE: bodyof(s->body, depth, "while (" + text(s->e) + ")", s); break;
        case stmt::FOR:
            bodyof(s->body, depth,
                   "for (" + s->target + "=0; " + s->target + " < " + std::to_string(s->bound) + "; " + s->target + "=" +
                       s->target + "+1)",
                   s);
            break;
        case stmt::IF:
            if (!s->haselse) {
                bodyof(s->body, depth, "if (" + text(s->e) + ")", s);
            } else if (s->elsealone) {
                bodyof(s->body, depth, "if (" + text(s->e) + ")", s);
                line(pad(depth) + "else", firstof(s->orelse, fun));
                if (s->orelse.braces) {
                    line(pad(depth) + "{", firstof(s->orelse, fun));
                    items(s->orelse, depth + 1);
                    line(pad(depth) + "}", end(&s->orelse));
                } else {
                    statement(s->orelse.items[0], depth + 1);
                }
            } else {
                bodyof(s->body, depth, "if (" + text(s->e) + ")", s, false);
                line(pad(depth) + "} else {", end(&s->body));
                items(s->orelse, depth + 1);
                line(pad(depth) + "}", end(&s->orelse));
            }
            break;
        case stmt::SWITCH: {
            line(pad(depth) + "switch (" + text(s->e) + ") {", before(s));
            for (size_t i = 0; i < s->cases.size(); i++) {
                bool dflt = i >= s->labels.size();
                line(pad(depth) + (dflt ? "default:" : "case " + std::to_string(s->labels[i]) + ":"), {});
                items(s->cases[i], depth + 1);
                if (s->breaks[i])
                    line(pad(depth + 1) + "break;", {});
            }
            line(pad(depth) + "}", {});
            break;
        }
        }
    }
};

// ---------------------------------------------------------------- interpreter

// An assertion: where it is checked, its formula and its line.
struct assertion {
    place at;
    ex f;
    int line = 0;
};

// What the interpreter found.
// What C does at a step that the model cannot represent: a value below 0,
// a char given a value above 127 (C keeps another), and the steps whose
// behaviour C leaves undefined (an index out of the bounds of its array, a
// division or remainder by 0, an int past its range).
enum event { BELOWZERO, CHARRANGE, OUTOFBOUNDS, DIVBYZERO, OVERFLOW };

struct result {
    int verdict = 1;       // 1 every assertion holds wherever it is checked, -1 one fails, 0 the search gave up
    std::set<int> first;   // lines where a value goes below 0 for the first time on some execution
                           // (or another event of those above takes place)
    std::set<std::pair<int, int>> firstevent;  // those lines with the events there (line, event)
    bool seen = false;     // an execution meets an event before any statement the translation leaves out
    bool undefined = false;  // an execution takes a step whose behaviour C leaves undefined (it ends there)
    std::set<int> later;   // lines where a value goes below 0 only after an earlier one on the execution
    std::set<int> skipped; // lines where an operand of && or || that C does not evaluate would go below 0
    long largest = 0;      // the largest magnitude of a value computed by + - * / % or unary minus
    bool leftcall = false; // some execution runs a call whose result is not assigned (which the translation
                           // leaves out, so that the model goes on from another state than C)
    std::vector<std::set<long>> probed;  // for each probe, the values its variable has at its place
};

// A variable whose values the interpreter collects at a place of main.
struct probe {
    place at;
    std::string name;
};

// The program compiled to a control graph per function, assertions at the
// nodes where they are checked, and explored over every execution.  A call
// or getc inside an expression is not run (it gives 0): a program holding
// one gets a translation error, not a verdict.
class interpreter {
public:
    // The search gives up after `limit` states.
    result run(const program &p, const printed &pr, const std::vector<assertion> &assertions,
               const std::vector<probe> &probes = {}, size_t limit = 2000000)
    {
        prog = &p;
        lineof = &pr.lineof;
        nodes.clear();
        entry.clear();
        checks.clear();
        stmtentry.clear();
        blockend.clear();
        globalat.clear();
        localat.clear();
        found = result();
        for (size_t i = 0; i < p.globals.size(); i++)
            globalat[p.globals[i].first] = static_cast<int>(i);
        for (size_t i = 0; i < p.funs.size(); i++) {
            const function &f = p.funs[i];
            std::map<std::string, int> slots;
            for (auto &x : f.params)
                slots[x] = static_cast<int>(slots.size());
            for (auto &x : f.locals)
                slots[x.first] = static_cast<int>(slots.size());
            if (!f.charlocal.empty())
                slots[f.charlocal] = static_cast<int>(slots.size());
            for (const array &a : f.arrays)
                for (long k = 0; k < a.size; k++)
                    slots[a.name + "[" + std::to_string(k) + "]"] = static_cast<int>(slots.size());
            localat.push_back(slots);
        }
        for (size_t i = 0; i < p.funs.size(); i++) {
            fun = static_cast<int>(i);
            int exit = add(node::EXIT, -1);
            entry.push_back(compile(p.funs[i].body, exit, -1, -1));
        }
        auto nodeof = [this](const place &at) {
            return at.k == place::BEFORE ? stmtentry.at(at.s) : blockend.at(at.b);
        };
        for (const assertion &a : assertions)
            checks[nodeof(a.at)].push_back({a.line, a.f});
        probeat.clear();
        for (size_t i = 0; i < probes.size(); i++)
            probeat[nodeof(probes[i].at)].push_back({i, probes[i].name});
        found.probed.resize(probes.size());
        search(limit);
        return found;
    }

private:
    struct node {
        enum kind { NOP, ASSIGN, CALL, PCALL, GETC, TEST, RET, SWITCH, EXIT } k = NOP;
        const stmt *s = nullptr;
        ex e;
        int fun = 0;
        int line = -1;  // the line of the statement
        int next = -1, alt = -1;
        std::vector<std::pair<long, int>> cases;  // switch: label, target
        bool leftout = false;  // it starts a statement the translation leaves out (a for, a switch, a call
                               // whose result is not assigned)
    };
    const program *prog = nullptr;
    const std::map<const stmt *, int> *lineof = nullptr;
    std::vector<node> nodes;
    std::vector<int> entry;
    std::map<int, std::vector<std::pair<int, ex>>> checks;  // node: (line, formula)
    std::map<const stmt *, int> stmtentry;
    std::map<const block *, int> blockend;
    std::map<std::string, int> globalat;
    std::vector<std::map<std::string, int>> localat;
    int fun = 0;
    result found;
    std::map<int, std::vector<std::pair<size_t, std::string>>> probeat;  // node: (probe, variable)

    int add(node::kind k, int line)
    {
        node n;
        n.k = k;
        n.fun = fun;
        n.line = line;
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }

    int compile(const block &b, int next, int brk, int cont)
    {
        int end = add(node::NOP, -1);
        nodes[end].next = next;
        blockend[&b] = end;
        int cur = end;
        for (size_t i = b.items.size(); i-- > 0;)
            cur = compile(b.items[i], cur, brk, cont);
        return cur;
    }

    int compile(const stmt *s, int next, int brk, int cont)
    {
        int at = -1;
        auto l = lineof->find(s);
        int line = l == lineof->end() ? -1 : l->second;
        switch (s->k) {
        case stmt::ASSIGN:
        case stmt::COMPOUND:
        case stmt::CALL:
        case stmt::PCALL:
        case stmt::GETC: {
            node::kind k = s->k == stmt::CALL ? node::CALL : s->k == stmt::PCALL ? node::PCALL
                         : s->k == stmt::GETC ? node::GETC
                                              : node::ASSIGN;
            at = add(k, line);
            nodes[at].s = s;
            nodes[at].next = next;
            nodes[at].leftout = k == node::PCALL;
            break;
        }
        case stmt::BREAK: at = add(node::NOP, line); nodes[at].next = brk; break;
        case stmt::CONTINUE: at = add(node::NOP, line); nodes[at].next = cont; break;
        case stmt::RETURN: at = add(node::RET, line); nodes[at].s = s; break;
        case stmt::IF: {
            at = add(node::TEST, line);
            nodes[at].e = s->e;
            int t = compile(s->body, next, brk, cont);
            int f = s->haselse ? compile(s->orelse, next, brk, cont) : next;
            nodes[at].next = t;
            nodes[at].alt = f;
            break;
        }
        case stmt::WHILE: {
            at = add(node::TEST, line);
            nodes[at].e = s->e;
            nodes[at].next = compile(s->body, at, next, at);
            nodes[at].alt = next;
            break;
        }
        case stmt::FOR: {
            int test = add(node::TEST, line);
            nodes[test].e = op(expr::LT, var(s->target), num(s->bound));
            stmt *step = new stmt;  // owned by the graph below
            step->k = stmt::ASSIGN;
            step->target = s->target;
            step->e = op(expr::ADD, var(s->target), num(1));
            owned.emplace_back(step);
            int st = add(node::ASSIGN, line);
            nodes[st].s = step;
            nodes[st].next = test;
            nodes[test].next = compile(s->body, st, next, st);
            nodes[test].alt = next;
            stmt *init = new stmt;
            init->k = stmt::ASSIGN;
            init->target = s->target;
            init->e = num(0);
            owned.emplace_back(init);
            at = add(node::ASSIGN, line);
            nodes[at].s = init;
            nodes[at].next = test;
            nodes[at].leftout = true;
            break;
        }
        case stmt::SWITCH: {
            at = add(node::SWITCH, line);
            nodes[at].leftout = true;
            nodes[at].e = s->e;
            // Case bodies fall through to the next one unless they break.
            int follow = next;
            std::vector<int> starts(s->cases.size());
            for (size_t i = s->cases.size(); i-- > 0;) {
                int after = s->breaks[i] ? next : follow;
                starts[i] = compile(s->cases[i], after, next, cont);
                follow = starts[i];
            }
            for (size_t i = 0; i < s->labels.size(); i++)
                nodes[at].cases.push_back({s->labels[i], starts[i]});
            nodes[at].alt = s->cases.size() > s->labels.size() ? starts.back() : next;
            break;
        }
        }
        stmtentry[s] = at;
        return at;
    }
    std::vector<std::unique_ptr<stmt>> owned;

    struct frame {
        int fun, node;
        std::vector<long> locals;
        int result;  // the caller's variable that gets the result: -1 none, else its global/local slot code
    };
    struct state {
        std::vector<long> globals;
        std::vector<frame> stack;
        bool below = false;   // a value has gone below 0 (or another event) on the way here
        bool astray = false;  // the way here passed a statement the translation leaves out
    };

    static std::string key(const state &s)
    {
        std::string k;
        auto put = [&k](long v) { k.append(reinterpret_cast<const char *>(&v), sizeof v); };
        put(s.below + 2 * s.astray);
        for (long g : s.globals)
            put(g);
        for (const frame &f : s.stack) {
            put(-1000000 - f.fun);
            put(f.node);
            put(f.result);
            for (long v : f.locals)
                put(v);
        }
        return k;
    }

    // Slot codes: a global g is -(g + 1), a local of the current frame its index.
    int slot(int f, const std::string &name) const
    {
        auto l = localat[f].find(name);
        if (l != localat[f].end())
            return l->second;
        return -(globalat.at(name) + 1);
    }

    long read(const state &s, const frame &fr, const std::string &name) const
    {
        int k = slot(fr.fun, name);
        return k >= 0 ? fr.locals[k] : s.globals[-k - 1];
    }

    // Writes a value, as a signed char into the function's char local.
    void write(state &s, frame &fr, const std::string &name, long v)
    {
        if (name == prog->funs[fr.fun].charlocal)
            v = v > 127 ? v - 256 : v;
        int k = slot(fr.fun, name);
        if (k >= 0)
            fr.locals[k] = v;
        else
            s.globals[-k - 1] = v;
    }

    // The events of evaluating (a value below 0, an undefined step), and
    // whether a value would go below 0 only in an operand that C skips.
    struct below {
        bool went = false, skipped = false;
        std::set<int> events;
        bool undefined = false;  // C's behaviour from here on is undefined
        void add(event k)
        {
            went = true;
            events.insert(k);
            undefined = undefined || k == OUTOFBOUNDS || k == DIVBYZERO || k == OVERFLOW;
        }
    };

    // C's value; `skip` evaluates an operand that C does not (for `skipped`
    // alone: its undefined steps give 0 and are no events).
    long eval(const ex &e, const state &s, const frame &fr, below &b, bool skip = false)
    {
        auto wentbelow = [&b, skip]() {
            if (skip)
                b.skipped = true;
            else
                b.add(BELOWZERO);
        };
        auto fail = [&b, skip](event k) {
            if (!skip)
                b.add(k);
            return 0L;
        };
        long v = 0;
        switch (e->k) {
        case expr::NUM: v = e->num; break;
        case expr::VAR: v = read(s, fr, e->name); break;
        case expr::ADD: v = eval(e->a, s, fr, b, skip) + eval(e->b, s, fr, b, skip); break;
        case expr::SUB: {
            long l = eval(e->a, s, fr, b, skip), r = eval(e->b, s, fr, b, skip);
            if (r > l)
                wentbelow();
            v = l - r;
            break;
        }
        case expr::MUL: v = eval(e->a, s, fr, b, skip) * eval(e->b, s, fr, b, skip); break;
        // C's / truncates toward 0 and its % takes the sign of the
        // dividend, as C++'s do; by 0 they are undefined.
        case expr::DIV:
        case expr::MOD: {
            long l = eval(e->a, s, fr, b, skip), r = eval(e->b, s, fr, b, skip);
            v = r == 0 ? fail(DIVBYZERO) : e->k == expr::DIV ? l / r : l % r;
            break;
        }
        case expr::NEG:
            v = eval(e->a, s, fr, b, skip);
            if (v > 0)
                wentbelow();
            v = -v;
            break;
        case expr::LT: v = eval(e->a, s, fr, b, skip) < eval(e->b, s, fr, b, skip); break;
        case expr::LE: v = eval(e->a, s, fr, b, skip) <= eval(e->b, s, fr, b, skip); break;
        case expr::GT: v = eval(e->a, s, fr, b, skip) > eval(e->b, s, fr, b, skip); break;
        case expr::GE: v = eval(e->a, s, fr, b, skip) >= eval(e->b, s, fr, b, skip); break;
        case expr::EQ: v = eval(e->a, s, fr, b, skip) == eval(e->b, s, fr, b, skip); break;
        case expr::NE: v = eval(e->a, s, fr, b, skip) != eval(e->b, s, fr, b, skip); break;
        case expr::AND:
            v = eval(e->a, s, fr, b, skip) != 0;
            if (v)
                v = eval(e->b, s, fr, b, skip) != 0;
            else
                eval(e->b, s, fr, b, true);
            break;
        case expr::OR:
            v = eval(e->a, s, fr, b, skip) != 0;
            if (!v)
                v = eval(e->b, s, fr, b, skip) != 0;
            else
                eval(e->b, s, fr, b, true);
            break;
        case expr::NOT: v = !eval(e->a, s, fr, b, skip); break;
        case expr::INDEX: {
            long k = eval(e->a, s, fr, b, skip);
            v = k < 0 || k >= e->num ? fail(OUTOFBOUNDS) : read(s, fr, e->name + "[" + std::to_string(k) + "]");
            break;
        }
        case expr::CALL:
        case expr::GETC: break;  // not run: see the class
        }
        if (level(e->k) >= 12 && level(e->k) <= 14) {
            found.largest = std::max(found.largest, std::labs(v));
            if (v > INT32_MAX || v < INT32_MIN)
                v = fail(OVERFLOW);
        }
        return v;
    }

    // Notes the events at a line on the execution that state s is on.
    void note(state &s, const below &b, int line)
    {
        if (b.went) {
            if (!s.below) {
                found.first.insert(line);
                for (int k : b.events)
                    found.firstevent.insert({line, k});
                found.seen = found.seen || !s.astray;
            } else {
                found.later.insert(line);
            }
            s.below = true;
        }
        found.undefined = found.undefined || b.undefined;
        if (b.skipped)
            found.skipped.insert(line);
    }

    frame enter(int f, const std::vector<long> &args, int result)
    {
        const function &fn = prog->funs[f];
        frame fr{f, entry[f], std::vector<long>(localat[f].size(), 0), result};
        for (size_t i = 0; i < fn.params.size(); i++)
            fr.locals[localat[f].at(fn.params[i])] = args[i];
        for (auto &l : fn.locals)
            fr.locals[localat[f].at(l.first)] = l.second;
        for (const array &a : fn.arrays)
            for (size_t k = 0; k < a.items.size() && static_cast<long>(k) < a.size; k++)
                fr.locals[localat[f].at(a.name + "[" + std::to_string(k) + "]")] = a.items[k];
        return fr;
    }

    int funindex(const std::string &name) const
    {
        for (size_t i = 0; i < prog->funs.size(); i++)
            if (prog->funs[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Explores every execution; an assertion that fails does not end the
    // search, which goes on for the lines where values go below 0.
    void search(size_t limit)
    {
        state init;
        for (auto &g : prog->globals)
            init.globals.push_back(g.second);
        init.stack.push_back(enter(0, {}, -1));
        std::unordered_set<std::string> seen, readfrom;
        std::vector<state> todo = {init};
        seen.insert(key(init));
        while (!todo.empty()) {
            state s = std::move(todo.back());
            todo.pop_back();
            auto pb = probeat.find(s.stack.back().node);
            if (pb != probeat.end())
                for (auto &[i, name] : pb->second)
                    found.probed[i].insert(read(s, s.stack.back(), name));
            auto c = checks.find(s.stack.back().node);
            bool undefined = false;
            if (c != checks.end())
                for (auto &[line, f] : c->second) {
                    below b;
                    if (!eval(f, s, s.stack.back(), b) && !b.undefined)
                        found.verdict = -1;
                    note(s, b, line);
                    undefined = undefined || b.undefined;
                }
            // Past a step whose behaviour C leaves undefined there is no
            // execution to follow.
            if (undefined)
                continue;
            frame &fr = s.stack.back();
            std::vector<state> next;
            const node &n = nodes[fr.node];
            below b;
            switch (n.k) {
            case node::NOP: fr.node = n.next; next.push_back(s); break;
            case node::ASSIGN: {
                long v = eval(n.s->e, s, fr, b);
                if (n.s->k == stmt::COMPOUND) {
                    long t = read(s, fr, n.s->target);
                    if (n.s->compound == '-' && v > t)
                        b.add(BELOWZERO);
                    v = n.s->compound == '+' ? t + v : n.s->compound == '-' ? t - v : t * v;
                }
                std::string target = n.s->target;
                if (n.s->index) {
                    long k = eval(n.s->index, s, fr, b);
                    if (k < 0 || k >= arraysize(fr.fun, target))
                        b.add(OUTOFBOUNDS);
                    target += "[" + std::to_string(k) + "]";
                }
                note(s, b, n.line);
                if (!b.undefined)
                    write(s, s.stack.back(), target, v);
                s.stack.back().node = n.next;
                next.push_back(s);
                break;
            }
            case node::GETC: {
                // Any character or EOF (-1): on every execution a value
                // that may be below 0.
                b.add(BELOWZERO);
                note(s, b, n.line);
                // States that differ only in the variable read into have
                // the same successors: they are made once.
                state read = s;
                write(read, read.stack.back(), n.s->target, 0);
                if (!readfrom.insert(key(read)).second)
                    break;
                for (long v = -1; v <= 255; v++) {
                    state t = s;
                    write(t, t.stack.back(), n.s->target, v);
                    t.stack.back().node = n.next;
                    next.push_back(std::move(t));
                }
                break;
            }
            case node::TEST: {
                bool holds = eval(n.e, s, fr, b) != 0;
                note(s, b, n.line);
                s.stack.back().node = holds ? n.next : n.alt;
                next.push_back(s);
                break;
            }
            case node::SWITCH: {
                long v = eval(n.e, s, fr, b);
                note(s, b, n.line);
                int to = n.alt;
                for (auto &[label, target] : n.cases)
                    if (label == v) {
                        to = target;
                        break;
                    }
                s.stack.back().node = to;
                next.push_back(s);
                break;
            }
            case node::CALL:
            case node::PCALL: {
                found.leftcall = found.leftcall || n.k == node::PCALL;
                int f = funindex(n.s->callee);
                std::vector<long> args;
                for (const ex &a : n.s->args)
                    args.push_back(eval(a, s, fr, b));
                note(s, b, n.line);
                int result = n.k == node::CALL ? slot(fr.fun, n.s->target) : 1000000;
                s.stack.back().node = n.next;
                s.stack.push_back(enter(f, args, result));
                next.push_back(s);
                break;
            }
            case node::RET:
            case node::EXIT: {
                long v = n.k == node::RET ? eval(n.s->e, s, fr, b) : 0;
                // A char function's value is a signed char: C keeps one
                // above 127 as another.
                if (n.k == node::RET && prog->funs[fr.fun].type == "char" && (v > 127 || v < -128)) {
                    b.add(CHARRANGE);
                    v = static_cast<signed char>(static_cast<unsigned char>(v & 255));
                }
                note(s, b, n.line);
                int result = s.stack.back().result;
                s.stack.pop_back();
                if (s.stack.empty())
                    break;  // main has ended
                if (result != 1000000) {
                    if (result >= 0)
                        s.stack.back().locals[result] = v;
                    else
                        s.globals[-result - 1] = v;
                }
                next.push_back(s);
                break;
            }
            }
            if (b.undefined)
                next.clear();
            for (state &t : next) {
                t.astray = t.astray || n.leftout;
                if (seen.insert(key(t)).second) {
                    if (seen.size() > limit) {
                        found.verdict = 0;
                        return;
                    }
                    todo.push_back(std::move(t));
                }
            }
        }
    }

    // The size of an array of function f.
    long arraysize(int f, const std::string &name) const
    {
        for (const array &a : prog->funs[f].arrays)
            if (a.name == name)
                return a.size;
        return 0;
    }
};

} // namespace krcgen

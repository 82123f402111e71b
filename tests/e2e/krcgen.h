// Random KRC programs with assertion files, and a small interpreter of the
// C subset they are written in, for the differential test of the translator
// (krcdiff_test.cpp in ctest, tools/krcdiff.cpp for a longer campaign).
//
// A program has globals, main and up to three other functions (each may
// call the ones before it, with and without using the result), locals,
// if/else, bounded while loops with break and continue, and, outside the
// "clean" programs, for loops, switch statements and calls whose result is
// not assigned (statements the translation leaves out).  main may read one
// input character with getc; the interpreter tries every value of the
// model's char range, 0..127.
//
// The printer writes one statement per line, so that every line of the
// program has a place: before a statement, at the end of a block, before
// the first statement of a function (its "{" and declaration lines), before
// an else-branch (a line holding "else" alone), or none (outside every
// function, a case label).  The assertion file names random lines with
// formulas over the variables seen there.
//
// The interpreter follows C: an assertion before a statement is checked
// each time the statement is about to run (for a while loop: each time its
// condition is evaluated, for a for loop: when its initialisation runs), an
// assertion at the end of a block when control falls off that end.  It
// explores every execution (states are remembered, so loops that repeat a
// state end) and gives the verdict over all assertions.
#pragma once

#include <algorithm>
#include <cstdint>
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
    enum kind { NUM, VAR, ADD, LT, LE, GT, GE, EQ, NE, AND, OR, NOT } k;
    long num = 0;
    std::string name;
    std::shared_ptr<expr> a, b;
};
using ex = std::shared_ptr<expr>;

inline ex num(long v) { return std::make_shared<expr>(expr{expr::NUM, v, "", nullptr, nullptr}); }
inline ex var(const std::string &n) { return std::make_shared<expr>(expr{expr::VAR, 0, n, nullptr, nullptr}); }
inline ex op(expr::kind k, ex a, ex b = nullptr) { return std::make_shared<expr>(expr{k, 0, "", a, b}); }

inline std::string text(const ex &e)
{
    switch (e->k) {
    case expr::NUM: return std::to_string(e->num);
    case expr::VAR: return e->name;
    case expr::ADD: return text(e->a) + "+" + text(e->b);
    case expr::LT: return text(e->a) + " < " + text(e->b);
    case expr::LE: return text(e->a) + " <= " + text(e->b);
    case expr::GT: return text(e->a) + " > " + text(e->b);
    case expr::GE: return text(e->a) + " >= " + text(e->b);
    case expr::EQ: return text(e->a) + " == " + text(e->b);
    case expr::NE: return text(e->a) + " != " + text(e->b);
    case expr::AND: return "(" + text(e->a) + ") && (" + text(e->b) + ")";
    case expr::OR: return "(" + text(e->a) + ") || (" + text(e->b) + ")";
    case expr::NOT: return "!(" + text(e->a) + ")";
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
}

// ---------------------------------------------------------------- statements

struct stmt;
struct block {
    std::vector<stmt *> items;
    bool braces = true;   // a single statement may stand without braces
};

struct stmt {
    enum kind { ASSIGN, CALL, PCALL, GETC, IF, WHILE, FOR, SWITCH, BREAK, CONTINUE, RETURN } k;
    std::string target;        // assigned variable, loop counter
    ex e;                      // value, condition, returned value, switch selector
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

struct function {
    std::string name;
    std::vector<std::string> params;
    std::vector<std::pair<std::string, long>> locals;  // int locals and their initial values
    std::string charlocal;                             // a char local (main only), or ""
    block body;
    bool ownbraceline = false;                         // "{" on its own line
};

struct program {
    std::vector<std::pair<std::string, long>> globals;
    std::vector<function> funs;  // main first
    std::vector<std::unique_ptr<stmt>> pool;
    bool clean = true;           // no statement that the translation leaves out
};

// Where a line of the printed program stands.
struct place {
    enum kind { NONE, BEFORE, END } k = NONE;
    const stmt *s = nullptr;   // BEFORE
    const block *b = nullptr;  // END
    int fun = -1;              // the function it lies in
};

struct printed {
    std::string text;
    std::vector<place> lines;  // lines[i] is line i + 1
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
        int nglobals = pick(3);
        for (int i = 0; i < nglobals; i++)
            p.globals.push_back({"g" + std::to_string(i), pick(3)});
        for (auto &g : p.globals)
            globalnames.push_back(g.first);
        int nfuns = pick(4);
        // The functions after main are made first, so that each may call
        // the ones made before it.
        std::vector<function> others;
        for (int i = 0; i < nfuns; i++)
            others.push_back(makefun(p, "f" + std::to_string(i + 1), others, false));
        function m = makefun(p, "main", others, true);
        p.funs.push_back(std::move(m));
        for (auto &f : others)
            p.funs.push_back(std::move(f));
        return p;
    }

    int pick(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    std::mt19937_64 rng;

private:
    bool clean;
    std::vector<std::string> globalnames;

    // The scope of the function being made.
    program *prog = nullptr;
    std::vector<std::string> ints;     // int variables that may be read and written
    std::vector<std::string> readonly; // read only (loop counters)
    std::string input;                 // the input character, or ""
    std::vector<const function *> callable;
    std::vector<std::string> counters; // counters of the enclosing loops
    int nextcounter = 0;
    int depth = 0;
    int budget = 0;
    bool inmain = false;
    int loops = 0;                     // loops around the statement being made

    stmt *make(program &p, stmt::kind k)
    {
        p.pool.push_back(std::make_unique<stmt>());
        p.pool.back()->k = k;
        return p.pool.back().get();
    }

    std::string anyint()
    {
        std::vector<std::string> all = ints;
        all.insert(all.end(), readonly.begin(), readonly.end());
        return all[pick(static_cast<int>(all.size()))];
    }

    // A value; inside loops no sum of two variables, so that values stay
    // small (the model's integer width follows the largest value).
    ex value()
    {
        switch (pick(loops > 0 ? 3 : 4)) {
        case 0: return num(pick(4));
        case 1: return var(anyint());
        case 2: return op(expr::ADD, var(anyint()), num(1 + pick(2)));
        default: return op(expr::ADD, var(anyint()), var(anyint()));
        }
    }

    ex relation(const std::vector<std::string> &vars)
    {
        static const expr::kind rel[] = {expr::LT, expr::LE, expr::GT, expr::GE, expr::EQ, expr::NE};
        ex l = var(vars[pick(static_cast<int>(vars.size()))]);
        if (chance(20))
            l = op(expr::ADD, l, var(vars[pick(static_cast<int>(vars.size()))]));
        ex r = chance(70) ? num(pick(6)) : var(vars[pick(static_cast<int>(vars.size()))]);
        return op(rel[pick(6)], l, r);
    }

    ex condition()
    {
        std::vector<std::string> all = ints;
        all.insert(all.end(), readonly.begin(), readonly.end());
        if (!input.empty())
            all.push_back(input);
        ex c = relation(all);
        int r = pick(10);
        if (r == 0)
            c = op(expr::AND, c, relation(all));
        else if (r == 1)
            c = op(expr::OR, c, relation(all));
        else if (r == 2)
            c = op(expr::NOT, c);
        return c;
    }

    std::vector<ex> arguments(const function &f)
    {
        std::vector<ex> a;
        for (size_t i = 0; i < f.params.size(); i++)
            a.push_back(chance(30) ? num(pick(3)) : chance(70) ? var(anyint()) : op(expr::ADD, var(anyint()), num(1)));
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
        budget--;
        return s;
    }

    stmt *makestmt(program &p)
    {
        budget--;
        int r = pick(100);
        if (depth >= 3 || budget <= 0)
            r = 99;
        if (r < 10 && !callable.empty()) {
            const function *f = callable[pick(static_cast<int>(callable.size()))];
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
            // as the body's first statement.
            stmt *s = make(p, stmt::WHILE);
            s->target = "i" + std::to_string(nextcounter++);
            s->bound = 1 + pick(3);
            s->e = op(expr::LT, var(s->target), num(s->bound));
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
            s->body = body(p);
            loops--;
            depth--;
            prog->clean = false;
            return s;
        }
        if (r < 47 && !clean) {
            stmt *s = make(p, stmt::SWITCH);
            s->e = var(anyint());
            depth++;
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
        return assignment(p);
    }

    function makefun(program &p, const std::string &name, const std::vector<function> &before, bool ismain)
    {
        prog = &p;
        function f;
        f.name = name;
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
        // The input is only compared, never added: a sum with it would
        // need a wide integer in the model, and the model checks slowly.
        input.clear();
        if (ismain && chance(40)) {
            f.charlocal = "ch";
            input = "ch";
        }
        callable.clear();
        for (const function &g : before)
            callable.push_back(&g);
        budget = ismain ? 8 + pick(8) : 3 + pick(5);
        depth = 0;
        loops = 0;
        f.body = makeblock(p, 2 + pick(5));
        if (!f.charlocal.empty()) {
            stmt *in = make(p, stmt::GETC);
            in->target = f.charlocal;
            f.body.items.insert(f.body.items.begin(), in);
        }
        if (!ismain) {
            stmt *ret = make(p, stmt::RETURN);
            ret->e = value();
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

// ---------------------------------------------------------------- printer

class printer {
public:
    printed run(const program &p)
    {
        prog = &p;
        for (auto &g : p.globals)
            line("int " + g.first + "=" + std::to_string(g.second) + ";", {});
        for (size_t i = 0; i < p.funs.size(); i++) {
            fun = static_cast<int>(i);
            const function &f = p.funs[i];
            if (i > 0)
                line("", {});
            std::string head = "int " + f.name + "(";
            for (size_t k = 0; k < f.params.size(); k++)
                head += (k ? ", int " : "int ") + f.params[k];
            head += ")";
            place entry = firstof(f.body, fun);
            if (f.ownbraceline) {
                line(head, {});
                line("{", entry);
            } else {
                line(head + " {", {});
            }
            for (auto &l : f.locals)
                line("  int " + l.first + "=" + std::to_string(l.second) + ";", entry);
            if (!f.charlocal.empty())
                line("  char " + f.charlocal + "=0;", entry);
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

    void line(const std::string &t, place p)
    {
        out.text += t + "\n";
        out.lines.push_back(p);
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

    std::string call(const stmt *s)
    {
        std::string t = s->callee + "(";
        for (size_t i = 0; i < s->args.size(); i++)
            t += (i ? "," : "") + text(s->args[i]);
        return t + ")";
    }

    void statement(const stmt *s, int depth)
    {
        switch (s->k) {
        case stmt::ASSIGN: line(pad(depth) + s->target + "=" + text(s->e) + ";", before(s)); break;
        case stmt::CALL: line(pad(depth) + s->target + "=" + call(s) + ";", before(s)); break;
        case stmt::PCALL: line(pad(depth) + call(s) + ";", before(s)); break;
        case stmt::GETC: line(pad(depth) + s->target + "=getc(0);", before(s)); break;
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

// The program compiled to a control graph per function, assertions at the
// nodes where they are checked, and explored over every execution.
class interpreter {
public:
    // Assertions: (place, formula).  Returns 1 when every assertion holds
    // wherever it is checked, -1 when one fails, 0 when the search gave up
    // (more than `limit` states).
    int verdict(const program &p, const std::vector<std::pair<place, ex>> &assertions, size_t limit = 2000000)
    {
        prog = &p;
        nodes.clear();
        entry.clear();
        checks.clear();
        stmtentry.clear();
        blockend.clear();
        globalat.clear();
        localat.clear();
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
            localat.push_back(slots);
        }
        for (size_t i = 0; i < p.funs.size(); i++) {
            fun = static_cast<int>(i);
            int exit = add(node::EXIT);
            entry.push_back(compile(p.funs[i].body, exit, -1, -1));
        }
        for (auto &[pl, f] : assertions) {
            int n = pl.k == place::BEFORE ? stmtentry.at(pl.s) : blockend.at(pl.b);
            checks[n].push_back(f);
        }
        return search(limit);
    }

private:
    struct node {
        enum kind { NOP, ASSIGN, CALL, PCALL, GETC, TEST, RET, SWITCH, EXIT } k = NOP;
        const stmt *s = nullptr;
        ex e;
        int fun = 0;
        int next = -1, alt = -1;
        std::vector<std::pair<long, int>> cases;  // switch: label, target
    };
    const program *prog = nullptr;
    std::vector<node> nodes;
    std::vector<int> entry;
    std::map<int, std::vector<ex>> checks;
    std::map<const stmt *, int> stmtentry;
    std::map<const block *, int> blockend;
    std::map<std::string, int> globalat;
    std::vector<std::map<std::string, int>> localat;
    int fun = 0;

    int add(node::kind k)
    {
        node n;
        n.k = k;
        n.fun = fun;
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }

    int compile(const block &b, int next, int brk, int cont)
    {
        int end = add(node::NOP);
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
        switch (s->k) {
        case stmt::ASSIGN:
        case stmt::CALL:
        case stmt::PCALL:
        case stmt::GETC: {
            node::kind k = s->k == stmt::ASSIGN ? node::ASSIGN : s->k == stmt::CALL ? node::CALL
                         : s->k == stmt::PCALL  ? node::PCALL
                                                : node::GETC;
            at = add(k);
            nodes[at].s = s;
            nodes[at].next = next;
            break;
        }
        case stmt::BREAK: at = add(node::NOP); nodes[at].next = brk; break;
        case stmt::CONTINUE: at = add(node::NOP); nodes[at].next = cont; break;
        case stmt::RETURN: at = add(node::RET); nodes[at].s = s; break;
        case stmt::IF: {
            at = add(node::TEST);
            nodes[at].e = s->e;
            int t = compile(s->body, next, brk, cont);
            int f = s->haselse ? compile(s->orelse, next, brk, cont) : next;
            nodes[at].next = t;
            nodes[at].alt = f;
            break;
        }
        case stmt::WHILE: {
            at = add(node::TEST);
            nodes[at].e = s->e;
            nodes[at].next = compile(s->body, at, next, at);
            nodes[at].alt = next;
            break;
        }
        case stmt::FOR: {
            int test = add(node::TEST);
            nodes[test].e = op(expr::LT, var(s->target), num(s->bound));
            stmt *step = new stmt;  // owned by the graph below
            step->k = stmt::ASSIGN;
            step->target = s->target;
            step->e = op(expr::ADD, var(s->target), num(1));
            owned.emplace_back(step);
            int st = add(node::ASSIGN);
            nodes[st].s = step;
            nodes[st].next = test;
            nodes[test].next = compile(s->body, st, next, st);
            nodes[test].alt = next;
            stmt *init = new stmt;
            init->k = stmt::ASSIGN;
            init->target = s->target;
            init->e = num(0);
            owned.emplace_back(init);
            at = add(node::ASSIGN);
            nodes[at].s = init;
            nodes[at].next = test;
            break;
        }
        case stmt::SWITCH: {
            at = add(node::SWITCH);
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
    };

    static std::string key(const state &s)
    {
        std::string k;
        auto put = [&k](long v) { k.append(reinterpret_cast<const char *>(&v), sizeof v); };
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

    static void write(state &s, frame &fr, int k, long v)
    {
        if (k >= 0)
            fr.locals[k] = v;
        else
            s.globals[-k - 1] = v;
    }

    long eval(const ex &e, const state &s, const frame &fr) const
    {
        switch (e->k) {
        case expr::NUM: return e->num;
        case expr::VAR: return read(s, fr, e->name);
        case expr::ADD: return eval(e->a, s, fr) + eval(e->b, s, fr);
        case expr::LT: return eval(e->a, s, fr) < eval(e->b, s, fr);
        case expr::LE: return eval(e->a, s, fr) <= eval(e->b, s, fr);
        case expr::GT: return eval(e->a, s, fr) > eval(e->b, s, fr);
        case expr::GE: return eval(e->a, s, fr) >= eval(e->b, s, fr);
        case expr::EQ: return eval(e->a, s, fr) == eval(e->b, s, fr);
        case expr::NE: return eval(e->a, s, fr) != eval(e->b, s, fr);
        case expr::AND: return eval(e->a, s, fr) && eval(e->b, s, fr);
        case expr::OR: return eval(e->a, s, fr) || eval(e->b, s, fr);
        case expr::NOT: return !eval(e->a, s, fr);
        }
        return 0;
    }

    frame enter(int f, const std::vector<long> &args, int result)
    {
        const function &fn = prog->funs[f];
        frame fr{f, entry[f], std::vector<long>(localat[f].size(), 0), result};
        for (size_t i = 0; i < fn.params.size(); i++)
            fr.locals[localat[f].at(fn.params[i])] = args[i];
        for (auto &l : fn.locals)
            fr.locals[localat[f].at(l.first)] = l.second;
        return fr;
    }

    int funindex(const std::string &name) const
    {
        for (size_t i = 0; i < prog->funs.size(); i++)
            if (prog->funs[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    int search(size_t limit)
    {
        state init;
        for (auto &g : prog->globals)
            init.globals.push_back(g.second);
        init.stack.push_back(enter(0, {}, -1));
        std::unordered_set<std::string> seen;
        std::vector<state> todo = {init};
        seen.insert(key(init));
        while (!todo.empty()) {
            state s = std::move(todo.back());
            todo.pop_back();
            frame &fr = s.stack.back();
            auto c = checks.find(fr.node);
            if (c != checks.end())
                for (const ex &f : c->second)
                    if (!eval(f, s, fr))
                        return -1;
            std::vector<state> next;
            const node &n = nodes[fr.node];
            switch (n.k) {
            case node::NOP: fr.node = n.next; next.push_back(s); break;
            case node::ASSIGN:
                write(s, fr, slot(fr.fun, n.s->target), eval(n.s->e, s, fr));
                fr.node = n.next;
                next.push_back(s);
                break;
            case node::GETC:
                for (long v = 0; v <= 127; v++) {
                    state t = s;
                    write(t, t.stack.back(), slot(fr.fun, n.s->target), v);
                    t.stack.back().node = n.next;
                    next.push_back(std::move(t));
                }
                break;
            case node::TEST: fr.node = eval(n.e, s, fr) ? n.next : n.alt; next.push_back(s); break;
            case node::SWITCH: {
                long v = eval(n.e, s, fr);
                int to = n.alt;
                for (auto &[label, target] : n.cases)
                    if (label == v) {
                        to = target;
                        break;
                    }
                fr.node = to;
                next.push_back(s);
                break;
            }
            case node::CALL:
            case node::PCALL: {
                int f = funindex(n.s->callee);
                std::vector<long> args;
                for (const ex &a : n.s->args)
                    args.push_back(eval(a, s, fr));
                int result = n.k == node::CALL ? slot(fr.fun, n.s->target) : 1000000;
                fr.node = n.next;
                s.stack.push_back(enter(f, args, result));
                next.push_back(s);
                break;
            }
            case node::RET:
            case node::EXIT: {
                long v = n.k == node::RET ? eval(n.s->e, s, fr) : 0;
                int result = fr.result;
                s.stack.pop_back();
                if (s.stack.empty())
                    break;  // main has ended
                if (result != 1000000)
                    write(s, s.stack.back(), result, v);
                next.push_back(s);
                break;
            }
            }
            for (state &t : next)
                if (seen.insert(key(t)).second) {
                    if (seen.size() > limit)
                        return 0;
                    todo.push_back(std::move(t));
                }
        }
        return 1;
    }
};

} // namespace krcgen

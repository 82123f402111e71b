// One case of the differential test of the KRC translator: a random program
// (krcgen.h) with an assertion file is run through "tamel -c p.c -sp p.sp
// x" and through the interpreter, and the two are compared.  The
// assertions are random ones, or (for half the programs that the
// interpreter runs) one or two in main that the values C computes there
// just meet or just miss, mostly after an assignment whose value is not
// plain or after a call.  tamel must end in one of these ways:
//
// - a translation error: one line "ERROR:      p.c:N: <what>" after the
//   version line, "c2k error" on standard error, status 0, no CONCLUSION
//   line and no p.krm.  Required when the program has a construct the
//   translation does not take (a call or getc inside an expression, a
//   compound assignment), with N the line of one; allowed besides only at
//   a call whose argument holds brackets or needs them in the model (the
//   model passes arguments as the text between the call's brackets), and
//   nowhere else (an int used as a condition is translated as C reads it);
// - UNKNOWN after naming assertions that are not checked ("INFO:
//   assertion p.c:N not checked: ..."), each a line of the assertion file.
//   Required when an assertion has no place the program runs through
//   (outside every function, a case label, a line past the end), stands in
//   a function other than main, or names a variable that is not seen there;
//   every such line must be named;
// - UNKNOWN after "INFO:       p.c:N: a value below 0 (...), which the
//   model cannot represent; no verdict": allowed when a value first goes
//   below 0 at line N on some execution of the C program (a subtraction
//   whose right operand exceeds its left, a unary minus of a value above 0,
//   a getc, in the statement or assertion of that line); likewise "a value
//   outside the range of char" (a char function's value above 127), "an
//   index out of the bounds of a" and "a division by zero" where C first
//   does so.  Where the model goes on past a call that C runs and the
//   translation leaves out, the line need only hold what may do so;
// - UNKNOWN after "INFO:       p.c: the model has no initial state ...":
//   always allowed (counted);
// - TRUE or FALSE: the C program's verdict, and only where no execution
//   meets one of those events before a statement the translation leaves
//   out (the model follows C up to there, so it would meet it too; a step
//   whose behaviour C leaves undefined allows no verdict).
//
// A program with a name the model cannot take (krcgen.h, namesandorder)
// must end with the one translation error at the line that declares it (or
// at a construct the translation does not take); main defined after other
// functions and names the model takes change nothing of the above.
//
// A "clean" program (nothing the translation leaves out) whose assertions
// stand before statements of main, on its "{" or declaration lines, before
// an else-branch or at its end must be decided, unless a value goes below
// 0 (as above).
#pragma once

#include "harness.h"
#include "krcgen.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace krcdiff {

struct outcome {
    bool ok = true;
    std::string why;        // what went wrong
    std::string verdict;    // TRUE, FALSE, UNKNOWN, or "" (no CONCLUSION line)
    std::string kind;       // TRUE, FALSE, "below 0 UNKNOWN", "unchecked UNKNOWN", "error", or "" (none of them)
    bool interpreted = false;  // the interpreter ran the program (it has no construct the translation does not take)
    krcgen::result c;       // what the interpreter found
    bool mustunknown = false;
    bool clean = false;
    bool plain = false;
    bool refused = false;   // the translation refused a call whose argument holds or needs brackets
    bool mainafter = false; // main is defined after another function
    std::string renamed;    // a name was given that the model cannot take ("reserved") or takes ("taken")
    std::string program, sp, out, err;
    double seconds = 0;     // tamel's wall time
};

// The variables seen at a place: the function's parameters and locals and
// the globals.
inline std::vector<std::string> seen(const krcgen::program &p, int fun)
{
    std::vector<std::string> v;
    for (auto &g : p.globals)
        v.push_back(g.first);
    const krcgen::function &f = p.funs[fun];
    v.insert(v.end(), f.params.begin(), f.params.end());
    for (auto &l : f.locals)
        v.push_back(l.first);
    if (!f.charlocal.empty())
        v.push_back(f.charlocal);
    return v;
}

inline bool hasreturn(const krcgen::block &b)
{
    for (const krcgen::stmt *s : b.items) {
        if (s->k == krcgen::stmt::RETURN || hasreturn(s->body) || hasreturn(s->orelse))
            return true;
        for (const krcgen::block &c : s->cases)
            if (hasreturn(c))
                return true;
    }
    return false;
}

// The event that a place's words name ("a value below 0", ...), or -1.
inline int eventof(const std::string &words)
{
    if (words == "a value below 0")
        return krcgen::BELOWZERO;
    if (words == "a value outside the range of char")
        return krcgen::CHARRANGE;
    if (words.rfind("an index out of the bounds of ", 0) == 0 && words.size() > 30)
        return krcgen::OUTOFBOUNDS;
    if (words == "a division by zero")
        return krcgen::DIVBYZERO;
    return -1;
}

// Whether the expression holds what may make the event.
inline bool maymake(const krcgen::ex &e, int event)
{
    using krcgen::expr;
    switch (event) {
    case krcgen::BELOWZERO: return krcgen::cangobelow(e);
    case krcgen::OUTOFBOUNDS: return krcgen::holds(e, [](const expr &x) { return x.k == expr::INDEX; });
    case krcgen::DIVBYZERO: return krcgen::holds(e, [](const expr &x) {
            return (x.k == expr::DIV || x.k == expr::MOD) && !(x.b->k == expr::NUM && x.b->num > 0);
        });
    }
    return false;
}

// The number after a line's head, or -1 when the line does not begin so.
inline int after(const std::string &line, const std::string &head)
{
    if (line.rfind(head, 0) != 0 || line.size() == head.size() ||
        !std::isdigit(static_cast<unsigned char>(line[head.size()])))
        return -1;
    return std::atoi(line.c_str() + head.size());
}

// Runs one case: seed and kind of program.  `tamel` is the program to run.
inline outcome run(uint64_t seed, bool clean, const std::string &tamel)
{
    using namespace krcgen;
    outcome o;
    // A program whose values grow large is made again from the next seed of
    // its own (the model's integer width follows the largest value, and a
    // wide model checks slowly).
    for (uint64_t attempt = 0;; attempt++) {
        uint64_t drawn = seed * 2654435761u + (clean ? 1 : 0) + attempt * 0x9e3779b97f4a7c15u;
        generator g(drawn, clean);
        program p = g.make();
        namesandorder(p, drawn);
        printed pr = printer().run(p);
        o = outcome();
        o.clean = p.clean;
        o.plain = plain(p);
        o.mainafter = p.mainat > 0;
        o.renamed = p.renamed.empty() ? "" : p.reserved ? "reserved" : "taken";
        o.program = pr.text;

        // Lines where an assertion may stand, by the kind of program.
        bool mainreturns = hasreturn(p.funs[0].body);
        std::vector<int> candidates;
        for (size_t i = 0; i < pr.lines.size(); i++) {
            const place &pl = pr.lines[i];
            bool decidable = pl.fun == 0 && (pl.k == place::BEFORE || (pl.k == place::END && pl.b == &p.funs[0].body &&
                                                                       !mainreturns));
            if (!p.clean || decidable)
                candidates.push_back(static_cast<int>(i));
        }
        if (candidates.empty())
            candidates.push_back(0);

        // Names of other functions' variables that main does not have.
        std::vector<std::string> mainvars = seen(p, 0), foreign;
        for (size_t f = 1; f < p.funs.size(); f++)
            for (const std::string &v : seen(p, static_cast<int>(f)))
                if (std::find(mainvars.begin(), mainvars.end(), v) == mainvars.end())
                    foreign.push_back(v);

        // Half the programs that are run get random assertions (some hold,
        // some fail, some cannot be checked); the others one or two in main
        // that the values C computes there just meet or just miss, so that a
        // model that computes another value there gets another verdict.
        o.interpreted = pr.outside.empty();
        std::vector<assertion> placed;
        std::set<int> mustlines;
        std::ostringstream sp;
        auto randomassertion = [&]() {
            int line;
            place pl;
            if (!p.clean && g.chance(4)) {
                line = static_cast<int>(pr.lines.size()) + 1 + g.pick(3);  // past the end
            } else {
                int i = candidates[g.pick(static_cast<int>(candidates.size()))];
                line = i + 1;
                pl = pr.lines[i];
            }
            std::vector<std::string> vars = pl.k == place::NONE ? mainvars : seen(p, pl.fun);
            bool stranger = !p.clean && !foreign.empty() && pl.k != place::NONE && pl.fun == 0 && g.chance(10);
            if (stranger)
                vars = {foreign[g.pick(static_cast<int>(foreign.size()))]};
            ex f = g.formula(vars);
            sp << line << ": " << text(f) << "\n";
            std::set<std::string> used;
            names(f, used);
            bool must = pl.k == place::NONE || pl.fun != 0 || (stranger && used.count(vars[0]));
            if (must)
                mustlines.insert(line);
            else
                placed.push_back({pl, f, line});
        };
        if (o.interpreted && g.chance(50)) {
            // Such an assertion mostly stands after an assignment whose
            // value is not plain, or after a call, and names the variable
            // assigned.
            std::vector<std::pair<place, std::string>> assigned;
            std::function<void(const block &)> walk = [&](const block &b) {
                for (size_t j = 0; j < b.items.size(); j++) {
                    const stmt *s = b.items[j];
                    if ((s->k == stmt::ASSIGN && !s->index && !plain(s->e)) || s->k == stmt::CALL) {
                        place next;
                        next.fun = 0;
                        if (j + 1 < b.items.size()) {
                            next.k = place::BEFORE;
                            next.s = b.items[j + 1];
                        } else {
                            next.k = place::END;
                            next.b = &b;
                        }
                        assigned.push_back({next, s->target});
                    }
                    walk(s->body);
                    walk(s->orelse);
                }
            };
            walk(p.funs[0].body);
            // Not the input: its values are getc's, and their bounds would
            // widen the model's integers.
            std::vector<std::string> computed;
            for (const std::string &v : mainvars)
                if (v != "ch" && v != "n")
                    computed.push_back(v);
            std::vector<std::pair<int, std::string>> inmain, afterassign;
            for (int i : candidates) {
                const place &pl = pr.lines[i];
                if (pl.fun != 0 || pl.k == place::NONE || computed.empty())
                    continue;
                inmain.push_back({i, computed[g.pick(static_cast<int>(computed.size()))]});
                for (auto &[next, target] : assigned)
                    if (next.k == pl.k && next.s == pl.s && next.b == pl.b)
                        afterassign.push_back({i, target});
            }
            std::vector<probe> probes;
            std::vector<int> lineof;
            for (int k = 1 + g.pick(2); k > 0 && !inmain.empty(); k--) {
                auto [i, name] = !afterassign.empty() && g.chance(75)
                                     ? afterassign[g.pick(static_cast<int>(afterassign.size()))]
                                     : inmain[g.pick(static_cast<int>(inmain.size()))];
                probes.push_back({pr.lines[i], name});
                lineof.push_back(i + 1);
            }
            std::vector<std::set<long>> probed = interpreter().run(p, pr, {}, probes).probed;
            for (size_t k = 0; k < probes.size(); k++) {
                const std::set<long> &values = probed[k];
                if (values.empty())
                    continue;  // control does not get there
                long lo = *values.begin(), hi = *values.rbegin();
                auto number = [](long v) { return v < 0 ? op(expr::NEG, num(-v)) : num(v); };
                ex x = var(probes[k].name), f;
                if (g.chance(70)) {
                    if (lo == hi)
                        f = op(expr::EQ, x, number(lo));
                    else if (g.chance(50))
                        f = op(expr::AND, op(expr::GE, x, number(lo)), op(expr::LE, x, number(hi)));
                    else
                        f = g.chance(50) ? op(expr::LE, x, number(hi)) : op(expr::GE, x, number(lo));
                } else if (g.chance(50)) {
                    f = op(expr::NE, x, number(*std::next(values.begin(), g.pick(static_cast<int>(values.size())))));
                } else {
                    f = g.chance(50) ? op(expr::LT, x, number(hi)) : op(expr::GT, x, number(lo));
                }
                sp << lineof[k] << ": " << text(f) << "\n";
                placed.push_back({probes[k].at, f, lineof[k]});
            }
        }
        if (sp.str().empty())
            for (int k = 1 + g.pick(p.clean ? 2 : 3); k > 0; k--)
                randomassertion();
        o.mustunknown = !mustlines.empty();
        o.sp = sp.str();
        if (o.interpreted)
            o.c = interpreter().run(p, pr, placed);
        if (o.c.largest > 200 && attempt < 8)
            continue;

        RunResult r =
            runProgram(tamel, RunSpec{{"-c", "p.c", "-sp", "p.sp", "x"}, {{"p.c", o.program}, {"p.sp", o.sp}}, {}, ""});
        o.out = r.out;
        o.err = r.err;
        o.seconds = r.seconds;
        std::string last = lastline(r.out);
        o.verdict = last.rfind("CONCLUSION: ", 0) == 0 ? last.substr(12) : "";
        auto fail = [&o](const std::string &why) {
            o.ok = false;
            o.why = why;
            return o;
        };

        // The lines that name assertions not checked, places the model
        // cannot represent (values below 0, ...) and translation errors.
        std::set<int> named, below, errors;
        std::set<std::pair<int, int>> places;  // (line, event)
        bool noinit = false;
        int others = 0;  // lines of none of these kinds, after the version line
        std::istringstream lines(r.out);
        for (std::string l; std::getline(lines, l);) {
            int at;
            if ((at = after(l, "INFO:       assertion p.c:")) >= 0) {
                named.insert(at);
            } else if ((at = after(l, "INFO:       p.c:")) >= 0) {
                // "p.c:N: <what, in C words> (<C text>), which the model
                // cannot represent; no verdict"
                const std::string tail = "), which the model cannot represent; no verdict";
                size_t h = l.find(": ", 16), open = h == std::string::npos ? h : l.find(" (", h);
                int event = open == std::string::npos ? -1 : eventof(l.substr(h + 2, open - h - 2));
                if (event < 0 || l.size() < tail.size() || l.compare(l.size() - tail.size(), tail.size(), tail) != 0 ||
                    open + 2 + tail.size() >= l.size())
                    return fail("not the line of a place the model cannot represent: " + l);
                below.insert(at);
                places.insert({at, event});
                if (o.kind.empty())
                    o.kind = std::string(event == BELOWZERO     ? "below 0"
                                         : event == CHARRANGE   ? "char"
                                         : event == OUTOFBOUNDS ? "index"
                                                                : "division") +
                             " UNKNOWN";
            } else if (l.rfind("INFO:       p.c: the model has no initial state", 0) == 0) {
                noinit = true;
            } else if ((at = after(l, "ERROR:      p.c:")) >= 0) {
                if (l.find(": ", 16) == std::string::npos || l.size() <= l.find(": ", 16) + 2)
                    return fail("an error that does not say what it does not translate: " + l);
                errors.insert(at);
            } else if (l + "\n" != VERSION) {
                others++;
            }
        }

        o.kind = !errors.empty() && o.verdict.empty() ? "error"
                 : o.verdict != "UNKNOWN"               ? o.verdict
                 : !below.empty()                       ? o.kind
                 : noinit                               ? "no initial state UNKNOWN"
                 : !named.empty()                       ? "unchecked UNKNOWN"
                                                        : "";

        bool error = errors.size() == 1 && r.err == "c2k error\n" && r.status == 0 && o.verdict.empty() &&
                     others == 0 && !r.exists("p.krm");
        if (p.reserved) {
            // The declaration of the name, or another construct the
            // translation does not take.
            int at = errors.empty() ? 0 : *errors.begin();
            if (error && (pr.refused.count(at) || pr.outside.count(at) || pr.refusable.count(at)))
                return o;
            return fail("not the one translation error at the line that declares " + p.renamed);
        }
        if (!pr.outside.empty()) {
            if (error && (pr.outside.count(*errors.begin()) || pr.refusable.count(*errors.begin())))
                return o;
            std::string where;
            for (int l : pr.outside)
                where += " " + std::to_string(l);
            return fail("not the one translation error at a line holding a construct the translation does not take (" +
                        where.substr(1) + ")");
        }
        if (!errors.empty()) {
            if (error && pr.refusable.count(*errors.begin())) {
                o.refused = true;
                return o;
            }
            return fail("a translation error, but nothing in the program is beyond the translation");
        }
        if (!r.err.empty() || o.verdict.empty())
            return fail("no verdict (status " + std::to_string(r.status) + ")");
        int status = o.verdict == "TRUE" ? 1 : o.verdict == "FALSE" ? 255 : 0;
        if (r.status != status)
            return fail("status " + std::to_string(r.status) + " with " + o.verdict);

        std::set<int> splines;
        for (size_t at = 0; at < o.sp.size(); at = o.sp.find('\n', at) + 1)
            splines.insert(std::atoi(o.sp.c_str() + at));
        for (int l : named)
            if (!splines.count(l))
                return fail("names line " + std::to_string(l) + ", which has no assertion");
        // A place named must be the first on some execution, with what C
        // does there (a value below 0, an index out of bounds, ...).  When
        // the search gave up, or when the model goes on past a call that C
        // runs and the translation leaves out (from a state C may not be
        // in), the line must at least hold what may make it.
        for (auto [l, event] : places) {
            if (o.c.firstevent.count({l, event}))
                continue;
            if (o.c.verdict == 0 || o.c.leftcall) {
                bool can = false;
                for (auto &[s, line] : pr.lineof) {
                    if (line != l)
                        continue;
                    ex target = s->index ? element(s->target, s->index) : nullptr;
                    can = can || (event == BELOWZERO && s->k == stmt::GETC) || maymake(s->e, event) ||
                          maymake(target, event) ||
                          std::any_of(s->args.begin(), s->args.end(), [event](const ex &a) { return maymake(a, event); }) ||
                          (event == CHARRANGE && s->k == stmt::RETURN && p.funs[pr.lines[l - 1].fun].type == "char");
                }
                for (const assertion &a : placed)
                    can = can || (a.line == l && maymake(a.f, event));
                if (can)
                    continue;
            }
            std::string also = o.c.later.count(l) ? " (there only after an earlier value below 0)"
                               : o.c.skipped.count(l)
                                   ? " (there only in an operand of && or || that C does not evaluate)"
                                   : "";
            return fail("a place of event " + std::to_string(event) + " at line " + std::to_string(l) +
                        ", where C does not first do so" + also);
        }

        if (o.verdict == "UNKNOWN") {
            if (named.empty() && below.empty() && !noinit)
                return fail("UNKNOWN without naming an assertion or a place the model cannot represent");
            for (int l : mustlines)
                if (!named.count(l))
                    return fail("line " + std::to_string(l) + " is not named");
            if (p.clean && !o.mustunknown && below.empty() && !noinit)
                return fail("a clean program is not decided");
            return o;
        }
        // Where C goes below 0, or does what the model cannot, before
        // anything the translation leaves out, the model gets there too.
        if (o.c.seen) {
            auto [l, event] = *o.c.firstevent.begin();
            return fail("a verdict although C meets event " + std::to_string(event) + " (line " + std::to_string(l) +
                        " on some execution)");
        }
        if (o.mustunknown)
            return fail("a verdict although an assertion cannot be checked");
        if (!named.empty() || !below.empty())
            return fail("a verdict although an assertion or a value below 0 is named");
        if (o.c.verdict == 0)
            return o;  // the interpreter gave up: nothing to compare
        if ((o.c.verdict == 1) != (o.verdict == "TRUE"))
            return fail("the program's verdict is " + std::string(o.c.verdict == 1 ? "TRUE" : "FALSE"));
        return o;
    }
}

} // namespace krcdiff

// One case of the differential test of the KRC translator: a random program
// (krcgen.h) with a random assertion file is run through "tamel -c ... -sp
// ..." and through the interpreter, and the two are compared.
//
// tamel must agree with the interpreter, or end UNKNOWN with a line naming
// each assertion it does not check.  It must end UNKNOWN when an assertion
// has no place the program runs through (outside every function, a case
// label, a line past the end), stands in a function other than main, or
// names a variable that is not seen there.  A "clean" program (nothing the
// translation leaves out) whose assertions stand before statements of main,
// on its "{" or declaration lines, before an else-branch or at its end must
// be decided.
#pragma once

#include "harness.h"
#include "krcgen.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace krcdiff {

struct outcome {
    bool ok = true;
    std::string why;        // what went wrong
    std::string verdict;    // TRUE, FALSE or UNKNOWN
    int expected = 0;       // the interpreter's verdict over the assertions it can place (1, -1; 0 gave up)
    bool mustunknown = false;
    bool clean = false;
    std::string program, sp, out, err;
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

// Runs one case: seed and kind of program.  `tamel` is the program to run.
inline outcome run(uint64_t seed, bool clean, const std::string &tamel)
{
    using namespace krcgen;
    generator g(seed * 2654435761u + (clean ? 1 : 0), clean);
    program p = g.make();
    printed pr = printer().run(p);
    outcome o;
    o.clean = p.clean;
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

    int n = 1 + g.pick(p.clean ? 2 : 3);
    std::vector<std::pair<place, ex>> placed;
    std::set<int> mustlines;
    std::ostringstream sp;
    for (int k = 0; k < n; k++) {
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
        static const expr::kind rel[] = {expr::LT, expr::LE, expr::GT, expr::GE, expr::EQ, expr::NE};
        auto relation = [&]() {
            ex l = var(vars[g.pick(static_cast<int>(vars.size()))]);
            if (g.chance(20))
                l = op(expr::ADD, l, var(vars[g.pick(static_cast<int>(vars.size()))]));
            ex r = g.chance(75) ? num(g.pick(6)) : var(vars[g.pick(static_cast<int>(vars.size()))]);
            return op(rel[g.pick(6)], l, r);
        };
        ex f = relation();
        if (g.chance(20))
            f = op(g.chance(50) ? expr::AND : expr::OR, f, relation());
        sp << line << ": " << text(f) << "\n";
        bool must = pl.k == place::NONE || pl.fun != 0 || stranger;
        if (must)
            mustlines.insert(line);
        else
            placed.push_back({pl, f});
    }
    o.sp = sp.str();
    o.mustunknown = !mustlines.empty();
    o.expected = interpreter().verdict(p, placed);

    RunResult r = runProgram(tamel, RunSpec{{"-c", "p.c", "-sp", "p.sp", "x"}, {{"p.c", o.program}, {"p.sp", o.sp}}, {}, ""});
    o.out = r.out;
    o.err = r.err;
    std::string last = lastline(r.out);
    o.verdict = last.rfind("CONCLUSION: ", 0) == 0 ? last.substr(12) : "";
    auto fail = [&o](const std::string &why) {
        o.ok = false;
        o.why = why;
        return o;
    };
    if (!r.err.empty() || o.verdict.empty())
        return fail("no verdict (status " + std::to_string(r.status) + ")");
    int status = o.verdict == "TRUE" ? 1 : o.verdict == "FALSE" ? 255 : 0;
    if (r.status != status)
        return fail("status " + std::to_string(r.status) + " with " + o.verdict);

    // The lines tamel names as not checked.
    std::set<int> named;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);) {
        const std::string head = "INFO:       assertion p.c:";
        if (l.rfind(head, 0) == 0)
            named.insert(std::atoi(l.c_str() + head.size()));
    }
    std::set<int> splines;
    for (const std::string &l : {o.sp})
        for (size_t at = 0; at < l.size(); at = l.find('\n', at) + 1)
            splines.insert(std::atoi(l.c_str() + at));
    for (int l : named)
        if (!splines.count(l))
            return fail("names line " + std::to_string(l) + ", which has no assertion");

    if (o.verdict == "UNKNOWN") {
        // A read of the input may give -1, which the model cannot hold.
        if (o.out.find("a value below 0 (getc(") != std::string::npos && o.program.find("getc(") != std::string::npos)
            return o;
        if (named.empty())
            return fail("UNKNOWN without naming an assertion");
        for (int l : mustlines)
            if (!named.count(l))
                return fail("line " + std::to_string(l) + " is not named");
        if (p.clean && !o.mustunknown)
            return fail("a clean program is not decided");
        return o;
    }
    if (o.mustunknown)
        return fail("a verdict although an assertion cannot be checked");
    if (!named.empty())
        return fail("a verdict although an assertion is named");
    if (o.expected == 0)
        return o;  // the interpreter gave up: nothing to compare
    if ((o.expected == 1) != (o.verdict == "TRUE"))
        return fail("the program's verdict is " + std::string(o.expected == 1 ? "TRUE" : "FALSE"));
    return o;
}

} // namespace krcdiff

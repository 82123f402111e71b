// Test helper: Boolean programs made by hand in the shape the Boolean encoding
// gives them (program tree "#"(VAR, "#"(INIT, "#"(TRANS, "#"(FAIRNESS, SPEC))))
// with an empty TRANS part, the transitions ":"(guard, body) in the process
// table, atoms named by decimal numbers: "k" current bit k, "n+k" next bit k),
// and an evaluator of such formulas on explicit assignments.
#pragma once

#include "base/tree.h"
#include "program/f2p.h"
#include "treetest.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace boolprg {

// The tree of a text; nullptr for an empty text (a missing section).
inline tree *parse(const std::string &text) { return text.empty() ? nullptr : treetest::T(text); }

struct spec {
    int n = 0;                                  // Boolean state variables
    std::string init;                           // INIT formula or ";" list, "" for none
    std::string fairness;                       // FAIRNESS list text, "" for none
    std::vector<std::vector<std::string>> procs; // per process its transitions "guard:body"
    std::vector<std::vector<std::string>> calls; // optional: per transition a call text, "" for none
    int puretrans = 1;
};

inline prg *make(const spec &s)
{
    prg *p = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    p->BOOLN = s.n;
    p->PURETRANS = s.puretrans;
    p->VLIST = parse("x");
    tree *fair = treecompose("#", parse(s.fairness), nullptr);
    tree *trans = treecompose("#", nullptr, fair);
    tree *init = treecompose("#", parse(s.init), trans);
    p->PROG = treecompose("#", nullptr, init);
    p->PRCNT = (int)s.procs.size();
    p->procs = static_cast<proc **>(std::calloc(s.procs.size() + 1, sizeof(proc *)));
    for (size_t k = 0; k < s.procs.size(); k++) {
        proc *pr = static_cast<proc *>(std::calloc(1, sizeof(proc)));
        pr->ntrans = (int)s.procs[k].size();
        pr->trans = static_cast<tree **>(std::calloc(s.procs[k].size() + 1, sizeof(tree *)));
        pr->calls = static_cast<tree **>(std::calloc(s.procs[k].size() + 1, sizeof(tree *)));
        for (size_t i = 0; i < s.procs[k].size(); i++) {
            pr->trans[i] = parse(s.procs[k][i]);
            if (k < s.calls.size() && i < s.calls[k].size())
                pr->calls[i] = parse(s.calls[k][i]);
        }
        p->procs[k] = pr;
    }
    return p;
}

// The value of a formula over "!", "&", ":", "|", ";", "^", "_" and atoms,
// with atom k read from value(k).
inline bool eval(const tree *f, const std::function<bool(int)> &value)
{
    if (f == nullptr)
        return true;
    const char *l = f->label;
    if (std::strcmp(l, "!") == 0)
        return !eval(f->right, value);
    if (std::strcmp(l, "&") == 0 || std::strcmp(l, ":") == 0)
        return eval(f->left, value) && eval(f->right, value);
    if (std::strcmp(l, "|") == 0 || std::strcmp(l, ";") == 0)
        return eval(f->left, value) || eval(f->right, value);
    if (std::strcmp(l, "^") == 0)
        return true;
    if (std::strcmp(l, "_") == 0)
        return false;
    return value(std::atoi(l));
}

} // namespace boolprg

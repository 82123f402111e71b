// Test helpers for the loader tests: a section of a program tree, and the
// loader (f2p0) run on a model text from a scratch directory.
#pragma once

#include "cli/main.h"
#include "text/mod.h"
#include "text/prep.h"
#include "filetest.h"
#include "program/f2p.h"
#include "program/f2p1.h"
#include "encoding/p2bp.h"

#include <cstring>
#include <string>

namespace loadtest {

// Section k of a program tree: 0 VAR, 1 INIT, 2 TRANS, 3 FAIRNESS, 4 SPEC.
inline tree *section(tree *program, int k) { return *PROGsection(program, k); }

// Runs f2p0 with the default options on a model text written to m.krm in a
// scratch directory, which is the working directory meanwhile (the text
// layer writes "logtmp.tmp" there); `name` is the name field, "" when none
// is given.
inline ggbdata *loadfile(const std::string &model, int selector = -32, char *name = nullptr)
{
    filetest::scratchdir s(filetest::scratchdir::enter);
    std::string path = s.write("m.krm", model);
    setdefaults();
    MODinit();
    repinit();
    char none[16] = "";
    return f2p0(strdup(path.c_str()), selector, name ? name : none, nullptr, 0);
}

// The whole front end on a model text: loaded, rewritten, numbered and
// encoded, the Boolean program in bprg.
inline ggbdata *encodefile(const std::string &model, int selector = -32)
{
    ggbdata *g = loadfile(model, selector);
    f2p1(g->prg->PROG);
    f2p1INFO(g);
    g->bprg = p2bp(g->prg);
    return g;
}

} // namespace loadtest

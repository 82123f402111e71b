// The front end as a run of "tamel -ck 1 m.krm" in the working directory
// takes it, up to the Boolean program: options, model loading, rewriting,
// numbering and encoding, the result in the global ggb (bprg set). For the
// oracles that check whole runs against the Boolean program.
#pragma once

#include "cli/main.h"
#include "program/f2p.h"
#include "program/f2p1.h"
#include "encoding/p2bp.h"
#include "text/prep.h"

inline void cmdboolean()
{
    static char w0[] = "tamel", w1[] = "-ck", w2[] = "1", w3[] = "m.krm";
    static char *argv[] = {w0, w1, w2, w3, nullptr};
    int argc = 4;
    setdefaults();
    repinit();
    char *model = mainparameters(argc, argv);
    ggb = f2p0(model, op0.prop, op0.name, argv, argc);
    f2p1(ggb->prg->PROG);
    f2p1INFO(ggb);
    ggb->bprg = p2bp(ggb->prg);
}

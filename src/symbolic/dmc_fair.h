// The E-operators on state sets with fairness, and the fair states: the
// operators of the general evaluation (dmc) below the property checks.
//
// Fairness: when ggt has fairness sets F1..Fn, every E-operator ranges over
// fair paths (paths that visit every Fi infinitely often). The fair states
// (those from which a fair path starts) are computed on first demand and
// cached, registered as a root of the store, for the rest of the run.
#pragma once

#include "symbolic/bp2t.h"
#include "symbolic/tbdmm.h"

// The E-operators on sets, under fairness when ggt has fairness sets. For
// p U q and p R q the left operand's set comes first.
tbd DMCex(tbd q);
tbd DMCef(tbd q);
tbd DMCeu(tbd p, tbd q);
tbd DMCer(tbd p, tbd q);
tbd DMCeg(tbd p);
// EG p under the fairness sets first .. end-1 of ggt (Emerson-Lei).
tbd DMCegik(tbd p, int first, int end);

// The fair states of ggt (EG true under fairness, cached), or the set of all
// states when ggt has no fairness sets.
tbd DMCfairstates();

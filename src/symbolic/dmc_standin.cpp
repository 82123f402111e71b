// INTERIM: stand-in for the restriction file, which the invariance check
// calls and which belongs to a unit still to come: nothing is restricted.
// Delete this file when that unit provides SYMred.
#include "symbolic/dmc.h"

tbd SYMred(tbd X) { return X; }

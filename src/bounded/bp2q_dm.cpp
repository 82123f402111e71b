// Diameter formula of "-QBFD": for one bound i, every state that a path of
// i+1 steps from an initial state reaches is initial or reached in at most
// i steps.  States 0..i carry the witness chain, states i+1..2i+1 the path
// of i+1 steps, state 2i+2 the state reached.
#include "bounded/bp2q.h"

#include "base/util.h"
#include "bounded/bdef.h"
#include "bounded/bp2q_util.h"

#include <climits>

using namespace bp2qutil;

qmdata *bp2dm(qinfo *qi, const tree *program, int n, int i)
{
    if (i <= 0)
        return qmdnew(QMDand, {1, -1});
    if ((2LL * i + 3) * n > INT_MAX / 2)
        fatal("bp2q variable");
    // R_{j+1} = INIT(s_{j+1}) | (T(s_j, s_{j+1}) & R_j): s_{j+1} is reached
    // in at most j+1 steps.
    BDEFreset();
    qmdata *R = initat(program, 0, n);
    for (int j = 0; j < i; j++) {
        qmdata *init = initat(program, (j + 1) * n, n);
        qmdata *step = mdcompose(QMDand, transat(program, j * n, (j + 1) * n, n), R);
        R = mdcompose(QMDor, init, step);
    }
    mdrepl(R, i, 2 * i + 2, n);
    qi->nvars = (i + 1) * n;
    qmdata *P = bp2qPATH(qi, program, n, i + 1, (i + 1) * n, 1);
    qmdata *W = blockover(QMDexists, 1, (i + 1) * n, R);
    qmdata *Q = blockover(QMDexists, (i + 1) * n + 1, 2 * (i + 1) * n, P);
    qmdata *x = blockover(QMDall, 2 * (i + 1) * n + 1, 2 * (i + 1) * n + n, mdcompose('I', Q, W));
    // The auxiliary variables of definitions are numbered after the states.
    BDEFfinish(x, qi);
    return x;
}

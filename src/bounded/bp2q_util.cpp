// Pieces shared by the QBF encodings (bp2q.cpp, bp2q_lin.cpp, bp2q_dm.cpp):
// the formulas of bp2q_util.h, and the two steps every path quantifier
// takes, its path of fresh states tied by copies of TRANS (bp2qPATH) and
// the blocks that bind those states (bp2qEA).
#include "bounded/bp2q.h"

#include "base/util.h"
#include "bounded/bdef.h"
#include "bounded/bp2q_util.h"
#include "bounded/bp2s.h"
#include "bounded/bp2s_util.h"
#include "program/program.h"
#include "formula/tree_build.h"

#include <climits>

using namespace bp2sutil;

namespace bp2qutil {

// Example: b = 6 makes TRUE the disjunction of 7 and -7, and FALSE their conjunction.
qmdata *constat(bool value, int b)
{
    return qmdnew(value ? QMDor : QMDand, {b + 1, -(b + 1)});
}

qmdata *blockover(int kind, int lo, int hi, qmdata *body)
{
    // When lo > hi the list is empty and the block binds no variable; lo = 4, hi = 6 binds 4, 5
    // and 6.
    std::vector<int> vars;
    for (int v = lo; v <= hi; v++)
        vars.push_back(v);
    qmdata *x = qmdnew(kind, vars.data(), static_cast<int>(vars.size()));
    x->child = body ? body : qmdnew(QMDor, {lo, -lo});
    return x;
}

// NULL parts are dropped, so callers may pass absent formulas freely.
qmdata *joinall(int kind, const std::vector<qmdata *> &parts)
{
    std::vector<qmdata *> present;
    for (qmdata *p : parts)
        if (p)
            present.push_back(p);
    if (present.empty())
        return nullptr;
    if (present.size() == 1)
        return present[0];
    qmdata *x = qmdnew(kind);
    x->child = present[0];
    // Each further part gets its own cell on the next chain, in the order given.
    qmdata **link = &x->next;
    for (size_t i = 1; i < present.size(); i++) {
        *link = qmdcell(present[i]);
        link = &(*link)->next;
    }
    return x;
}

// Returns the tree held in section i of the program, or NULL when there is none; 1 is read as INIT
// and 2 as TRANS.
static const tree *section(const tree *program, int i)
{
    tree **t = PROGsection(const_cast<tree *>(program), i);
    return t ? *t : nullptr;
}

qmdata *initat(const tree *program, int b, int n)
{
    const tree *init = section(program, 1);
    return init ? propat(init, b, n) : constat(true, b);
}

qmdata *transat(const tree *program, int a, int c, int n)
{
    const tree *trans = section(program, 2);
    if (!trans)
        return constat(false, a);
    // A copy that names definitions binds their variables itself (bdef.h).
    if (BDEFany())
        return BDEFmd(trans, a, c, n);
    // Variables 1..n shift by a and n+1..2n by c - n. Example: with n = 3, a = 0 and c = 6,
    // variable 5 becomes 8, the second variable of the state at 6.
    qmdata *x = tree2md(trans);
    mdstep1(x, a, c - n, n);
    return x;
}

qmdata *propat(const tree *f, int b, int n)
{
    if (BDEFany())
        return BDEFmd(f, b, b + n, n);
    // Every variable moves up by b; a NULL formula stays NULL.
    qmdata *x = tree2md(f);
    if (x)
        mdstep1(x, b, b, n);
    return x;
}

qmdata *eqat(int a, int c, int n)
{
    // Offsets are divided by n into state numbers, so a and c are taken as multiples of n.
    tree *t = treecompose("=", treenum(a / n), treenum(c / n));
    eqstateconstruct(t, n);
    qmdata *x = tree2md(t);
    treefree(t);
    return x;
}

void allocstate(qinfo *qi, int n)
{
    if (static_cast<long long>(qi->nvars) + n > INT_MAX / 2)
        fatal("bp2q variable");
    qi->nvars += n;
}

std::vector<const tree *> fairarray(const tree *fairness)
{
    std::vector<const tree *> v = fairlist(fairness);
    v.push_back(nullptr);
    return v;
}

}  // namespace bp2qutil

using namespace bp2qutil;

qmdata *bp2qPATH(qinfo *qi, const tree *program, int n, int m, int b, int depth)
{
    // Only a nested quantifier (depth other than 1) with no steps yields NULL.
    if (m == 0 && depth != 1)
        return nullptr;
    std::vector<qmdata *> parts;
    if (depth == 1) {
        // The initial state must be the next one allocated. Example: n = 3, m = 2 and nvars = 0
        // give states at 0, 3 and 6, and nvars becomes 9.
        if (b != qi->nvars)
            fatal("bp2qPATH");
        parts.push_back(initat(program, b, n));
        allocstate(qi, n);
    }
    for (int i = 0, cur = b; i < m; i++) {
        int next = qi->nvars;
        parts.push_back(transat(program, cur, next, n));
        allocstate(qi, n);
        cur = next;
    }
    return joinall(QMDand, parts);
}

qmdata *bp2qEA(int kind, qinfo *qi, int n, int m, int b, int first, int depth, qmdata *constraint, qmdata *body)
{
    (void)qi;
    (void)b;
    // For a universal path 'I' negates the constraint in place, giving not constraint or body.
    qmdata *x = mdcompose(kind == QMDexists ? QMDand : 'I', constraint, body);
    if (!x)
        x = constat(true, first - n);
    if (depth >= 2 && m == 0)
        return x;
    // Blocks are wrapped from the last state outward. Example: first = 3, n = 3, m = 2 binds 7..9
    // inside 4..6, then depth 1 adds 1..3.
    for (int j = m; j >= 1; j--)
        x = blockover(kind, first + (j - 1) * n + 1, first + j * n, x);
    if (depth == 1)
        x = blockover(kind, first - n + 1, first, x);
    return x;
}

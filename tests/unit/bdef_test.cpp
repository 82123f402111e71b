// Definition atoms in the bounded encodings: the defining clauses of an
// instance fix its variable to the value of its formula in every state of
// its frame (both directions of every gate), and every encoding, SAT and
// QBF in each of its variants and the diameter formula, decides a program
// whose formulas name definitions exactly as the same program written out.
// The programs are random; the definitions are random propositional parts
// of their formulas, nested, over current and next-state atoms.
#include "bounded/bdef.h"
#include "bounded/bp2q.h"

#include "base/context.h"
#include "base/util.h"
#include "boolprg.h"
#include "ctl_oracle.h"
#include "filetest.h"
#include "formula/tlf.h"
#include "solvers/satis.h"
#include "qmdtest.h"
#include "symtest.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace treetest;

namespace {

bool isop(const tree *t, char c) { return t && t->label[0] == c && t->label[1] == '\0'; }

// Definitions made from a program's formulas, and the ";" list of them that
// BDEFset takes; set while the object lives.
struct definitions {
    int n;
    std::vector<tree *> formulas;
    tree *list = nullptr;
    std::mt19937 rng;
    int percent;

    definitions(int n, unsigned seed, int percent) : n(n), rng(seed), percent(percent) {}
    ~definitions()
    {
        BDEFset(nullptr, 0);
        if (list)
            treefree(list);
        else
            for (tree *f : formulas)
                treefree(f);
    }

    static bool propositional(const tree *t)
    {
        if (!t)
            return true;
        if (isdigitc(t->label[0]))
            return !t->left && !t->right;
        if (!isop(t, '&') && !isop(t, '|') && !isop(t, '!'))
            return false;
        return propositional(t->left) && propositional(t->right);
    }

    // f with random propositional parts (and parts of those, first) replaced
    // by definition atoms; the parts become definitions.
    tree *apply(tree *f)
    {
        if (!f)
            return f;
        f->left = apply(f->left);
        f->right = apply(f->right);
        bool part = (isop(f, '&') || isop(f, '|') || (isop(f, '!') && isdigitc(f->right->label[0]))) &&
                    propositional(f);
        if (!part || static_cast<int>(rng() % 100) >= percent)
            return f;
        formulas.push_back(f);
        return leaf(std::to_string(2 * n + static_cast<int>(formulas.size())));
    }

    // Sets the definitions (after the last apply).
    void set()
    {
        for (size_t i = formulas.size(); i-- > 0;)
            list = list ? treecompose(";", formulas[i], list) : formulas[i];
        BDEFset(list, n);
    }
};

/* ---------------------------------------------------------------------
   Defining clauses
   --------------------------------------------------------------------- */

// Every assignment of the state atoms extends in exactly one way to the
// variables of BDEFblock's clauses, and there each instance variable has its
// formula's value.
TEST(DefiningClauses, FixEveryInstanceToItsFormula)
{
    const int n = 2;
    // atoms 5, 6, 7, 8: definitions over current and next atoms, constants,
    // negations of compound parts and earlier definitions
    tree *defs = T("((1&!3)|(2&4));((!5|1)&(5|!1));(!(6&^)|(_|2));((7&5)|!(6|4))");
    BDEFset(defs, n);
    tree *use = T("((5&!6)|(7&8))");
    intbuf out;
    int top = BDEFblock(use, 0, n, 2 * n, out);
    // the formula now names the variables of the instances
    treeeach(use, [&](tree *u) {
        if (isdigitc(u->label[0])) {
            EXPECT_GT(std::atoi(u->label), 2 * n);
        }
        return true;
    });
    std::vector<std::vector<int>> clauses{{}};
    for (size_t i = 0; i < out.n; i++) {
        if (out.v[i] == 0)
            clauses.push_back({});
        else
            clauses.back().push_back(out.v[i]);
    }
    clauses.pop_back();
    int aux = top - 2 * n;
    ASSERT_LE(aux, 16);
    // the instance variables in the order met: 5 at 5, 6 at 6 (named by 7,
    // numbered on first sight), ...; check by value instead of by number
    auto value = [&](const char *f, const std::vector<bool> &s) {
        // formulas over atoms 1..4 only, expanded
        tree *t = T(f);
        bool v = boolprg::eval(t, [&](int a) { return s[static_cast<size_t>(a)]; });
        treefree(t);
        return v;
    };
    const char *expanded[] = {
        "((1&!3)|(2&4))",
        "((!((1&!3)|(2&4))|1)&(((1&!3)|(2&4))|!1))",
    };
    for (unsigned st = 0; st < 16; st++) {
        std::vector<bool> s(5);
        for (int a = 1; a <= 4; a++)
            s[static_cast<size_t>(a)] = (st >> (a - 1)) & 1;
        int models = 0;
        for (unsigned x = 0; x < (1u << aux); x++) {
            auto val = [&](int l) {
                int v = l < 0 ? -l : l;
                bool b = v <= 2 * n ? s[static_cast<size_t>(v)] : ((x >> (v - 2 * n - 1)) & 1);
                return l < 0 ? !b : b;
            };
            bool ok = true;
            for (auto &c : clauses) {
                bool sat = false;
                for (int l : c)
                    sat = sat || val(l);
                ok = ok && sat;
            }
            if (!ok)
                continue;
            models++;
            // the first two instances numbered are definitions 1 (atom 5)
            // and 2 (atom 6): the walk meets 5 first, then 6
            EXPECT_EQ(val(2 * n + 1), value(expanded[0], s)) << st;
            EXPECT_EQ(val(2 * n + 2), value(expanded[1], s)) << st;
        }
        EXPECT_EQ(models, 1) << "state " << st;
    }
    treefree(use);
    BDEFset(nullptr, 0);
    treefree(defs);
}

// A definition that names a later one, or an atom past the table, is an
// internal error, not a loop.
TEST(DefiningClauses, ForwardReferenceStops)
{
    tree *defs = T("(6&1);(2|1)");
    BDEFset(defs, 2);
    tree *use = T("5");
    intbuf out;
    EXPECT_EXIT(BDEFblock(use, 0, 2, 4, out), testing::ExitedWithCode(0), "bounded definitions error");
    tree *far = T("9");
    EXPECT_EXIT(BDEFblock(far, 0, 2, 4, out), testing::ExitedWithCode(0), "bounded definitions error");
    BDEFset(nullptr, 0);
    treefree(use);
    treefree(far);
    treefree(defs);
}

/* ---------------------------------------------------------------------
   Whole encodings: with definitions as without
   --------------------------------------------------------------------- */

struct generator : symtest::randomgen {
    explicit generator(unsigned seed) : randomgen(seed, 5) {}
    boolprg::spec program(bool fair)
    {
        boolprg::spec s;
        n = 1 + pick(3);
        s.n = n;
        s.init = pick(4) ? formula(2) : "";
        int m = fair ? 1 + pick(2) : 0;
        for (int i = 0; i < m; i++)
            s.fairness += (i ? ";" : "") + formula(2);
        std::vector<std::string> trans;
        int t = 1 + pick(3);
        for (int i = 0; i < t; i++)
            trans.push_back(formula(1) + ":" + body());
        trans.push_back("^:" + symtest::keep(n));
        s.procs.push_back(trans);
        return s;
    }
    std::string state(int depth, bool universal)
    {
        int c = depth <= 0 ? pick(3) : pick(7);
        switch (c) {
        case 0: return atom();
        case 1: return "!" + atom();
        case 2: return "(" + formula(1) + ")";
        case 3: return "(" + state(depth - 1, universal) + "&" + state(depth - 1, universal) + ")";
        case 4: return "(" + state(depth - 1, universal) + "|" + state(depth - 1, universal) + ")";
        default: return std::string(universal || pick(2) ? "A" : "E") + path(depth - 1, universal);
        }
    }
    std::string path(int depth, bool universal)
    {
        switch (pick(5)) {
        case 0: return "X" + state(depth, universal);
        case 1: return "F" + state(depth, universal);
        case 2: return "G" + state(depth, universal);
        case 3: return "(" + state(depth, universal) + "U" + state(depth, universal) + ")";
        default: return "(" + state(depth, universal) + "R" + state(depth, universal) + ")";
        }
    }
};

tree *nnf(const std::string &text) { return treedopost(T(text), TLFnnf); }

// The program tree #(VAR, #(INIT, #(TRANS, #(FAIRNESS, SPEC)))) of a spec,
// TRANS the disjunction of its transitions, all in negation normal form.
tree *programtree(const boolprg::spec &s)
{
    std::string trans;
    for (const std::string &t : s.procs[0]) {
        size_t colon = t.find(':');
        trans += (trans.empty() ? "" : "|") + ("((" + t.substr(0, colon) + ")&(" + t.substr(colon + 1) + "))");
    }
    tree *init = s.init.empty() ? nullptr : nnf(s.init);
    tree *fair = s.fairness.empty() ? nullptr : nnf(s.fairness);
    tree *rest = treecompose("#", nnf(trans), treecompose("#", fair, nullptr));
    return treecompose("#", leaf("v"), treecompose("#", init, rest));
}

tree **section(tree *prog, int i)
{
    tree *t = prog;
    for (int j = 0; j < i; j++)
        t = t->right;
    return &t->left;
}

template <typename F>
auto withlin(int lin, F f)
{
    int saved = opLIN;
    opLIN = lin;
    auto r = f();
    opLIN = saved;
    return r;
}

// The internal QBF solver's answer; what the encoding prints is dropped.
int qbf(const tree *prog, const tree *prop, int n, int k, int polarity, int lin)
{
    return withlin(lin, [&] {
        testing::internal::CaptureStdout();
        qinfo *qi = new qinfo();
        const tree *fair = *section(const_cast<tree *>(prog), 3);
        qmdata *f = bp2q(qi, prog, fair, prop, n, k, polarity);
        int r = QBFapply(qi, f);
        testing::internal::GetCapturedStdout();
        return r;
    });
}

// The answer of the SAT side of "-QBFS" for a formula whose blocks are of
// one kind but for those of auxiliary variables: -1 when it is mixed.
int qbfbysat(const tree *prog, const tree *prop, int n, int k, int polarity)
{
    qinfo *qi = new qinfo();
    const tree *fair = *section(const_cast<tree *>(prog), 3);
    qmdata *f = bp2q(qi, prog, fair, prop, n, k, polarity);
    int t = md2treetype(f);
    int r = -1;
    if (t == 1 || t == 2) {
        if (t == 1)
            mdnegate(f);
        tree *m = treedopost(TLFnnf(md2tree(f)), TLFnnfsimp);
        cnfmodel *cnf = CNFspec2model(m, qi->nvars);
        treefree(m);
        int sat = SATapply(cnf);
        cnfmodelfree(cnf);
        r = t == 1 ? !sat : sat;
    }
    freeqmdata(f);
    freeqinfo(qi);
    return r;
}

int sat(const tree *prog, const tree *prop, int n, int k, int polarity, int lin)
{
    cnfmodel *cnf = bp2s(prog, nullptr, prop, n, k, polarity, lin);
    int r = SATapply(cnf);
    cnfmodelfree(cnf);
    return r;
}

// The program and the property once as they are and once with random parts
// made definitions (set while `d` lives).
TEST(DefinedEncodings, AnswerAsWrittenOut)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    generator g(4242);
    int cases = 0, decided = 0;
    for (int round = 0; round < 90; round++) {
        bool fair = round % 3 == 2;
        boolprg::spec s = g.program(fair);
        int n = s.n;
        std::vector<std::string> props;
        for (int i = 0; i < 3; i++)
            props.push_back(g.state(2, i == 0));
        tree *plain = programtree(s);
        for (const std::string &text : props) {
            tree *prop = nnf(text);
            bool universal = (TLFnnftype(prop) & 2) == 0 && TLFisCTLx(prop);
            // the answers written out
            std::map<std::string, int> want;
            for (int k = 0; k <= 2; k++)
                for (int polarity = 1; polarity >= 0; polarity--) {
                    for (int lin : {0, 64, 128})
                        want["q" + std::to_string(lin) + std::to_string(k) + std::to_string(polarity)] =
                            qbf(plain, prop, n, k, polarity, lin);
                    want["s" + std::to_string(k) + std::to_string(polarity)] = qbfbysat(plain, prop, n, k, polarity);
                    if (universal && !fair)
                        for (int lin : {0, 64})
                            want["c" + std::to_string(lin) + std::to_string(k) + std::to_string(polarity)] =
                                sat(plain, prop, n, k, polarity, lin);
                }
            // the same with definitions, more or fewer of them by round; the
            // internal solver's search on the prenex forms of "-LIN2" grows
            // fast with the definitions' variables, so those run with few
            // definitions and short paths
            int percent = round % 3 == 0 ? 100 : round % 3 == 1 ? 60 : 25;
            {
                definitions d(n, static_cast<unsigned>(round * 7 + percent), percent);
                tree *prog = treecopy(plain);
                for (int i = 1; i <= 3; i++)
                    *section(prog, i) = d.apply(*section(prog, i));
                tree *dprop = d.apply(treecopy(prop));
                d.set();
                for (auto &[key, answer] : want) {
                    int k = key[key.size() - 2] - '0', polarity = key.back() - '0';
                    int got;
                    if (key.rfind("q128", 0) == 0 && (percent > 25 || k > 1))
                        continue;
                    if (key[0] == 'q')
                        got = qbf(prog, dprop, n, k, polarity, std::atoi(key.substr(1, key.size() - 3).c_str()));
                    else if (key[0] == 's') {
                        // a property atom that names definitions binds them
                        // existentially: a universal formula becomes mixed
                        got = qbfbysat(prog, dprop, n, k, polarity);
                        if (got < 0)
                            continue;
                    } else
                        got = sat(prog, dprop, n, k, polarity, std::atoi(key.substr(1, key.size() - 3).c_str()));
                    EXPECT_EQ(got, answer) << "round " << round << " " << text << " " << key << " defs "
                                           << d.formulas.size();
                    cases++;
                    decided += answer == 1;
                }
                treefree(dprop);
                treefree(prog);
            }
            treefree(prop);
            if (HasFailure())
                break;
        }
        treefree(plain);
        if (HasFailure())
            return;
    }
    EXPECT_GT(cases, 1500);
    EXPECT_GT(decided, 300);
}

// Each copy of TRANS binds the auxiliary variables of its frame right where
// it stands: existentially, E aux (D & T); where the encoding negates the
// path constraint (a universal path), the block reads A aux (!D | !T), so a
// universal formula stays universal and "-QBFS" hands its negation to the
// SAT side.
TEST(DefinedEncodings, FramesBindTheirOwnVariables)
{
    definitions d(1, 1, 0);
    // INIT !1; TRANS (3 & 2) | (!1 & !2) over the definition 3 = (1 | !2)
    tree *trans = treecompose("#", T("(3&2)|(!1&!2)"), treecompose("#", nullptr, nullptr));
    tree *prog = treecompose("#", leaf("v"), treecompose("#", T("!1"), trans));
    d.formulas.push_back(T("(1|!2)"));
    d.set();
    tree *prop = T("AG!1");
    qinfo *qi = new qinfo();
    qmdata *f = bp2q(qi, prog, nullptr, prop, 1, 2, 1);
    // three states, then one auxiliary variable for each of the two TRANS
    // copies (the definition is a single gate), bound where the copies stand
    EXPECT_EQ(qi->nvars, 5);
    EXPECT_EQ(qmdtest::S(f), "(a 1 (a 2 (a 3 (d (d (c 1) "
                             // A 4: !D | !T(s0, s1), D: 4 <-> (1 | !2)
                             "(a 4 (d (d (c -4 1) (c -4 -2) (c 4 -1 2)) (c (d (c -4) (c -2)) (d (c 1) (c 2))))) "
                             "(a 5 (d (d (c -5 2) (c -5 -3) (c 5 -2 3)) (c (d (c -5) (c -3)) (d (c 2) (c 3)))))) "
                             "(c (d -1) (d -2) (d -3) (d (c (d (d -1) (d 2)) (d (d 1) (d -2))) "
                             "(d (c (d (d -1) (d 3)) (d (d 1) (d -3))) (c (d (d -2) (d 3)) (d (d 2) (d -3))))))))))");
    EXPECT_EQ(md2treetype(f), 1);
    mdnegate(f);
    EXPECT_EQ(md2treetype(f), 2);
    freeqmdata(f);
    freeqinfo(qi);
    // the counterexample polarity: existential throughout
    qi = new qinfo();
    f = bp2q(qi, prog, nullptr, prop, 1, 1, 0);
    EXPECT_EQ(md2treetype(f), 2);
    freeqmdata(f);
    freeqinfo(qi);
    treefree(prop);
    treefree(prog);
}

// The diameter formula with definitions in INIT and TRANS is as true as
// without.
TEST(DefinedEncodings, DiameterAsWrittenOut)
{
    generator g(515);
    int checked = 0;
    for (int round = 0; round < 30; round++) {
        boolprg::spec s = g.program(false);
        tree *plain = programtree(s);
        std::vector<int> want;
        for (int i = 1; i <= 2; i++) {
            qinfo *qi = new qinfo();
            want.push_back(QBFapply(qi, bp2dm(qi, plain, s.n, i)));
        }
        definitions d(s.n, static_cast<unsigned>(round), 60);
        tree *prog = treecopy(plain);
        for (int i = 1; i <= 2; i++)
            *section(prog, i) = d.apply(*section(prog, i));
        d.set();
        for (int i = 1; i <= 2; i++) {
            qinfo *qi = new qinfo();
            EXPECT_EQ(QBFapply(qi, bp2dm(qi, prog, s.n, i)), want[static_cast<size_t>(i - 1)]) << round << " " << i;
            checked++;
        }
        treefree(prog);
        treefree(plain);
    }
    EXPECT_EQ(checked, 60);
}

} // namespace

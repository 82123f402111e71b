// Test helper: the internal SAT search written out step by step, the way the
// solver's procedure reads: recursive, one copy of the clause counters per
// decision, implication numbers, linear scans of the learned clauses and of
// the conflict clause.  It writes "logsat.tmp" and "logsat.cex" like the
// solver does, so the two can be compared file by file.  Small inputs only.
#pragma once

#include "solvers/q0cnf.h"

#include <cstdlib>
#include <vector>

namespace satref {

// DPLL search with clause learning over a clean CNF model: run() sets up the root, branching()
// recurses one decision level per call, unitp() propagates, imp_res() learns a lemma from each
// conflict, and purge() drops lemmas when a first branch fails.
class search {
  public:
    // Decisions (first branches), second branches and conflicts met by
    // propagation in the search.
    long long decisions = 0, flips = 0, conflicts = 0;

    // Decides a clause set that is already clean, rebuilding it like the
    // solver.
    int run(cnfmodel *model)
    {
        m_ = model;
        index();
        fresh();
        satlogstart(n_);
        // An empty clause makes the set unsatisfiable before any search.
        for (int j = 0; j < nc_; j++)
            if (len_[j] == 0)
                return 0;
        // Each unit clause gives its one literal to the root trail, and its counter is zeroed so
        // propagation treats the clause as done.
        int p = 0;
        for (int j = 0; j < nc_; j++)
            if (len_[j] == 1) {
                int k = start_[j];
                while ((val(m_->lits[k]) & 1) != 0)
                    k++;
                trail_[p++] = m_->lits[k];
                len_[j] = 0;
            }
        trail_[p] = 0;
        std::vector<int> root;
        if (p > 0) {
            if (remove_red2(trail_.data()) == 0)
                return 0;
            int r = unitp(len_, 0, false);
            writelog("IL", trail_.data());
            for (int i = 0; trail_[i] != 0; i++)
                root.push_back(trail_[i]);
            // Rebuilds the model before r is checked, so the model is compressed even when root
            // propagation fails; index() and fresh() then start over on the smaller clause set.
            compress();
            index();
            fresh();
            if (r == 0)
                return 0;
        }
        reason_.assign(2 * n_ + 1, 0);
        order_.assign(2 * n_ + 1, 0);
        impcount_ = 0;
        // Entry 0 is a sentinel at level -1: imp_res always has a second-last lemma to compare,
        // purge never removes it, and branching's scan stops above it.
        lemma_.assign(1, std::vector<int>{-1});
        depth_ = -1;
        std::vector<int> counters = len_;
        // Variables that occur in no live clause, including the root literals removed by compress,
        // are set true so select_v_b never decides on them.
        for (int v = 1; v <= n_; v++)
            if (!holds(counters, v) && !holds(counters, -v)) {
                val(v) = 1;
                val(-v) = 3;
            }
        int r = branching(counters);
        if (r == 1) {
            int k = 0;
            // Cuts the trail after at most n_ entries, at the first terminator or at the first
            // literal outside 1..n_ in absolute value.
            while (k < n_ && trail_[k] != 0 && std::abs(trail_[k]) <= n_)
                k++;
            trail_[k] = 0;
            writelog("IL", trail_.data());
            for (int x : root) {
                val(x) = 1;
                val(-x) = 3;
            }
            // Passes the address of val(0), so the writer can index the values by variable number.
            writesatcex(val_.data() + n_, n_);
        }
        return r;
    }

  private:
    cnfmodel *m_ = nullptr;
    int n_ = 0, nc_ = 0;
    // start_ is where clause j starts in m_->lits; len_ counts its literals; olen_ keeps those
    // counts after len_ has been used as counters.
    std::vector<int> start_, len_, olen_;
    std::vector<std::vector<int>> occ_;
    // Literal states: 0 unassigned, 1 true, 3 false, 4 queued true, 8 queued false; an odd value
    // means assigned.
    std::vector<unsigned char> val_;
    // trail_ is zero-terminated; dec_ holds the decision literal of each level, also
    // zero-terminated.
    std::vector<int> trail_, dec_;
    int top_ = 0;
    std::vector<int> reason_, order_;
    int impcount_ = 0;
    // Each lemma is stored as { level, literals... }, and only at that level or below does it stay
    // in force.
    std::vector<std::vector<int>> lemma_; // level, then the literals
    int depth_ = -1;

    // Literals run from -n_ to n_, so every per-literal table is offset by n_.
    unsigned char &val(int x) { return val_[x + n_]; }
    std::vector<int> &occ(int x) { return occ_[x + n_]; }
    int &reason(int x) { return reason_[x + n_]; }
    int &order(int x) { return order_[x + n_]; }
    const int *clause(int c) { return m_->lits + start_[c]; }

    void index()
    {
        n_ = m_->nvars;
        nc_ = m_->nclauses;
        start_.assign(nc_, 0);
        len_.assign(nc_, 0);
        occ_.assign(2 * n_ + 1, {});
        int at = 0;
        for (int j = 0; j < nc_; j++) {
            start_[j] = at;
            while (m_->lits[at] != 0)
                occ(m_->lits[at++]).push_back(j);
            len_[j] = at - start_[j];
            at++;
        }
        olen_ = len_;
    }
    void fresh()
    {
        val_.assign(2 * n_ + 1, 0);
        // The 0 that ends a clause counts as assigned, so scans that skip assigned literals never
        // stop on it.
        val(0) = 1;
        trail_.assign(n_ + nc_ + 1, 0);
        dec_.assign(n_ + 1, 0);
        top_ = 0;
    }
    bool holds(const std::vector<int> &counters, int x)
    {
        for (int c : occ(x))
            if (counters[c] != 0)
                return true;
        return false;
    }

    void compress()
    {
        int w = 0, kept = 0;
        for (int j = 0; j < nc_; j++) {
            if (len_[j] == 0)
                continue;
            // Walks the full original clause (olen_) and keeps only unassigned literals; satisfied
            // clauses (counter 0) are dropped.
            for (int i = start_[j]; i < start_[j] + olen_[j]; i++)
                if ((val(m_->lits[i]) & 1) == 0)
                    m_->lits[w++] = m_->lits[i];
            m_->lits[w++] = 0;
            kept++;
        }
        m_->nclauses = kept;
        m_->nints = w;
    }

    // Counters hold the number of unassigned literals of each clause that is still open, and 0
    // once the clause is satisfied or used. Returns 0 on conflict and 1 otherwise, with top_ set
    // to the trail terminator.
    int unitp(std::vector<int> &counters, int p, bool learn)
    {
        for (int i = p; trail_[i] != 0; i++) {
            val(trail_[i]) = 4;
            val(-trail_[i]) = 8;
        }
        int tail = p;
        while (trail_[tail] != 0)
            tail++;
        int i = p;
        for (; trail_[i] != 0; i++) {
            int l = trail_[i];
            val(l) = 1;
            val(-l) = 3;
            for (int c : occ(-l)) {
                int k = counters[c];
                if (k == 0)
                    continue;
                // A clause with more than two open literals just loses one; at exactly two, the
                // one left is forced.
                if (k != 2) {
                    counters[c] = k - 1;
                    continue;
                }
                const int *q = clause(c);
                while ((val(*q) & 1) != 0)
                    q++;
                int x = *q;
                // The forced literal is already queued false: conflict. If learn is set, it is
                // counted and analysed.
                if (val(x) == 8) {
                    if (learn) {
                        conflicts++;
                        imp_res(c);
                    }
                    return 0;
                }
                if (val(x) == 0) {
                    trail_[tail++] = x;
                    trail_[tail] = 0;
                    val(x) = 4;
                    val(-x) = 8;
                    if (learn) {
                        reason(x) = c;
                        order(x) = ++impcount_;
                    }
                }
                // Zeroed even when the forced literal was already queued true, so the clause is
                // not visited again.
                counters[c] = 0;
            }
            for (int c : occ(l))
                counters[c] = 0;
        }
        top_ = i;
        return 1;
    }

    static bool in(const std::vector<int> &w, size_t from, int z)
    {
        for (size_t i = from; i < w.size(); i++)
            if (w[i] == z)
                return true;
        return false;
    }
    static void drop(std::vector<int> &w, size_t i)
    {
        w[i] = w.back();
        w.pop_back();
    }

    // Resolves the conflict clause, always on the literal implied most recently (highest order),
    // until no implied literal remains in W.
    void imp_res(int c)
    {
        if (lemma_.size() == 65536)
            return;
        std::vector<int> W;
        for (const int *q = clause(c); *q != 0; q++)
            W.push_back(*q);
        for (;;) {
            int best = -1;
            for (size_t i = 0; i < W.size(); i++)
                if (order(-W[i]) > 0 && (best < 0 || order(-W[i]) > order(-W[best])))
                    best = static_cast<int>(i);
            if (best < 0)
                break;
            int y = W[best];
            int r = reason(-y);
            drop(W, best);
            for (const int *q = clause(r); *q != 0; q++)
                if (*q != -y && !in(W, 0, *q))
                    W.push_back(*q);
        }
        // Drops negated decisions level by level, from level 0 up. The lemma's level is the first
        // level whose negated decision is missing. Example: decisions 3, -5 with W = {-3, -7}
        // gives level 1 and lemma {-7}. If all levels up to depth_ are present, nothing is
        // learned.
        int level = 0;
        for (;; level++) {
            if (level > depth_)
                return;
            size_t i = 0;
            while (i < W.size() && W[i] != -dec_[level])
                i++;
            if (i == W.size())
                break;
            drop(W, i);
        }
        std::vector<int> N{level};
        N.insert(N.end(), W.begin(), W.end());
        lemma_.push_back(N);
        // Two lemmas of equal level and size that differ only in x against -x resolve into one.
        // Example: {1, 2, 4} and {1, -2, 4} become {1, 4}, and the loop then compares that with
        // the lemma before it.
        for (;;) {
            std::vector<int> &P = lemma_[lemma_.size() - 2];
            std::vector<int> &M = lemma_.back();
            if (P[0] != M[0] || P.size() != M.size() || P.size() == 1)
                break;
            size_t i = 1;
            while (i < P.size() && in(M, 1, P[i]))
                i++;
            if (i == P.size())
                break;
            int x = P[i];
            bool rest = true;
            for (size_t j = i + 1; j < P.size(); j++)
                rest = rest && in(M, 1, P[j]);
            if (!in(M, 1, -x) || !rest)
                break;
            drop(P, i);
            lemma_.pop_back();
        }
    }

    void purge(int d)
    {
        for (size_t j = 0; j < lemma_.size();) {
            if (lemma_[j][0] > d) {
                lemma_[j] = lemma_.back();
                lemma_.pop_back();
            } else {
                j++;
            }
        }
    }

    // Returns the first variable that occurs with both signs in open clauses. Every unassigned
    // variable before it is pure and is set on the trail with its only polarity, or set false if
    // it has none.
    int select_v_b(std::vector<int> &counters)
    {
        for (int v = 1; v <= n_; v++) {
            if (val(v) != 0)
                continue;
            bool pos = holds(counters, v), neg = holds(counters, -v);
            if (pos && neg)
                return v;
            int x = pos ? v : -v;
            val(x) = 1;
            val(-x) = 3;
            trail_[top_++] = x;
            trail_[top_] = 0;
            for (int c : occ(x))
                counters[c] = 0;
        }
        return 0;
    }

    int branching(std::vector<int> &counters)
    {
        // Scans lemmas from newest to oldest: an all-false lemma fails at once, and the first unit
        // lemma is propagated before the search recurses.
        for (size_t i = lemma_.size() - 1; i >= 1; i--) {
            const std::vector<int> &L = lemma_[i];
            size_t k = 1;
            while (k < L.size() && val(L[k]) == 3)
                k++;
            if (k == L.size())
                return 0;
            if (val(L[k]) == 1)
                continue;
            size_t j = k + 1;
            while (j < L.size() && val(L[j]) == 3)
                j++;
            if (j < L.size())
                continue;
            trail_[top_] = L[k];
            trail_[top_ + 1] = 0;
            return unitp(counters, top_, true) == 1 && branching(counters) == 1 ? 1 : 0;
        }
        int v = select_v_b(counters);
        if (v == 0)
            return 1;
        int d = ++depth_;
        decisions++;
        // The first branch works on a copy, so counters is still untouched for the second branch.
        std::vector<int> copy = counters;
        int pos = top_;
        trail_[pos] = v;
        trail_[pos + 1] = 0;
        dec_[d] = v;
        dec_[d + 1] = 0;
        if (unitp(copy, pos, true) == 1 && branching(copy) == 1)
            return 1;
        // The first branch failed: lemmas above level d, implication orders and values from pos on
        // are cleared before -v is tried.
        purge(d);
        for (int i = pos; trail_[i] != 0; i++)
            order(trail_[i]) = 0;
        for (int i = pos; trail_[i] != 0; i++)
            if (val(trail_[i]) != 0) {
                val(trail_[i]) = 0;
                val(-trail_[i]) = 0;
            }
        top_ = pos;
        flips++;
        trail_[pos] = -v;
        trail_[pos + 1] = 0;
        dec_[d] = -v;
        dec_[d + 1] = 0;
        if (unitp(counters, pos, true) == 1 && branching(counters) == 1)
            return 1;
        // Values set by the failed second branch are cleared by the caller's own undo from its
        // pos.
        depth_--;
        return 0;
    }
};

} // namespace satref

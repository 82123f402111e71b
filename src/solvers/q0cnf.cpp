// Clause sets: construction and release of `cnfmodel`, the DIMACS writer, the
// clause cleaning that the internal SAT solver runs first, and the writers of
// the solver's work files "logsat.tmp" and "logsat.cex".
#include "solvers/q0cnf.h"

#include "base/util.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

/* ---------------------------------------------------------------------
   The record
   --------------------------------------------------------------------- */

static int *allocints(long long n)
{
    if (n <= 0)
        return nullptr;
    int *p = static_cast<int *>(std::malloc(static_cast<size_t>(n) * sizeof(int)));
    if (p == nullptr)
        fatal("cnfmodel memory");
    return p;
}

// The number of zeros of ints[0..n-1]; a literal outside -nvars..nvars or
// a last int other than 0 is the fatal "cnfmodel literal" error.
static long long checkedclauses(const int *ints, long long n, long long nvars)
{
    long long zeros = 0;
    for (long long i = 0; i < n; i++) {
        int x = ints[i];
        if (x == 0)
            zeros++;
        else if (x < -nvars || x > nvars)
            fatal("cnfmodel literal");
    }
    if (n > 0 && ints[n - 1] != 0)
        fatal("cnfmodel literal");
    return zeros;
}

cnfmodel *cnfmodelnew(long long nvars, const std::vector<int> &ints)
{
    if (nvars < 0 || nvars > INT_MAX || ints.size() > static_cast<size_t>(INT_MAX))
        fatal("cnfmodel range");
    long long n = static_cast<long long>(ints.size());
    long long zeros = checkedclauses(ints.data(), n, nvars);
    cnfmodel *m = new cnfmodel{static_cast<int>(nvars), static_cast<int>(zeros), static_cast<int>(n), allocints(n)};
    if (n > 0)
        std::memcpy(m->lits, ints.data(), ints.size() * sizeof(int));
    return m;
}

void cnfmodelcheck(const cnfmodel *m)
{
    if (m->nvars < 0 || m->nints < 0 || (m->nints > 0 && m->lits == nullptr) ||
        checkedclauses(m->lits, m->nints, m->nvars) != m->nclauses)
        fatal("cnfmodel literal");
}

void cnfmodelappend(cnfmodel *to, const cnfmodel *from)
{
    long long nints = static_cast<long long>(to->nints) + from->nints;
    long long nclauses = static_cast<long long>(to->nclauses) + from->nclauses;
    if (nints > INT_MAX || nclauses > INT_MAX)
        fatal("cnfmodel range");
    if (from->nints > 0) {
        int *p = static_cast<int *>(std::realloc(to->lits, static_cast<size_t>(nints) * sizeof(int)));
        if (p == nullptr)
            fatal("cnfmodel memory");
        std::memcpy(p + to->nints, from->lits, static_cast<size_t>(from->nints) * sizeof(int));
        to->lits = p;
    }
    to->nints = static_cast<int>(nints);
    to->nclauses = static_cast<int>(nclauses);
    to->nvars = std::max(to->nvars, from->nvars);
}

void cnfmodelfree(cnfmodel *model)
{
    if (model == nullptr)
        return;
    std::free(model->lits);
    delete model;
}

/* ---------------------------------------------------------------------
   DIMACS text
   --------------------------------------------------------------------- */

// Decimal digits of x at the end of buf (at most 11 characters); returns the
// first one.
static char *decimal(int x, char *end)
{
    unsigned u = x < 0 ? 0u - static_cast<unsigned>(x) : static_cast<unsigned>(x);
    do {
        *--end = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (x < 0)
        *--end = '-';
    return end;
}

void cnfmodelwrite(const cnfmodel *model, FILE *stream)
{
    std::fprintf(stream, "p cnf %i %i\n", model->nvars, model->nclauses);
    // The ints go out through a local buffer: the text is " %i " per literal
    // and " %i\n" per terminator, as fprintf would write them.
    char buf[1 << 16];
    size_t used = 0;
    for (int i = 0; i < model->nints; i++) {
        if (used > sizeof buf - 16) {
            std::fwrite(buf, 1, used, stream);
            used = 0;
        }
        int x = model->lits[i];
        char num[12];
        char *s = decimal(x, num + sizeof num);
        size_t len = static_cast<size_t>(num + sizeof num - s);
        buf[used++] = ' ';
        std::memcpy(buf + used, s, len);
        used += len;
        buf[used++] = x != 0 ? ' ' : '\n';
    }
    std::fwrite(buf, 1, used, stream);
}

/* ---------------------------------------------------------------------
   Cleaning
   --------------------------------------------------------------------- */

int intlen(const int *list)
{
    int n = 0;
    while (list[n] != 0)
        n++;
    return n;
}

// Short clauses take the pair scan as it stands; from this length on the
// same result is computed through a count of the literals.
static constexpr int SHORTCLAUSE = 16;

static int remove_red_long(int *a, int n)
{
    // A literal together with its negation: a tautology, whatever the
    // duplicates removed before the complementary pair is met.
    std::vector<int> sorted(a, a + n);
    std::sort(sorted.begin(), sorted.end(), [](int x, int y) {
        int ax = std::abs(x), ay = std::abs(y);
        return ax != ay ? ax < ay : x < y;
    });
    bool dup = false;
    for (int i = 1; i < n; i++) {
        if (sorted[i] == -sorted[i - 1])
            return n;
        if (sorted[i] == sorted[i - 1])
            dup = true;
    }
    if (!dup)
        return 0;
    // Duplicates only.  The first pair of the scan is at the first position
    // whose literal occurs again further on; its overwrite by the last
    // literal leaves every earlier position without a later equal, so the
    // scan goes on at the same position.  cnt counts each literal over the
    // positions from i on.
    std::unordered_map<int, int> cnt;
    cnt.reserve(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; i++)
        cnt[a[i]]++;
    int len = n;
    for (int i = 0; i < len; i++) {
        while (cnt[a[i]] > 1) {
            cnt[a[i]]--;
            a[i] = a[len - 1];
            a[len - 1] = 0;
            len--;
        }
        cnt[a[i]]--;
    }
    return n - len;
}

int remove_red(int *a, int n)
{
    if (n > SHORTCLAUSE)
        return remove_red_long(a, n);
    int removed = 0;
restart:
    if (n < 1)
        return removed;
    for (int i = 0; i < n - 1; i++)
        for (int j = i + 1; j < n; j++) {
            if (a[j] == a[i]) {
                a[i] = a[n - 1];
                a[n - 1] = 0;
                n--;
                removed++;
                goto restart;
            }
            if (a[j] == -a[i])
                return removed + n;
        }
    return removed;
}

int remove_red2(int *list)
{
    int n = intlen(list);
    return n > 0 && remove_red(list, n) < n ? 1 : 0;
}

void CNFmodelclean(cnfmodel *m)
{
    int *a = m->lits;
    int r = 0, w = 0, kept = 0;
    for (int c = 0; c < m->nclauses && r < m->nints; c++) {
        int start = w, b = 0;
        while (r < m->nints && a[r] != 0)
            a[w++] = a[r++], b++;
        r++; // the terminator
        int e = remove_red(a + start, b);
        w = start + b - e;
        // b = 0: an empty clause of the input; it is kept, because it makes
        // the whole set unsatisfiable.
        if (b - e > 0 || b == 0) {
            a[w++] = 0;
            kept++;
        }
    }
    m->nclauses = kept;
    m->nints = w;
    if (w == 0) {
        std::free(m->lits);
        m->lits = nullptr;
    } else if (int *p = static_cast<int *>(std::realloc(m->lits, static_cast<size_t>(w) * sizeof(int)))) {
        m->lits = p;
    }
}

/* ---------------------------------------------------------------------
   Work files
   --------------------------------------------------------------------- */

// The files are opened, written and closed per record.  A file that cannot
// be opened is left alone: the solver's answer does not depend on it.  A
// file made anew is removed first: truncating a file that has data makes
// some file systems write it out at once, which costs more than a search.

void satlogstart(int nvars)
{
    std::remove("logsat.tmp");
    if (FILE *f = std::fopen("logsat.tmp", "w")) {
        std::fprintf(f, "NN\n%i 0\n", nvars);
        std::fclose(f);
    }
}

void writelog(const char *name, const int *list)
{
    FILE *f = std::fopen("logsat.tmp", "a");
    if (f == nullptr)
        return;
    std::fprintf(f, "%s\n", name);
    for (int i = 0; list[i] != 0; i++) {
        std::fprintf(f, "%i ", list[i]);
        if ((i + 1) % 10 == 0)
            std::fputc('\n', f);
    }
    std::fputs("0\n", f);
    std::fclose(f);
}

void writesatcex(const unsigned char *val, int nvars)
{
    std::remove("logsat.cex");
    FILE *f = std::fopen("logsat.cex", "w");
    if (f == nullptr)
        return;
    std::fputs("SAT\n", f);
    for (int k = 1; k <= nvars; k++)
        std::fprintf(f, val[k] == 1 ? "%i " : "-%i ", k);
    std::fputs("0\n", f);
    std::fclose(f);
}

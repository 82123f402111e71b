// Text, name and file utilities shared by every unit, and the fatal-error exit.
#include "base/util.h"

#include <sys/times.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

// Exit status that fatal uses; it stays 0 until setfatalstatus changes it, so by default a fatal
// error exits with the same status as a normal run.
static int fatalstatus = 0;

void setfatalstatus(int status) { fatalstatus = status; }

void stoprun()
{
    std::fflush(stdout);
    std::exit(0);
}

void fatal(const char *tag)
{
    // Output already printed is flushed before the error line goes to unbuffered standard error,
    // so the two streams come out in order.
    std::fflush(stdout);
    std::fprintf(stderr, "%s error\n", tag);
    std::exit(fatalstatus);
}

// The end of a run whose exception no catch took.  When memory is
// exhausted, fatal is still safe: standard output has its buffer since the
// version line, standard error has none, and exit only flushes and
// releases.  (Rethrowing the exception to look at its type takes its
// memory from the runtime's emergency pool.)
static std::terminate_handler uncaught;

[[noreturn]] static void allocationfailed()
{
    // The pointer is empty when terminate runs with no active exception; then the earlier handler
    // or abort decides the end.
    if (std::exception_ptr e = std::current_exception()) {
        bool memory = false;
        try {
            // Rethrowing inside the handler is the portable way to learn the dynamic type of the
            // pending exception.
            std::rethrow_exception(e);
        } catch (const std::bad_alloc &) {
            memory = true;
        } catch (const std::length_error &) {
            // A length_error also counts as exhausted memory, as when a container is asked to grow
            // past its max_size.
            memory = true;
        } catch (...) {
        }
        if (memory) {
            std::fputs("memory exhausted\n", stderr);
            fatal("treecompose");
        }
    }
    // Hands over to the handler that was installed before setallocationfatal, or aborts when there
    // was none.
    if (uncaught)
        uncaught();
    std::abort();
}

void setallocationfatal()
{
    std::terminate_handler previous = std::set_terminate(allocationfailed);
    // Guarding a repeated call keeps uncaught from pointing at allocationfailed itself, which
    // would call itself forever.
    if (previous != allocationfailed)
        uncaught = previous;
}

void fatalname(const char *tag, const char *what, const std::string &text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", what, text.c_str());
    fatal(tag);
}

static bool islinec(char c) { return c == '\n' || c == '\r'; }

/* ---------------------------------------------------------------------
   Keywords
   --------------------------------------------------------------------- */

bool wordat(const std::string &t, size_t p, const char *word, bool digits)
{
    size_t n = std::strlen(word);
    // A hit preceded by a name character is the tail of a longer name: "w" inside "xw" is
    // rejected.
    if (p > t.size() || t.compare(p, n, word) != 0 || (p > 0 && isnamec(t[p - 1])))
        return false;
    size_t e = p + n;
    if (digits)
        while (e < t.size() && isdigitc(t[e]))
            e++;
    // With digits set, "clock8" matches word "clock" because the 8 is consumed, while "clocks"
    // fails because "s" is a name character.
    return e >= t.size() || !isnamec(t[e]);
}

size_t findword(const std::string &t, const char *word, size_t from, bool digits)
{
    // Each raw substring hit that is not a whole word is retried one position later, so an
    // embedded occurrence does not hide a later whole-word one.
    for (size_t p = t.find(word, from); p != std::string::npos; p = t.find(word, p + 1))
        if (wordat(t, p, word, digits))
            return p;
    return std::string::npos;
}

/* ---------------------------------------------------------------------
   Texts
   --------------------------------------------------------------------- */

void stringcomments(std::string &t)
{
    // w is the write index and never passes i, so the text is compacted in place.
    size_t w = 0;
    for (size_t i = 0; i < t.size();) {
        if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            // The line break itself is not skipped here; it is copied on the next pass.
            while (i < t.size() && !islinec(t[i]))
                i++;
            continue;
        }
        t[w++] = t[i++];
    }
    t.resize(w);
}

void stringcompress(std::string &t, char c1, char c2)
{
    size_t w = 0;
    for (size_t i = 0; i < t.size(); i++) {
        char c = t[i];
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            // Stops just before the line break; the loop's i++ then lands on it and the break is
            // dropped by the next check.
            while (i + 1 < t.size() && !islinec(t[i + 1]))
                i++;
            continue;
        }
        if (c == '\t' || islinec(c) || c == c1 || c == c2)
            continue;
        // The test looks at the output already written, so dropped characters in between do not
        // matter: ".]\t!" becomes ".]@".
        if (c == '!' && w >= 2 && t[w - 2] == '.' && t[w - 1] == ']')
            c = '@';
        t[w++] = c;
    }
    t.resize(w);
}

void stringreplacechar(std::string &t, char a, char b)
{
    for (char &c : t) {
        // Everything after the first "#" is left as it is.
        if (c == '#')
            break;
        if (c == a)
            c = b;
    }
}

std::string &stringed(std::string &t, const char *s, const char *r)
{
    size_t ls = std::strlen(s);
    if (ls == 0)
        return t;
    size_t lr = std::strlen(r);
    std::string out;
    out.reserve(t.size());
    size_t i = 0;
    // The search resumes after each match, so in "aaa" the pattern "aa" is replaced only once.
    for (size_t p; (p = t.find(s, i, ls)) != std::string::npos; i = p + ls) {
        out.append(t, i, p - i);
        out.append(r, lr);
    }
    // With a nonempty s any match moves i past 0, so i == 0 means no match and t is returned
    // without being rebuilt.
    if (i == 0)
        return t;
    // Appends the text after the last match.
    out.append(t, i, std::string::npos);
    t.swap(out);
    return t;
}

/* ---------------------------------------------------------------------
   Labels
   --------------------------------------------------------------------- */

int stringreplacestringfixlength(tree *node, const tree *pattern, const tree *replacement)
{
    const char *p = pattern->label;
    size_t lp = std::strlen(p);
    if (std::strncmp(node->label, p, lp) != 0)
        return 0;
    // A pattern ending in "[" already ends at a delimiter, so the character after it is not
    // checked.
    bool bracket = lp > 0 && p[lp - 1] == '[';
    // Pattern "x" does not match label "x1", but does match "x[2]" and "x" itself, where the next
    // character is the terminating NUL.
    if (!bracket && isalnumc(node->label[lp]))
        return 0;
    std::string label = replacement->label;
    label += node->label + lp;
    if (label.size() > static_cast<size_t>(TREE_LABEL_MAX))
        fatal("label length");
    std::memcpy(node->label, label.c_str(), label.size() + 1);
    return 1;
}

int arrayindex(const tree *node)
{
    const char *b = std::strchr(node->label, '[');
    // Example: label "a[3]" gives 2.
    return b ? static_cast<int>(b - node->label) + 1 : 0;
}

int marrayindex(const tree *node)
{
    const char *b = std::strchr(node->label, '[');
    return b && std::strchr(b + 1, '[') ? static_cast<int>(b - node->label) + 1 : 0;
}

// The decimal number at s (which begins with a digit); `end` is set past it.
// A number beyond the int range is the fatal "range bound" error.
static int boundnumber(const char *s, const char **end)
{
    long long v = 0;
    for (; isdigitc(*s); s++) {
        // Checking after every digit keeps v below INT_MAX * 10 + 10, well inside long long.
        v = v * 10 + (*s - '0');
        if (v > INT_MAX)
            fatal("range bound");
    }
    *end = s;
    return static_cast<int>(v);
}

int chanindex(const tree *node)
{
    const char *b = std::strchr(node->label, '[');
    if (!b || !isdigitc(b[1]))
        return 0;
    const char *e;
    int v = boundnumber(b + 1, &e);
    // "c[12]" gives 12; "c[12x]" and "c[x]" give 0.
    return *e == ']' ? v : 0;
}

int ran(const tree *node, int which)
{
    const char *s = node->label;
    const char *e;
    if (s[0] == 'i' && isdigitc(s[1])) {
        int k = boundnumber(s + 1, &e);
        // k is capped at 31 so that 2^k - 1 is at most INT_MAX.
        if (k > 31)
            fatal("range bound");
        if (which == 0 || k == 0)
            return 0;
        // "i4" gives the upper bound 15; "i0" gives 0.
        return static_cast<int>((1LL << k) - 1);
    }
    if (which == 0) {
        // The lower bound is the first number, unless a "]" comes before it: "[3..7]" gives 3,
        // "]5" gives 0.
        for (; *s && !isdigitc(*s); s++)
            if (*s == ']')
                return 0;
        return *s ? boundnumber(s, &e) : 0;
    }
    while (*s && !isdigitc(*s))
        s++;
    if (!*s)
        return 0;
    // The upper bound skips the first number and reads the next one: "[3..7]" gives 7, "3]" gives
    // 0 because the "]" comes first, "5" alone gives 0.
    boundnumber(s, &s);
    for (; *s && !isdigitc(*s); s++)
        if (*s == ']')
            return 0;
    return *s ? boundnumber(s, &e) : 0;
}

/* ---------------------------------------------------------------------
   Files
   --------------------------------------------------------------------- */

std::string gfilename(const std::string &path)
{
    size_t slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // Requiring dot > name skips a dot in a directory and a leading dot: ".rc" is kept whole.
    if (dot != std::string::npos && dot > name)
        return path.substr(0, dot);
    return path;
}

bool filetext(const std::string &path, std::string &text, bool keepend)
{
    text.clear();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool ok = !std::ferror(f);  // a directory opens but does not read
    std::fclose(f);
    if (!ok) {
        text.clear();
        return false;
    }
    // Only one line feed is dropped: "a\n\n" gives "a\n".
    if (!keepend && !text.empty() && text.back() == '\n')
        text.pop_back();
    return true;
}

static void notfound(const char *path)
{
    std::printf("ERROR:      %s not found\n", path ? path : "(null)");
}

std::string file2string(const char *path)
{
    std::string text;
    // The null check comes first because filetext needs a std::string, which cannot be built from
    // a null pointer.
    if (!path || !filetext(path, text)) {
        notfound(path);
        fatal("file2string");
    }
    return text;
}

bool filelines(const char *path, std::vector<std::string> &lines)
{
    lines.clear();
    std::string text;
    if (!path || !filetext(path, text, true)) {
        notfound(path);
        return false;
    }
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, std::min(end, text.find('\0', start)) - start));
    return true;
}

int fileok(const char *path)
{
    std::FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        notfound(path);
        return 0;
    }
    std::fclose(f);
    return 1;
}

double utiltime(int flag)
{
    // start is zero until the first flag-0 call, so before that call the time counts from the
    // start of the process.
    static clock_t start;
    struct tms t;
    times(&t);
    if (flag == 0) {
        start = t.tms_utime;
        return 0;
    }
    // The tick rate is read once; 100 is used when sysconf reports no rate.
    static const long ticks = sysconf(_SC_CLK_TCK);
    return static_cast<double>(t.tms_utime - start) / static_cast<double>(ticks > 0 ? ticks : 100);
}

int paramint(const char *s)
{
    // The range from tab to carriage return also covers vertical tab and form feed.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    long long v = 0;  // magnitude, saturated just past the int range
    for (; isdigitc(*s); s++) {
        v = v * 10 + (*s - '0');
        // Saturating keeps v * 10 from overflowing while staying above INT_MAX, so
        // "99999999999999999999" gives INT_MAX and "-3000000000" gives INT_MIN.
        if (v > LLONG_MAX / 100)
            v = LLONG_MAX / 100;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

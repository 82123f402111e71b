// The translator's entry: reads a KRC program with its optional assertion
// file ("-sp") and function-specification file ("-fsp"), inserts the
// assertions into a copy of the program, and writes the model <base>.krm,
// the listing <base>.krc and the log "c2k.log".  Run control calls c2k for
// "-c" and then checks the model it wrote.
#include "translator/c2k.h"

#include "base/util.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// The lines of a text: each without its line feed, and whether it had one.
struct line {
    std::string text;
    bool end;
};

// A line past the limit stops the translation; a line of the program (path
// given) is named by its number.
std::vector<line> lines(const std::string &text, const char *what, const std::string &path = "")
{
    std::vector<line> out;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find('\n', p);
        bool end = e != std::string::npos;
        if (!end)
            e = text.size();
        out.push_back({text.substr(p, e - p), end});
        if (out.back().text.size() > C2KLINE && !path.empty())
            c2kerror(path + ":" + std::to_string(out.size()) + ": a line longer than " + std::to_string(C2KLINE) +
                     " characters (" + out.back().text.substr(0, 40) + "...) is not translated");
        if (out.back().text.size() > C2KLINE)
            c2klimit(what, C2KLINE, out.back().text);
        p = e + 1;
    }
    return out;
}

// The whole file, or "ERROR:      %s not found" and false.
bool readinput(const char *path, std::string &text)
{
    if (filetext(path, text, true))
        return true;
    std::printf("ERROR:      %s not found\n", path);
    return false;
}

bool writeoutput(const std::string &path, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::printf("ERROR:      %s cannot be written\n", path.c_str());
    return ok;
}

bool samefile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool endswith(const std::string &s, const char *tail)
{
    std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

} // namespace

std::vector<spentry> spget(const std::string &text)
{
    std::vector<spentry> entries;
    for (const line &l : lines(text, "line of the assertion file")) {
        const std::string &s = l.text;
        size_t d = s.find_first_of("0123456789");
        long long number = 0;
        for (size_t i = d; i != std::string::npos && i < s.size() && isdigitc(s[i]); i++)
            number = std::min<long long>(number * 10 + (s[i] - '0'), INT_MAX);
        size_t colon = s.find(':', d == std::string::npos ? 0 : d);
        if (colon == std::string::npos)
            continue;
        std::string kept, f;
        for (size_t i = colon + 1; i < s.size(); i++)
            if (s[i] != '\t' && s[i] != '\n' && s[i] != ' ' && s[i] != ';')
                kept += s[i];
        for (size_t i = 0; i < kept.size(); i++) {
            char c = kept[i];
            f += c;
            if ((c == '&' || c == '|' || c == '=') && i + 1 < kept.size() && kept[i + 1] == c)
                i++;
        }
        if (entries.size() == C2KSPECS)
            c2kerror("more than " + std::to_string(C2KSPECS) + " assertion entries");
        entries.push_back({static_cast<int>(number), f});
    }
    return entries;
}

std::string spput(const std::string &program, const std::vector<spentry> &entries, const std::string &path)
{
    std::string copy;
    int i = 0;
    for (const line &l : lines(program, "program line", path)) {
        i++;
        for (const spentry &e : entries)
            if (e.line == i)
                copy += "tamel_assertion(\"" + e.formula + "\");\n";
        copy += l.text;
        if (l.end)
            copy += '\n';
    }
    return copy;
}

std::vector<c2kmark> spmarks(const std::string &program, const std::vector<spentry> &entries)
{
    std::vector<size_t> starts;
    for (size_t p = 0; p < program.size();) {
        starts.push_back(p);
        size_t e = program.find('\n', p);
        p = e == std::string::npos ? program.size() : e + 1;
    }
    std::vector<c2kmark> marks;
    for (size_t i = 0; i < entries.size(); i++) {
        int line = entries[i].line;
        if (line >= 1 && static_cast<size_t>(line) <= starts.size())
            marks.push_back({starts[line - 1], static_cast<int>(i)});
    }
    std::stable_sort(marks.begin(), marks.end(), [](const c2kmark &a, const c2kmark &b) { return a.offset < b.offset; });
    return marks;
}

c2kresult c2k(const char *program, const char *sp, const char *fsp, const std::vector<std::string> &macros,
              c2kchecks *checks)
{
    std::string text, sptext, fsptext;
    if (!readinput(program, text) || (sp && !readinput(sp, sptext)) || (fsp && !readinput(fsp, fsptext)))
        return C2KFAILED;

    std::string path = program;
    if (endswith(path, ".krc")) {
        std::printf("ERROR:      %s: the listing of a KRC program is written to its name with .krc, "
                    "so programs are written as .c files\n",
                    program);
        return C2KFAILED;
    }
    std::string base = gfilename(path);
    std::string krm = base + ".krm", krc = base + ".krc";
    std::vector<std::string> inputs = {path};
    if (sp)
        inputs.push_back(sp);
    if (fsp)
        inputs.push_back(fsp);
    for (const std::string &p : inputs)
        if (p.size() > C2KPATH)
            c2klimit("path", C2KPATH, p);
    if (krm.size() > C2KPATH)
        c2klimit("path", C2KPATH, krm);
    for (const std::string &out : {krm, krc, std::string("c2k.log")})
        for (const std::string &in : inputs)
            if (samefile(in, out)) {
                std::printf("ERROR:      %s would be overwritten by the translation (%s)\n", in.c_str(), out.c_str());
                return C2KFAILED;
            }

    if (!writeoutput("c2k.log", ""))
        return C2KFAILED;
    // The entries of the assertion file: the copy of the program with a
    // call before each line that an entry names is written where the
    // listing goes; the program itself is parsed with each entry attached
    // where its line stands, so that an entry before a statement that is
    // the whole body of a loop or branch stays inside it.
    c2kout out;
    out.program = program;
    std::vector<c2kmark> marks;
    if (sp) {
        std::vector<spentry> entries = spget(sptext);
        if (!writeoutput(krc, spput(text, entries, program)))
            return C2KFAILED;
        for (const spentry &e : entries)
            out.assertions.push_back({e.formula, e.line, ""});
        marks = spmarks(text, entries);
        std::vector<bool> marked(entries.size(), false);
        for (const c2kmark &m : marks)
            marked[m.id] = true;
        for (size_t i = 0; i < entries.size(); i++)
            if (!marked[i])
                out.assertions[i].unchecked = "the program has no line " + std::to_string(entries[i].line);
    }
    // The parser reads the texts as the file utilities give them, without a
    // final line feed.
    for (std::string *t : {&text, &fsptext})
        if (!t->empty() && t->back() == '\n')
            t->pop_back();
    std::vector<fun *> entries = fsp ? file2fsp(fsptext) : std::vector<fun *>{};
    file2fun(text, marks, program);
    c2knames(gff, program, macros);

    c2fun(gff, entries, out, macros);
    if (!writeoutput(krm, out.krm) || !writeoutput(krc, out.krc) || !writeoutput("c2k.log", out.log))
        return C2KFAILED;
    if (checks) {
        checks->specs = out.specs;
        checks->below = out.below;
        checks->clear = out.clear;
    }
    bool all = true;
    for (const c2kassertion &a : out.assertions)
        if (!a.unchecked.empty()) {
            std::printf("INFO:       assertion %s:%i not checked: %s\n", program, a.line, a.unchecked.c_str());
            all = false;
        }
    return all ? C2KDONE : C2KUNCHECKED;
}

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

std::vector<line> lines(const std::string &text, const char *what)
{
    std::vector<line> out;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find('\n', p);
        bool end = e != std::string::npos;
        if (!end)
            e = text.size();
        out.push_back({text.substr(p, e - p), end});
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

std::string spput(const std::string &program, const std::vector<spentry> &entries)
{
    std::string copy;
    int i = 0;
    for (const line &l : lines(program, "program line")) {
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

bool c2k(const char *program, const char *sp, const char *fsp)
{
    std::string text, sptext, fsptext;
    if (!readinput(program, text) || (sp && !readinput(sp, sptext)) || (fsp && !readinput(fsp, fsptext)))
        return false;

    std::string path = program;
    if (endswith(path, ".krc")) {
        std::printf("ERROR:      %s: the listing of a KRC program is written to its name with .krc, "
                    "so programs are written as .c files\n",
                    program);
        return false;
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
                return false;
            }

    if (!writeoutput("c2k.log", ""))
        return false;
    if (sp) {
        text = spput(text, spget(sptext));
        if (!writeoutput(krc, text))
            return false;
    }
    std::vector<fun *> entries = fsp ? file2fsp(fsptext) : std::vector<fun *>{};
    // The parser reads the text as the file utilities give it, without a
    // final line feed.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    file2fun(text);

    c2kout out;
    c2fun(gff, entries, out);
    return writeoutput(krm, out.krm) && writeoutput(krc, out.krc) && writeoutput("c2k.log", out.log);
}

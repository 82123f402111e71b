// Generated names (see label.h): the label is formatted in full first and
// checked against the limit before it is written into the node.
#include "formula/label.h"

#include "base/util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>


static std::string vformat(const char *format, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (n < 0)
        fatal("label length");
    std::string s(static_cast<size_t>(n), '\0');
    std::vsnprintf(s.data(), static_cast<size_t>(n) + 1, format, ap);
    return s;
}

// The one place where a generated name enters a label.
static void setchecked(tree *node, const std::string &s)
{
    if (s.size() > static_cast<size_t>(TREE_LABEL_MAX))
        fatal("label length");
    std::memcpy(node->label, s.c_str(), s.size() + 1);
}

void PROGsetlabel(tree *node, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = vformat(format, ap);
    va_end(ap);
    setchecked(node, s);
}

tree *PROGleaf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = vformat(format, ap);
    va_end(ap);
    tree *t = treecompose("", nullptr, nullptr);
    setchecked(t, s);
    return t;
}

// Generated names: the checked setter every name made by loading and the
// rewriting passes goes through ("%s.%s", "%s_x_%i", "0..%i", ...), so no
// generated label is ever cut at the 63-character limit.
#pragma once

#include "base/tree.h"

// Sets a node's label to a generated name, formatted as by printf.  Every
// name that loading and the rewriting passes make ("%s.%s", "%s_x_%i",
// "0..%i", ...) goes through here: past 63 characters the run ends with the
// fatal "label length" error, never with a cut name.
void PROGsetlabel(tree *node, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A new leaf labelled with a generated name (checked as by PROGsetlabel).
tree *PROGleaf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Text, name and file utilities shared by every unit, and the one place where
// a fatal error of the run is reported.
#pragma once

// Prints "<tag> error" on standard error and ends the run with status 0.
// Standard output and every open log stream are flushed first (exit does it).
[[noreturn]] void fatal(const char *tag);

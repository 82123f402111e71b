// Run control: the stages of one run, from the options to the verdict.
#pragma once

// The whole run; returns the exit status (1 holds, -1 fails, 0 undecided).
int tamelmain(int argc, char **argv);

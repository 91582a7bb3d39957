// Many pictures in one run: worked on in parallel, reported in the order of
// the command line, with a progress line and a summary.
#pragma once

#include "cli/options.h"

// Runs --output-dir or a --check of several files; returns the exit status.
int RunBatch(const Options& options);

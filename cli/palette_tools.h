// The converter's tools around the game palette: checking unit pictures and
// exporting the palette.
#pragma once

#include "cli/options.h"

// --check-unit: a line for each finding of each input ("FILE: ok" when there
// is none); exit 3 when a file has a finding, 1 when one cannot be read.
int RunCheckUnit(const Options& options);
// --export-palette FILE.
int RunExportPalette(const Options& options);

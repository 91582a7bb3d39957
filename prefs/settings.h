// The settings the Preferences dialog edits; they start from these defaults
// at every run.
#pragma once

#include "ops/reduce_settings.h"

constexpr int kDefaultJpegQuality = 85;

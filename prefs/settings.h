// The settings the Preferences dialog edits; the first run starts from these
// defaults, later runs from the values remembered.
#pragma once

#include "ops/reduce_settings.h"

constexpr int kDefaultJpegQuality = 85;
constexpr int kMinJpegQuality = 0;
constexpr int kMaxJpegQuality = 100;

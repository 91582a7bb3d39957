// The three settings; they start from these defaults at every run.
#pragma once

constexpr int kDefaultJpegQuality = 85;
constexpr int kDefaultColorMatching = 1;  // CIE L*u*v*
constexpr int kDefaultDitherMethod = 3;   // Stucki

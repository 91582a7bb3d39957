// How the reduction matches colours to the palette and how it diffuses the
// error: the two settings with their defaults, and the one table of each
// that gives every mode its name (for the converter's options, the settings
// file and the help book), its label and its help text (for Preferences and
// Compare reductions).
#pragma once

#include <cstddef>

#include <wx/string.h>

enum ColorMatching
{
    kMatchRgb = 0,
    kMatchLuv = 1,
    kMatchLab = 2
};
enum DitherMethod
{
    kDitherNone = 0,
    kDitherFloydSteinberg = 1,
    kDitherStucki = 3,
    kDitherFine = 4,
    kDitherOrdered = 5,
    // A search that lowers the perceived error, from the fine diffusion's result.
    kDitherOptimized = 6
};

constexpr ColorMatching kDefaultColorMatching = kMatchLuv;
constexpr DitherMethod kDefaultDitherMethod = kDitherStucki;
// How much of a pixel's error the diffusion passes on, in percent.
constexpr int kDefaultDitherAmount = 100;

// Everything the artist chooses about a reduction.
struct ReduceSettings
{
    ColorMatching matching = kDefaultColorMatching;
    DitherMethod dither = kDefaultDitherMethod;
    // kMinDitherAmount to kMaxDitherAmount percent: each component of a
    // pixel's error is scaled to error * amount / 100 (truncated toward
    // zero) before it is shared out.
    int ditherAmount = kDefaultDitherAmount;
    // A pixel whose colour is exactly a free palette entry keeps it and
    // passes no error on; error that reaches it is dropped.
    bool keepExact = false;

    static constexpr int kMinDitherAmount = 0;
    static constexpr int kMaxDitherAmount = 100;
    // Whether an amount given or remembered is one the diffusion takes.
    static constexpr bool IsDitherAmount(long percent)
    {
        return percent >= kMinDitherAmount && percent <= kMaxDitherAmount;
    }
    // The amount the reduction uses: ditherAmount brought into the range.
    constexpr int DitherAmountInRange() const
    {
        return ditherAmount < kMinDitherAmount   ? kMinDitherAmount
               : ditherAmount > kMaxDitherAmount ? kMaxDitherAmount
                                                 : ditherAmount;
    }
};
static_assert(ReduceSettings::IsDitherAmount(kDefaultDitherAmount), "the default amount is in the range");

// One mode of a setting: its value, the name the converter and the settings
// file know it by, the label the window shows (untranslated) and the help
// text of that label.
template <typename T>
struct SettingMode
{
    T value;
    const char* name;
    const char* label;
    const char* help;
};
// Every mode in the order they are offered: Preferences shows them in this
// order, Compare reductions compares each matching with each diffusion. A
// new mode is one row here (and the work in ops/reduce.cpp).
extern const SettingMode<ColorMatching> kMatchingModes[];
extern const size_t kMatchingModeCount;
extern const SettingMode<DitherMethod> kDitherModes[];
extern const size_t kDitherModeCount;

// "rgb", "luv", "lab"; "none", "floyd-steinberg", "stucki", "fine", "ordered", "optimized".
const char* SettingName(ColorMatching matching);
const char* SettingName(DitherMethod dither);
// "RGB", "CIELUV", ...; "None", "Floyd-Steinberg", ...
const char* SettingLabel(ColorMatching matching);
const char* SettingLabel(DitherMethod dither);
// The value of a name; false, leaving value alone, for any other text.
bool ParseSetting(const wxString& name, ColorMatching& value);
bool ParseSetting(const wxString& name, DitherMethod& value);
// Every name in order, for messages: "rgb, luv or lab", "none, ... or ordered".
wxString SettingNames(ColorMatching);
wxString SettingNames(DitherMethod);

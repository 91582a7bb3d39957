// How the reduction matches colours to the palette and how it diffuses the
// error: the two settings with their defaults and the names the converter's
// options, the settings file and the help book know them by.
#pragma once

#include <wx/string.h>

enum ColorMatching
{
    kMatchRgb = 0,
    kMatchLuv = 1
};
enum DitherMethod
{
    kDitherNone = 0,
    kDitherFloydSteinberg = 1,
    kDitherStucki = 3,
    // A search that lowers the perceived error, from a diffused start.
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

// "rgb", "luv"; "none", "floyd-steinberg", "stucki", "optimized".
const char* SettingName(ColorMatching matching);
const char* SettingName(DitherMethod dither);
// The label beside the name, as the window shows it (to be translated):
// "RGB", "CIELUV"; "no diffusion", "Floyd-Steinberg", "Stucki", "Optimized".
const char* SettingLabel(ColorMatching matching);
const char* SettingLabel(DitherMethod dither);
// The value of a name; false, leaving value alone, for any other text.
bool ParseSetting(const wxString& name, ColorMatching& value);
bool ParseSetting(const wxString& name, DitherMethod& value);
// Every name in order, for messages: "rgb or luv", "none, floyd-steinberg or stucki".
wxString SettingNames(ColorMatching);
wxString SettingNames(DitherMethod);

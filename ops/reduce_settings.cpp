#include "ops/reduce_settings.h"

const SettingMode<ColorMatching> kMatchingModes[] = {
    {kMatchRgb, "rgb", "RGB", "Use RGB color cube"},
    {kMatchLuv, "luv", "CIELUV", "Use CIE L*u*v* color space"},
    {kMatchLab, "lab", "CIELAB", "Use the nearest color in CIE L*a*b* color space"},
};
const size_t kMatchingModeCount = sizeof kMatchingModes / sizeof kMatchingModes[0];

const SettingMode<DitherMethod> kDitherModes[] = {
    {kDitherNone, "none", "None", "No error diffusion dithering will be used"},
    {kDitherFloydSteinberg, "floyd-steinberg", "Floyd-Steinberg",
     "Use Floyd-Steinberg error diffusion for color dithering"},
    {kDitherStucki, "stucki", "Stucki", "Use Stucki error diffusion for color dithering"},
    {kDitherFine, "fine", "Fine", "Pass the whole color error on in linear light, row by row in alternate directions"},
    {kDitherOrdered, "ordered", "Ordered", "Mix palette colors in a regular 8 x 8 pattern, in linear light"},
    {kDitherOptimized, "optimized", "Optimized",
     "Search for the colors that look nearest from a distance, starting from Fine (slower)"},
};
const size_t kDitherModeCount = sizeof kDitherModes / sizeof kDitherModes[0];

namespace {

// A setting's value, its machine name (options, the settings file, the
// help) and its label in the window.
template <typename T>
const SettingMode<T>* Find(const SettingMode<T>* table, size_t count, T value)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].value == value)
            return &table[i];
    return nullptr;
}

template <typename T>
bool ParseIn(const SettingMode<T>* table, size_t count, const wxString& name, T& value)
{
    for (size_t i = 0; i < count; ++i)
        if (name == table[i].name)
        {
            value = table[i].value;
            return true;
        }
    return false;
}

template <typename T>
wxString NamesIn(const SettingMode<T>* table, size_t count)
{
    wxString names;
    for (size_t i = 0; i < count; ++i)
        names += wxString(i == 0 ? "" : i + 1 == count ? " or " : ", ") + table[i].name;
    return names;
}

} // namespace

const char* SettingName(ColorMatching matching)
{
    const auto* mode = Find(kMatchingModes, kMatchingModeCount, matching);
    return mode ? mode->name : "";
}
const char* SettingName(DitherMethod dither)
{
    const auto* mode = Find(kDitherModes, kDitherModeCount, dither);
    return mode ? mode->name : "";
}
const char* SettingLabel(ColorMatching matching)
{
    const auto* mode = Find(kMatchingModes, kMatchingModeCount, matching);
    return mode ? mode->label : "";
}
const char* SettingLabel(DitherMethod dither)
{
    const auto* mode = Find(kDitherModes, kDitherModeCount, dither);
    return mode ? mode->label : "";
}
bool ParseSetting(const wxString& name, ColorMatching& value)
{
    return ParseIn(kMatchingModes, kMatchingModeCount, name, value);
}
bool ParseSetting(const wxString& name, DitherMethod& value)
{
    return ParseIn(kDitherModes, kDitherModeCount, name, value);
}
wxString SettingNames(ColorMatching)
{
    return NamesIn(kMatchingModes, kMatchingModeCount);
}
wxString SettingNames(DitherMethod)
{
    return NamesIn(kDitherModes, kDitherModeCount);
}

#include "ops/reduce_settings.h"

#include <iterator>

namespace {

// A setting's value, its machine name (options, the settings file, the
// help) and its label in the window.
template <typename T>
struct Named
{
    T value;
    const char* name;
    const char* label;
};

const Named<ColorMatching> kMatchings[] = {{kMatchRgb, "rgb", "RGB"}, {kMatchLuv, "luv", "CIELUV"}};
const Named<DitherMethod> kDithers[] = {{kDitherNone, "none", "no diffusion"},
                                        {kDitherFloydSteinberg, "floyd-steinberg", "Floyd-Steinberg"},
                                        {kDitherStucki, "stucki", "Stucki"},
                                        {kDitherOptimized, "optimized", "Optimized"}};

template <typename T, size_t N>
const char* NameIn(const Named<T> (&table)[N], T value)
{
    for (const Named<T>& entry : table)
        if (entry.value == value)
            return entry.name;
    return "";
}

template <typename T, size_t N>
const char* LabelIn(const Named<T> (&table)[N], T value)
{
    for (const Named<T>& entry : table)
        if (entry.value == value)
            return entry.label;
    return "";
}

template <typename T, size_t N>
bool ParseIn(const Named<T> (&table)[N], const wxString& name, T& value)
{
    for (const Named<T>& entry : table)
        if (name == entry.name)
        {
            value = entry.value;
            return true;
        }
    return false;
}

template <typename T, size_t N>
wxString NamesIn(const Named<T> (&table)[N])
{
    wxString names;
    for (size_t i = 0; i < N; ++i)
        names += wxString(i == 0 ? "" : i + 1 == N ? " or " : ", ") + table[i].name;
    return names;
}

} // namespace

const char* SettingLabel(ColorMatching matching)
{
    return LabelIn(kMatchings, matching);
}
const char* SettingLabel(DitherMethod dither)
{
    return LabelIn(kDithers, dither);
}
const char* SettingName(ColorMatching matching)
{
    return NameIn(kMatchings, matching);
}
const char* SettingName(DitherMethod dither)
{
    return NameIn(kDithers, dither);
}
bool ParseSetting(const wxString& name, ColorMatching& value)
{
    return ParseIn(kMatchings, name, value);
}
bool ParseSetting(const wxString& name, DitherMethod& value)
{
    return ParseIn(kDithers, name, value);
}
wxString SettingNames(ColorMatching)
{
    return NamesIn(kMatchings);
}
wxString SettingNames(DitherMethod)
{
    return NamesIn(kDithers);
}

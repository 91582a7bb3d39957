/*
 * Moves window settings to and from the config by walking one table, whose rows pair a key and a
 * group with a read and a write function. ReadSettings runs every row's reader; WriteSettings runs
 * the writers of one group and then flushes. The functions capture nothing, as plain function
 * pointers require, so the key and the settings are handed to them on each call. A further value
 * in the table needs no change to either loop.
 */
#include "app/remembered.h"

#include <iterator>

namespace {

using Group = RememberedGroup;
using Settings = WindowSettings;

} // namespace

// clang-format off
const RememberedValue kRememberedValues[] = {
    {"/Window/X", Group::Place,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.place.x = static_cast<int>(c.ReadLong(k, s.place.x)); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.place.x); }},
    {"/Window/Y", Group::Place,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.place.y = static_cast<int>(c.ReadLong(k, s.place.y)); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.place.y); }},
    {"/Window/Width", Group::Place,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.place.width = static_cast<int>(c.ReadLong(k, s.place.width)); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.place.width); }},
    {"/Window/Height", Group::Place,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.place.height = static_cast<int>(c.ReadLong(k, s.place.height)); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.place.height); }},
    {"/Window/Maximized", Group::Maximized,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.maximized = c.ReadBool(k, s.maximized); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.maximized); }},
    {"/Preferences/JpegQuality", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) {
         // The present value serves as the default, so a missing key changes nothing. The range is
         // tested on the long, before narrowing: where long has 64 bits, a stored 4294967386 would
         // otherwise turn into 90 in a 32-bit int and pass.
         const long quality = c.ReadLong(k, s.jpegQuality);
         if (quality >= kMinJpegQuality && quality <= kMaxJpegQuality)
             s.jpegQuality = static_cast<int>(quality);
     },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.jpegQuality); }},
    {"/Preferences/ColorMatching", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) { ParseSetting(c.Read(k, wxString()), s.reduce.matching); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, wxString(SettingName(s.reduce.matching))); }},
    {"/Preferences/DitherMethod", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) { ParseSetting(c.Read(k, wxString()), s.reduce.dither); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, wxString(SettingName(s.reduce.dither))); }},
    {"/Preferences/KeepExactColors", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.reduce.keepExact = c.ReadBool(k, s.reduce.keepExact); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.reduce.keepExact); }},
    {"/Preferences/DiffusionAmount", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) {
         // An amount that IsDitherAmount refuses is dropped, not moved to the nearest allowed one,
         // and the amount already in settings stays.
         const long amount = c.ReadLong(k, s.reduce.ditherAmount);
         if (ReduceSettings::IsDitherAmount(amount))
             s.reduce.ditherAmount = static_cast<int>(amount);
     },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.reduce.ditherAmount); }},
    {"/View/Palette", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.palettePanel = c.ReadBool(k, s.palettePanel); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.palettePanel); }},
    {"/View/Preview", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.preview = c.ReadBool(k, s.preview); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.preview); }},
    {"/View/PixelGrid", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.pixelGrid = c.ReadBool(k, s.pixelGrid); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.pixelGrid); }},
    {"/View/NotInPalette", Group::Choices,
     [](const wxConfigBase& c, const char* k, Settings& s) { s.notInPalette = c.ReadBool(k, s.notInPalette); },
     [](wxConfigBase& c, const char* k, const Settings& s) { c.Write(k, s.notInPalette); }},
};
// clang-format on
const size_t kRememberedValueCount = std::size(kRememberedValues);

// Fill settings with the defaults before the call, as the readers fall back on what they find
// there. Each row sets a field of its own, so the order of the rows does not matter.
void ReadSettings(const wxConfigBase& config, WindowSettings& settings)
{
    for (const RememberedValue& value : kRememberedValues)
        value.read(config, value.key, settings);
}

void WriteSettings(wxConfigBase& config, const WindowSettings& settings, RememberedGroup group)
{
    // Keys of the other groups stay in the config as they were. Group Place, for one, writes X, Y,
    // Width and Height but leaves Maximized alone, so a caller can store that flag without
    // replacing the remembered place.
    for (const RememberedValue& value : kRememberedValues)
        if (value.group == group)
            value.write(config, value.key, settings);
    // Once after the loop, so that the group's values go to the store together instead of one by
    // one.
    config.Flush();
}

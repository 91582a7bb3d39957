// What the window keeps between runs in the toolkit's config besides its
// files: its place, the preferences and the View toggles. One table holds
// each value's key and how it is read and written; a value the config holds
// that is out of range or unknown leaves the default. Needs no display.
#pragma once

#include <cstddef>

#include <wx/config.h>
#include <wx/gdicmn.h>

#include "ops/reduce_settings.h"
#include "picture_files/image_files.h"

struct WindowSettings
{
    // The window's place; a width or height below 100 is none remembered.
    wxRect place;
    bool maximized = false;
    // The preferences.
    int jpegQuality = kDefaultJpegQuality;
    ReduceSettings reduce;
    // The View toggles.
    bool pixelGrid = false;
    bool notInPalette = false;
    bool palettePanel = true; // the window starts it from whether there is a palette
    bool preview = false;
};

// The values are written at different times: the place when the window
// closes, the choices when one of them changes.
enum class RememberedGroup
{
    Place,     // the place of a window that is not maximised
    Maximized, // whether it is
    Choices    // the preferences and the View toggles
};

struct RememberedValue
{
    const char* key;
    RememberedGroup group;
    // Reads the value into settings, leaving what settings holds when the
    // config has none or one out of range.
    void (*read)(const wxConfigBase& config, const char* key, WindowSettings& settings);
    void (*write)(wxConfigBase& config, const char* key, const WindowSettings& settings);
};

extern const RememberedValue kRememberedValues[];
extern const size_t kRememberedValueCount;

// Every value of the table; settings holds the defaults on the way in.
void ReadSettings(const wxConfigBase& config, WindowSettings& settings);
// The values of one group, flushed to the config's store.
void WriteSettings(wxConfigBase& config, const WindowSettings& settings, RememberedGroup group);

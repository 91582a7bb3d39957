// pictorn-convert's command line: the options, the picture commands in the
// order given, and which of the three forms a run takes.
#pragma once

#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "ops/game_palette.h"
#include "ops/picture_commands.h"
#include "ops/reduce_settings.h"

struct Format
{
    const char* name; // also the extension written in batch mode
    wxBitmapType type;
};

// The type a file name's extension asks for; false for one that is not
// written.
bool TypeForExtension(const wxString& path, wxBitmapType& type);
// The format written for a type; null for one that is not written.
const Format* FormatForType(wxBitmapType type);

struct Operation
{
    PictureCommand command;
    wxRect area; // a command that needs a rectangle
};

struct Options
{
    long quality;
    ReduceSettings reduce;
    PaletteEntrySet reserved; // --reserve
    bool reserveGiven = false;
    bool check = false;
    bool stats = false;     // --stats: the figures of each --reduce
    bool checkUnit = false; // --check-unit: the inputs as unit pictures
    wxString exportPalette; // --export-palette FILE
    long frame = 0;         // --frame, counted from 1; 0: the picture's default
    std::vector<Operation> operations;
    bool folderGiven = false;
    wxString gameFolder;

    // Many pictures at once (--output-dir, or --check of several files),
    // or one INPUT to OUTPUT (no OUTPUT with --check).
    bool batch = false;
    std::vector<wxString> inputs;
    wxString output;
    wxString comparePrefix; // --compare INPUT PREFIX: the six reductions as PREFIX-MATCH-DITHER.png
    wxBitmapType outputType = wxBITMAP_TYPE_INVALID;
    wxString outputDir;
    const Format* format = nullptr; // --format; null for the input's own
    bool overwrite = false;         // --overwrite: an output may replace its input
    unsigned jobs = 1;

    Options();
    bool NeedsPalette() const;
};

// Reads the command line into options. Returns -1 when the run is to go on;
// otherwise the exit status (0 after --help), the reason said on standard
// error.
int ParseCommandLine(int argc, char** argv, Options& options);

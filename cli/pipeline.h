// One picture's way through pictorn-convert: loaded, changed by the picture
// commands in order, checked, and saved.
#pragma once

#include <functional>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "cli/options.h"
#include "ops/game_palette.h"

// Where one picture goes: no path when it is only checked. In batch mode
// without --format the type is wxBITMAP_TYPE_ANY: the input's own, known
// once it is read.
struct Target
{
    wxString path;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
};

// The outcome of one picture.
struct Result
{
    int status = 0;
    wxString reason;                // why it failed, or a note on a damaged input
    std::vector<wxString> messages; // what the reader and writer logged
    int invalid = -1;               // pixels off the palette, when checked
    int onReserved = 0;             // and pixels on reserved entries only
    bool done = false;
};

// Gives the game palette, or null when there is none (and says why); asked
// only when a step needs it.
using NeedPalette = std::function<const GamePalette*()>;

// Reads the game palette of --game-folder or of the game; says why not.
bool LoadPalette(const Options& options, GamePalette& palette);

// Loads INPUT, applies the commands, checks and saves it. Every step that
// runs out of memory ends as a failure that names the step: the picture is
// then not saved.
Result ConvertOne(const Options& options, const wxString& input, const Target& target, const NeedPalette& needPalette);

// "N pixels not in the game palette", and ", M on reserved entries" when
// there are such.
wxString InvalidSummary(const Result& result);

// What the readers and writers said about a picture; in a batch each line
// names its file.
void PrintLog(const Result& result, const wxString& file = wxString());

// The one-picture form of the command line.
int RunSingle(const Options& options);

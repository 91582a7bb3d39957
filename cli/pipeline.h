// One picture's way through pictorn-convert: loaded, changed by the picture
// commands in order, checked, and saved.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <sys/types.h>

#include <wx/image.h>
#include <wx/string.h>

#include "cli/options.h"
#include "picture_files/image_files.h"
#include "ops/game_palette.h"
#include "ops/reduction_figures.h"

// Where one picture goes: no path when it is only checked. In batch mode
// without --format the type is wxBITMAP_TYPE_ANY: the input's own, known
// once it is read.
struct Target
{
    wxString path;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    // In a batch the picture is only written here, under key, and the batch
    // puts every file in its place at the end.
    SaveBatch* batch = nullptr;
    size_t key = 0;
};

// The outcome of one picture.
struct Result
{
    int status = 0;
    wxString reason;                // why it failed, or a note on a damaged input
    std::vector<wxString> messages; // what the reader and writer logged
    int invalid = -1;               // pixels off the palette, when checked
    int onReserved = 0;             // and pixels on reserved entries only
    bool measured = false;          // --stats: the figures of the last reduction
    ReductionFigures figures;
    struct Compared
    {
        ReductionSetting setting;
        wxString path;
        ReductionFigures figures;
    };
    std::vector<Compared> compared; // --compare, in the order of kReductionSettings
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

// The file --compare writes a setting's result to: PREFIX-MATCH-DITHER.png.
wxString ComparePath(const wxString& prefix, const ReductionSetting& setting);

// What tells one file from another, whatever it is named: its device and
// inode, where there are such; on Windows, its full path spelt alike.
#ifdef __WINDOWS__
using FileKey = wxString;
#else
using FileKey = std::pair<dev_t, ino_t>;
#endif
// False when there is no such file.
bool KeyOf(const wxString& path, FileKey& key);

// The one-picture form of the command line.
int RunSingle(const Options& options);

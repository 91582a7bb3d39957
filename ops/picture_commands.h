// The picture commands, described once: what the window's menus, toolbar and
// help and the converter's options are built from, and the one function that
// applies a command to a picture with its border margins.
#pragma once

#include <cstddef>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "ops/adjust.h"
#include "ops/game_palette.h"
#include "ops/reduce.h"
#include "ops/reduce_settings.h"

enum class PictureCommand
{
    FlipHorizontal,
    FlipVertical,
    RotateClockwise,
    RotateCounterClockwise,
    Crop,
    Resize,
    Contrast,
    Reduce,
    Grayscale,
    HighlightInvalid,
};

// What a command does to the border that Resize added (the margins that
// the reduction leaves out).
enum class MarginRule
{
    Keep,   // the picture keeps its size and place
    Clear,  // what is cut out has no border
    Swap,   // a quarter turn swaps the sides
    Border, // a new border, when the command added one
};

struct PictureCommandInfo
{
    PictureCommand command;
    const char* key;         // the converter's option, without "--"
    const char* label;       // the menu item
    const char* accelerator; // the menu item's key, or null
    const char* help;        // the menu item's help text
    const char* tooltip;     // the toolbar button's tooltip
    const char* image;       // the image's name; "_disabled" is added for the dimmed one
    int toolGroup;           // the toolbar group it sits in, 0 for none
    const char* optionHelp;  // the converter's help text
    const char* task;        // "There is not enough memory to TASK."
    const char* step;        // "out of memory while STEP"
    bool needsPalette;
    bool needsArea; // takes a rectangle: the selection, or X,Y,W,H
    MarginRule margins;
};

// One row for each command, in menu order, which is that of PictureCommand:
// a command's row is kPictureCommands[static_cast<size_t>(command)].
constexpr size_t kPictureCommandCount = static_cast<size_t>(PictureCommand::HighlightInvalid) + 1;
extern const PictureCommandInfo kPictureCommands[kPictureCommandCount];

const PictureCommandInfo& CommandInfo(PictureCommand command);
// The command whose converter option this is; null for any other text.
const PictureCommandInfo* FindCommandByKey(const wxString& key);

// What a command works with besides the picture.
struct CommandContext
{
    const GamePalette* palette = nullptr; // null when there is no game palette
    ReduceSettings reduce;
    ReduceControl control; // follows and stops a long reduction
    // The rectangle of a command that needs one; Reduce, given one short of
    // the whole picture, reduces that part alone (without the border rule).
    wxRect area;
};

enum class CommandOutcome
{
    Changed,   // result holds the new picture and margins
    Unchanged, // nothing to do: the picture stays as it is, and no step is made
    NoPicture,
    NoPalette,
    NoFreeEntry, // Reduce: every entry of the palette is reserved
    NoArea,      // an empty rectangle, or none
    AreaOutside, // the rectangle does not lie inside the picture
    OutOfMemory,
    Cancelled, // the control's stop was set
};

struct CommandResult
{
    CommandOutcome outcome = CommandOutcome::Unchanged;
    wxImage picture;
    int marginX = 0;
    int marginY = 0;
    InvalidPixels invalid; // HighlightInvalid: the pixels it marked
};

// Applies the command to a picture whose border margins are marginX and
// marginY. The pixels of another image that shares the picture's are never
// changed; a caller that hands over its only reference (Take) lets a command
// work in place, which needs no second copy of a large picture.
CommandResult ApplyPictureCommand(PictureCommand command, wxImage picture, int marginX, int marginY,
                                  const CommandContext& context);

// The picture, leaving an invalid image behind.
wxImage Take(wxImage& picture);

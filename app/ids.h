// Window and command ids of the main window.
#pragma once

#include <wx/defs.h>

#include "app/tool_kind.h"
#include "ops/picture_commands.h"

// A picture command's menu item and toolbar button, and a tool's, have ids
// that follow from its place in its table: kPictureCommands (in the order of
// PictureCommand) and the tools of ToolKind.
constexpr int kFirstCommandMenuId = 10200;
// Command button ids start 100 above the command menu ids, so the command at place 5 has menu id
// 10205 and button id 10305.
constexpr int kFirstCommandToolId = 10300;
constexpr int kFirstToolMenuId = 10400;
// Starts 20 above kFirstToolMenuId, which leaves room for 20 tools before a menu id would run into
// the button ids.
constexpr int kFirstToolButtonId = 10420;
// Adds the enumerator's value to the base, so reordering PictureCommand moves these ids. Being
// constexpr, the result can also initialise the enumerators further down.
constexpr int CommandMenuId(PictureCommand command)
{
    return kFirstCommandMenuId + static_cast<int>(command);
}
constexpr int CommandToolId(PictureCommand command)
{
    return kFirstCommandToolId + static_cast<int>(command);
}
constexpr int ToolMenuId(ToolKind tool)
{
    return kFirstToolMenuId + static_cast<int>(tool);
}
// A tool's button id is its menu id plus 20, so the main window can turn one into the other by
// swapping the bases.
constexpr int ToolButtonId(ToolKind tool)
{
    return kFirstToolButtonId + static_cast<int>(tool);
}
// Each sum is one past the last id of its run, so <= still lets a full run end directly before the
// next one starts. Either run holds up to 100 commands.
static_assert(kFirstCommandMenuId + kPictureCommandCount <= kFirstCommandToolId &&
                  kFirstCommandToolId + kPictureCommandCount <= kFirstToolMenuId,
              "the command ids do not overlap");
static_assert(kFirstToolMenuId + kToolKindCount <= kFirstToolButtonId, "the tool ids do not overlap");

// Unscoped, so that the enumerators convert to the int ids the toolkit takes. The asserts above
// cover the computed runs alone: a new fixed number has to stay below 10200 and differ from the
// others here.
enum
{
    ID_MAIN_FRAME = 10000,
    ID_PICTURE_VIEW = 10002,
    ID_STATUSBAR = 10003,
    ID_MENU_HELP = 10004,
    ID_TOOLBAR = 10005,
    ID_TOOL_OPEN = 10007,
    // The main window's event table sends this button to Save As, while wxID_SAVE runs Save.
    ID_TOOL_SAVE = 10008,
    ID_TOOL_COPY = 10009,
    ID_TOOL_HELP = 10012,
    ID_TOOL_ZOOM_IN = 10013,
    ID_TOOL_ZOOM_OUT = 10014,
    ID_TOOL_UNDO = 10017,
    ID_TOOL_REDO = 10018,
    ID_MENU_PREFERENCES = 10019,
    ID_MENU_UNDO = 10020,
    ID_MENU_REDO = 10021,
    ID_MENU_ZOOM_IN = 10022,
    ID_MENU_ZOOM_OUT = 10023,
    ID_MENU_SELECT_ALL = 10050,

    // Commands beyond the original table, kept clear of its numbers.
    ID_MENU_GAME_FOLDER = 10100,
    ID_MENU_FIT_TO_WINDOW = 10105,
    ID_MENU_ACTUAL_SIZE = 10106,
    ID_MENU_PIXEL_GRID = 10107,
    ID_MENU_NOT_IN_PALETTE = 10108,
    ID_MENU_COMPARE_REDUCTIONS = 10109,
    ID_MENU_PALETTE_PANEL = 10110,
    ID_PALETTE_PANEL = 10111,
    ID_PALETTE_RESERVE = 10112,
    ID_PALETTE_RELEASE = 10113,
    ID_MENU_RESERVED_ENTRIES = 10114,
    ID_MENU_CHECK_UNIT = 10121,
    ID_MENU_EXPORT_PALETTE = 10122,
    ID_PALETTE_REPLACE = 10140,
    ID_MENU_PREVIEW = 10143,

    // The ids of the commands and tools the window and its tests name.
    ID_MENU_FLIP_HORIZONTAL = CommandMenuId(PictureCommand::FlipHorizontal),
    ID_TOOL_FLIP_HORIZONTAL = CommandToolId(PictureCommand::FlipHorizontal),
    ID_MENU_FLIP_VERTICAL = CommandMenuId(PictureCommand::FlipVertical),
    ID_TOOL_FLIP_VERTICAL = CommandToolId(PictureCommand::FlipVertical),
    ID_MENU_ROTATE_CLOCKWISE = CommandMenuId(PictureCommand::RotateClockwise),
    ID_TOOL_ROTATE_CLOCKWISE = CommandToolId(PictureCommand::RotateClockwise),
    ID_MENU_ROTATE_COUNTER_CLOCKWISE = CommandMenuId(PictureCommand::RotateCounterClockwise),
    ID_TOOL_ROTATE_COUNTER_CLOCKWISE = CommandToolId(PictureCommand::RotateCounterClockwise),
    ID_MENU_CROP = CommandMenuId(PictureCommand::Crop),
    ID_TOOL_CROP = CommandToolId(PictureCommand::Crop),
    ID_MENU_RESIZE = CommandMenuId(PictureCommand::Resize),
    ID_TOOL_RESIZE = CommandToolId(PictureCommand::Resize),
    ID_MENU_CONTRAST = CommandMenuId(PictureCommand::Contrast),
    ID_TOOL_CONTRAST = CommandToolId(PictureCommand::Contrast),
    ID_MENU_REDUCE_COLORS = CommandMenuId(PictureCommand::Reduce),
    ID_TOOL_REDUCE_COLORS = CommandToolId(PictureCommand::Reduce),
    ID_MENU_GRAYSCALE = CommandMenuId(PictureCommand::Grayscale),
    ID_TOOL_GRAYSCALE = CommandToolId(PictureCommand::Grayscale),
    ID_MENU_HIGHLIGHT_INVALID = CommandMenuId(PictureCommand::HighlightInvalid),
    ID_TOOL_HIGHLIGHT_INVALID = CommandToolId(PictureCommand::HighlightInvalid),
    ID_MENU_TOOL_SELECT = ToolMenuId(ToolKind::Select),
    // The main window takes ids from ID_MENU_TOOL_SELECT through ID_TOOL_PICKER as one range and
    // treats those from this id up as buttons, so the button ids must stay above the menu ids.
    ID_TOOL_SELECT = ToolButtonId(ToolKind::Select),
    ID_MENU_TOOL_PENCIL = ToolMenuId(ToolKind::Pencil),
    ID_TOOL_PENCIL = ToolButtonId(ToolKind::Pencil),
    ID_MENU_TOOL_PICKER = ToolMenuId(ToolKind::Picker),
    ID_TOOL_PICKER = ToolButtonId(ToolKind::Picker),
    ID_MENU_TOOL_FILL = ToolMenuId(ToolKind::Fill),
    ID_TOOL_FILL = ToolButtonId(ToolKind::Fill),
};

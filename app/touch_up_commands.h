// The touch-up commands that change pixels in place: Paste, replacing a
// palette entry, the fill tool's click and moving the selected pixels. The pixel work is in
// ops/touch_up; each change goes through the change path as one step.
#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/image.h>

#include "app/file_commands.h"
#include "app/palette_panel.h"
#include "app/picture_changes.h"
#include "app/picture_state.h"
#include "app/picture_view.h"
#include "app/status_texts.h"
#include "game/game.h"

class TouchUpCommands
{
public:
    TouchUpCommands(PictureState& state, PictureView& view, const Game& game, const PalettePanel& panel,
                    PictureChanges& changes, FileCommands& files);

    std::function<void(const StatusText&)> showStatus;

    void OnPaste(wxCommandEvent& event);
    void OnFill(wxCommandEvent& event);
    // A Ctrl+drag of the selection ended: its pixels go where it went, the
    // drawing colour left behind, as one step.
    void OnMovePixels(wxCommandEvent& event);
    // Paste after the clipboard is read: with a selection the picture goes
    // into it at its top-left corner as one step; else it opens as a new
    // picture, asking first when that would discard changes. Returns
    // whether the picture changed.
    bool PasteImage(const wxImage& pasted);
    // Every pixel of the entry's colour (inside the selection when there is
    // one) in the drawing colour, as one step. Returns whether the picture
    // changed.
    bool ReplaceEntry(int index);

private:
    PictureState& state;
    PictureView& view;
    const Game& game;
    const PalettePanel& panel;
    PictureChanges& changes;
    FileCommands& files;
};

// The game palette in the window: the game folder and its palette, the
// palette panel, the drawing colour and the picker, the reserved entries,
// and the choice of tool (the pencil paints palette entries only).
#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "app/palette_panel.h"
#include "app/picture_state.h"
#include "app/picture_view.h"
#include "app/remembered.h"
#include "app/status_texts.h"
#include "game/game.h"

class PaletteCommands
{
public:
    PaletteCommands(wxWindow& window, Game& game, const PictureState& state, PictureView& view, PalettePanel& panel,
                    wxToolBar& toolBar, const WindowSettings& settings);

    std::function<void(const StatusText&)> showStatus;
    // Another game folder is in use.
    std::function<void()> onGameFolder;

    void OnChooseGameFolder(wxCommandEvent& event);
    void OnReservedEntries(wxCommandEvent& event);
    void OnChooseTool(wxCommandEvent& event);
    void OnPick(wxCommandEvent& event);

    // The game folder chosen after the folder dialog: its palette is loaded
    // at once, and the choice is remembered when it holds one.
    bool UseGameFolder(const wxString& folder);
    // Says, once the window is up, that the game was not found.
    void ShowGameNotFound();
    // The panel, the drawing colour and the pencil follow the palette.
    void ShowPalette();
    // The entry the pencil paints with; -1 for none.
    void SetDrawingEntry(int index);
    // The drawing colour the user picked (a swatch, the picker), said in the
    // status bar, with a word when the entry is reserved.
    void ChooseDrawingEntry(int index);
    // The tool a press on the picture uses. The pencil needs the palette:
    // without one the tool stays and the status bar says why. Returns
    // whether the tool is now in use.
    bool ChooseTool(PictureView::Tool tool);
    // The reserved entries from a list such as "0, 240-255", remembered for
    // the game folder; on a fault returns false with error saying why.
    bool ReserveEntries(const wxString& list, wxString& error);
    void SetReserved(const PaletteEntrySet& reserved);

private:
    wxWindow& window;
    Game& game;
    const PictureState& state;
    PictureView& view;
    PalettePanel& panel;
    wxToolBar& toolBar;
    const WindowSettings& settings;
};

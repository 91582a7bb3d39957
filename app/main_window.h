// The main window: the picture with its history, the view and the status
// bar, the file commands, and the one change path of every picture command.
// Menus and toolbar are the command bar's, the game folder and palette the
// game's.
#pragma once

#include <memory>

#include <wx/aboutdlg.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include "app/command_bar.h"
#include "app/file_commands.h"
#include "app/file_kinds.h"
#include "app/palette_commands.h"
#include "app/picture_changes.h"
#include "app/touch_up_commands.h"
#include "game/game.h"
#include "app/ids.h"
#include "app/palette_panel.h"
#include "app/picture_state.h"
#include "app/picture_view.h"
#include "app/preview_panel.h"
#include "app/remembered.h"
#include "app/status_bar.h"
#include "app/status_texts.h"
#include "ops/picture_commands.h"
#include "ops/reduce_settings.h"
#include "ops/reduction_figures.h"

class Pictorn : public wxFrame
{
    wxDECLARE_DYNAMIC_CLASS(Pictorn);
    wxDECLARE_EVENT_TABLE();

public:
    Pictorn();
    Pictorn(wxWindow* parent, wxWindowID id = ID_MAIN_FRAME, const wxString& caption = _("Pictorn"),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(480, 400),
               long style = wxDEFAULT_FRAME_STYLE);
    ~Pictorn() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_MAIN_FRAME, const wxString& caption = _("Pictorn"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(480, 400),
                long style = wxDEFAULT_FRAME_STYLE);

    void CreateControls();
    // The About box's fields; it also names the game folder in use.
    static wxAboutDialogInfo GetAboutInfo(const wxString& gameFolder);

    // Command handlers.
    void OnExitCommand(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    // Zoom in and out, Fit to window and Actual size.
    void OnZoom(wxCommandEvent& event);
    // The View toggles: pixel grid, pixels not in palette, palette, preview.
    void OnViewToggle(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnSelectionChanged(wxCommandEvent& event);
    void OnPointerMoved(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnViewWheel(wxMouseEvent& event);
    // Every enabled and checked state of the menus and the toolbar, from the
    // picture, the view, the palette and the settings.
    void OnUpdateUI(wxUpdateUIEvent& event);

    // The parts the window wires together; tests drive them.
    PaletteCommands& Palette() const { return *palette; }
    PictureChanges& Changes() const { return *changes; }
    TouchUpCommands& TouchUps() const { return *touchUps; }
    void RefreshDisplay();

    // Read-only access for tests and the About box.
    const PictureState& GetState() const { return state; }
    // Tests lower the memory the history may hold.
    void SetHistoryBudget(size_t bytes) { state.SetHistoryBudget(bytes); }
    const wxImage& GetPicture() const { return state.GetPicture(); }
    wxSize GetDisplaySize() const { return view->GetDisplaySize(); }
    int GetZoom() const { return view->GetZoom(); }
    bool IsModified() const { return state.IsModified(); }
    int GetMarginX() const { return state.GetMarginX(); }
    int GetMarginY() const { return state.GetMarginY(); }
    const GamePalette& GetGamePalette() const { return game.Palette(); }
    const wxString& GetGameFolder() const { return game.Folder(); }
    const wxString& GetPictureFolder() const { return files->PictureFolder(); }
    const wxString& GetBaseName() const { return files->BaseName(); }
    int GetJpegQuality() const { return settings.jpegQuality; }
    ColorMatching GetColorMatching() const { return settings.reduce.matching; }
    DitherMethod GetDitherMethod() const { return settings.reduce.dither; }
    const ReduceSettings& GetReduceSettings() const { return settings.reduce; }
    PalettePanel* GetPalettePanel() const { return palettePanel; }
    PreviewPanel* GetPreview() const { return preview; }
    PictureView* GetView() const { return view; }
    wxFileHistory& GetFileHistory() const { return files->History(); }
    FileCommands& Files() const { return *files; }

private:
    void Init();
    // The window's place and size, the preferences and the View toggles,
    // remembered between runs; the first run keeps the defaults.
    void LoadSettings();
    void SaveSettings();
    void SaveWindowPlace();
    // Closes the window for good, remembering its place.
    void CloseNow();
    // The tools and status fields that follow the picture state and zoom.
    void ShowHistory();
    void ShowZoom();
    // A unit is shown at the largest zoom that shows it whole.
    void FitUnit();
    // Ends every picture change, undo and redo included: history tools and
    // display.
    void FinishChange();

    PictureView* view;
    PalettePanel* palettePanel;
    PreviewPanel* preview = nullptr;
    StatusBar* statusBar;
    CommandBar commandBar;
    // The picture with its history of steps, the saved version and margins.
    PictureState state;
    Game game;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<PictureChanges> changes;
    std::unique_ptr<PaletteCommands> palette;
    std::unique_ptr<TouchUpCommands> touchUps;
    WindowSettings settings;
};

// The main window: owns the picture state, the view, the game palette and
// the settings, and wires the commands to them.
#pragma once

#include <memory>

#include <wx/aboutdlg.h>
#include <wx/bitmap.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/palette.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "app/ids.h"
#include "app/picture_state.h"
#include "app/picture_view.h"
#include "ops/color_space.h"
#include "ops/game_palette.h"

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
    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    // The About box's fields; it also names the game folder in use.
    static wxAboutDialogInfo GetAboutInfo(const wxString& gameFolder);

    // Command handlers.
    void OnOpen(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnExitCommand(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnFlipHorizontal(wxCommandEvent& event);
    void OnFlipVertical(wxCommandEvent& event);
    void OnResize(wxCommandEvent& event);
    void OnIncreaseContrast(wxCommandEvent& event);
    void OnReduceColors(wxCommandEvent& event);
    void OnGrayscale(wxCommandEvent& event);
    void OnHighlightInvalid(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnCropToSelection(wxCommandEvent& event);
    void OnSelectionChanged(wxCommandEvent& event);
    void OnPointerMoved(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnChooseGameFolder(wxCommandEvent& event);
    void OnViewWheel(wxMouseEvent& event);

    // The file commands after their dialogs, so that they can be driven
    // without one: the chosen path and the index of the chosen filter.
    void OpenChosenFile(const wxString& chosenPath, int filterIndex);
    void SaveChosenFile(const wxString& chosenPath, int filterIndex);
    void LoadPicture(const wxString& path);
    // Opens a file named outside the Open dialog (the command line, a drop,
    // the recent files), asking first when that would discard changes.
    void OpenFile(const wxString& path);
    // The game folder chosen after the folder dialog: its palette is loaded
    // at once, and the choice is remembered when it holds one.
    bool UseGameFolder(const wxString& folder);

    void ReduceColors();
    void RefreshDisplay();
    void LocateGameFolder();
    void LoadGamePalette();

    // Read-only access for tests and the About box.
    const PictureState& GetState() const { return state; }
    const wxImage& GetPicture() const { return state.GetPicture(); }
    const wxBitmap& GetDisplayBitmap() const { return view->GetDisplayBitmap(); }
    int GetZoom() const { return view->GetZoom(); }
    bool IsModified() const { return state.IsModified(); }
    int GetMarginX() const { return state.GetMarginX(); }
    int GetMarginY() const { return state.GetMarginY(); }
    const wxPalette& GetGamePalette() const { return palette; }
    const wxString& GetGameFolder() const { return gameFolder; }
    const wxString& GetPictureFolder() const { return pictureFolder; }
    const wxString& GetBaseName() const { return baseName; }
    int GetJpegQuality() const { return jpegQuality; }
    int GetColorMatching() const { return colorMatching; }
    int GetDitherMethod() const { return ditherMethod; }
    PictureView* GetView() const { return view; }
    wxFileHistory& GetFileHistory() const { return *fileHistory; }

private:
    void Init();
    bool AskDiscardChanges();
    // Runs one step of a command; running out of memory in it is told in a
    // message naming the step. Returns false when it ran out.
    template <class Step> bool WithinMemory(const char* what, Step&& step);
    // A picture operation: compute makes the change to the picture state and
    // returns false when it could not (no memory for a picture); then
    // nothing has changed. Refreshes the window after a change.
    template <class Compute> bool ChangePicture(const char* what, Compute&& compute);
    // The common case: compute returns the changed picture.
    template <class Compute> bool ReplacePicture(const char* what, Compute&& compute);
    // Whether there is a game palette; says how to get one when not.
    bool NeedPalette();
    // Widens the size and zoom fields to their texts; the rest is field 0's.
    void FitStatusFields();
    void ShowGameNotFound();
    // Remembers the recent files for the next run.
    void SaveFileHistory();
    // The tools and status fields that follow the picture state and zoom.
    void ShowHistory();
    void ShowZoom();
    // Ends every picture change, undo and redo included: history tools and
    // display.
    void FinishChange();

    PictureView* view;
    wxStatusBar* statusBar;
    wxToolBar* toolBar;
    // The picture with its undo and redo copies, modified flags and margins.
    PictureState state;
    wxString baseName;
    // The file the picture was loaded from; Save As starts in its folder.
    wxString picturePath;
    std::unique_ptr<wxFileHistory> fileHistory;
    wxString gameFolder;
    wxPalette palette;
    wxString pictureFolder;
    int jpegQuality;
    int colorMatching;
    int ditherMethod;
    LuvColor paletteLuv[kMaxPaletteEntries];
    int paletteLuvCount;
};

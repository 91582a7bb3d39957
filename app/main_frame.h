// The main window: owns the picture, its undo history, the view, the game
// palette and the settings.
#pragma once

#include <wx/aboutdlg.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/palette.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "app/ids.h"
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
    static wxAboutDialogInfo GetAboutInfo();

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
    void OnSkipEvent(wxEvent& event);
    void OnPaintView(wxPaintEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    // The file commands after their dialogs, so that they can be driven
    // without one: the chosen path and the index of the chosen filter.
    void OpenChosenFile(const wxString& chosenPath, int filterIndex);
    void SaveChosenFile(const wxString& chosenPath, int filterIndex);
    void LoadPicture(const wxString& path);

    void ReduceColors();
    void SaveUndo();
    void ClearUndo();
    void RefreshDisplay();
    void LocateGameFolder();
    void LoadGamePalette();

    // Read-only access for tests and the About box.
    const wxImage& GetPicture() const { return picture; }
    const wxBitmap* GetDisplayBitmap() const { return displayBitmap; }
    int GetZoom() const { return zoom; }
    bool IsModified() const { return modified; }
    int GetMarginX() const { return marginX; }
    int GetMarginY() const { return marginY; }
    const wxPalette& GetGamePalette() const { return palette; }
    const wxString& GetGameFolder() const { return gameFolder; }
    const wxString& GetPictureFolder() const { return pictureFolder; }
    const wxString& GetBaseName() const { return baseName; }
    int GetJpegQuality() const { return jpegQuality; }
    int GetColorMatching() const { return colorMatching; }
    int GetDitherMethod() const { return ditherMethod; }
    wxScrolledWindow* GetView() const { return view; }

private:
    void Init();
    bool AskDiscardChanges();
    // Builds the display bitmap of the picture at the given zoom and fits the
    // view's scroll range to it.
    void ShowPictureAt(int newZoom);
    bool ZoomInFits() const;
    void FinishChange();

    wxScrolledWindow* view;
    wxStatusBar* statusBar;
    wxToolBar* toolBar;
    wxImage picture;
    wxImage undoPicture;
    wxImage redoPicture;
    wxBitmap* displayBitmap;
    wxString baseName;
    wxString gameFolder;
    wxPalette palette;
    wxString pictureFolder;
    int jpegQuality;
    int colorMatching;
    int ditherMethod;
    LuvColor paletteLuv[kMaxPaletteEntries];
    int paletteLuvCount;
    int zoom;
    bool modified;
    bool undoModified;
    bool olderModified;
    int marginX;
    int marginY;
    // The margins belong to the picture they describe, so they travel with
    // the undo and redo copies.
    int undoMarginX, undoMarginY;
    int redoMarginX, redoMarginY;
};

// The window's file commands: open (the dialog, a drop, the recent files,
// the command line), save and save as, the question before discarding
// changes, copy, check unit and export palette. They keep which file the
// picture belongs to; the window learns of an opened or saved picture
// through its callbacks.
#pragma once

#include <functional>
#include <memory>

#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "app/file_kinds.h"
#include "app/picture_state.h"
#include "app/picture_view.h"
#include "app/remembered.h"
#include "app/status_texts.h"
#include "game/game.h"

class FileCommands
{
public:
    FileCommands(wxFrame& window, PictureState& state, PictureView& view, Game& game, const WindowSettings& settings);

    // The recent files go to the File menu, loaded from the config.
    wxFileHistory& History() const { return *fileHistory; }
    void LoadHistory();

    // The state holds a newly opened picture; one was saved.
    std::function<void()> onOpened;
    std::function<void()> onSaved;
    std::function<void(const StatusText&)> showStatus;

    // The menu commands.
    void OnOpen(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnCheckUnit(wxCommandEvent& event);
    void OnExportPalette(wxCommandEvent& event);

    // The commands after their dialogs, so that they can be driven without
    // one: the chosen path and the index of the chosen filter.
    void OpenChosenFile(const wxString& chosenPath, int filterIndex);
    void SaveChosenFile(const wxString& chosenPath, int filterIndex);
    void ExportChosenPalette(const wxString& chosenPath, int filterIndex);
    // Loads the picture, asking which frame to open when the file is an
    // animation; frame (from 0) chooses it without a question.
    void LoadPicture(const wxString& path, int frame = -1);
    // Opens a file named outside the Open dialog (the command line, a drop,
    // the recent files), asking first when that would discard changes.
    void OpenFile(const wxString& path);
    // Whether the picture's changes may go: there are none, or the user
    // says they may.
    bool MayDiscardChanges();
    // What Check unit tells: the findings, one a line, or "ok".
    wxString CheckUnit() const;
    // A pasted picture that is in no file yet becomes the picture.
    void StartPasted(const wxImage& pasted);
    // The title names the picture and ends with " *" while it differs from
    // the file it was opened from or last saved to.
    void ShowTitle();

    // Where Open starts: the game's picture folder, or the one opened last.
    const wxString& PictureFolder() const { return pictureFolder; }
    void SetPictureFolder(const wxString& folder) { pictureFolder = folder; }
    // The picture's name without its extension, as Save As proposes it.
    const wxString& BaseName() const { return baseName; }

private:
    bool AskDiscardChanges();
    // Before an LBM is saved with pixels on reserved entries: only Yes
    // saves. True when there are none.
    bool AskSaveOnReserved();
    // Saves to path in format after the size question of LBM; on success
    // the picture is named after the file as if it had been opened from it.
    bool SaveToFile(const wxString& path, const SaveFormat& format);
    // The file the picture now belongs to: title, Save As name, File > Save
    // and the recent files follow it.
    void NameThePicture(const wxString& path, wxBitmapType type);
    // Remembers the recent files for the next run.
    void SaveFileHistory();

    wxFrame& window;
    PictureState& state;
    PictureView& view;
    Game& game;
    const WindowSettings& settings;
    std::unique_ptr<wxFileHistory> fileHistory;
    wxString pictureFolder;
    wxString baseName;
    // The file the picture was loaded from or last saved to, and its format
    // (File > Save writes it again); Save As starts in its folder unless
    // another was saved to last.
    wxString picturePath;
    wxBitmapType pictureType = wxBITMAP_TYPE_INVALID;
    // The file whose contents the picture is while it is unmodified: the
    // one opened or last saved.
    wxString fileOnDisk;
};

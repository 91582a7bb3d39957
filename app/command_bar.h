// The main window's menus, toolbar and keys: the window's own commands and
// the picture commands of the command table, with the ids the window knows
// each by.
#pragma once

#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/toolbar.h>

#include "app/tool_kind.h"
#include "ops/picture_commands.h"

// The recent files of the File menu, each item its number and the file's
// full path on every platform (the toolkit's own labels drop the folder of
// files beside the first, and on Windows start with a direction mark that
// some fonts show as a box).
class RecentFiles : public wxFileHistory
{
public:
    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    void AddFilesToMenu() override;
    void AddFilesToMenu(wxMenu* menu) override;

private:
    void Relabel();
};

class CommandBar
{
public:
    // Builds the menu bar, the toolbar and the accelerator keys on the frame;
    // the recent files are listed in the File menu.
    void Build(wxFrame* frame, wxFileHistory& history);

    // The picture command of a menu or toolbar id; false for any other id.
    static bool CommandOf(int id, PictureCommand& command);
    // The tool of a Tools menu item or toolbar button; false for any other id.
    static bool ToolOf(int id, ToolKind& tool);

    // The Edit menu's Undo and Redo name the steps they would take ("Undo
    // Crop to selection"); an empty name leaves them plain.
    void ShowHistory(const wxString& undoName, const wxString& redoName);

    wxToolBar* GetToolBar() const { return toolBar; }

private:
    wxFrame* frame = nullptr;
    wxToolBar* toolBar = nullptr;
};

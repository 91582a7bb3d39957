/*
 * Keeps the game palette, the drawing entry and the chosen tool in step across the palette panel,
 * the view and the toolbar. A new game folder or a new set of reserved entries goes to the Game
 * first, and ShowPalette then spreads the result to the controls. Picks from the panel and from
 * the picture both end in ChooseDrawingEntry. Results are told through showStatus, and a new
 * folder through onGameFolder; the owner must set both before any command runs.
 */
#include "app/palette_commands.h"

#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/command_bar.h"
#include "app/ids.h"
#include "app/tools.h"

// Everything is held by reference, so the window, the panel and the rest must outlive this object.
// The panel's callbacks capture this object too and must not fire after it is gone.
PaletteCommands::PaletteCommands(wxWindow& window, Game& game, const PictureState& state, PictureView& view,
                                 PalettePanel& panel, wxToolBar& toolBar, const WindowSettings& settings)
    : window(window), game(game), state(state), view(view), panel(panel), toolBar(toolBar), settings(settings)
{
    panel.onPick = [this](int index) { ChooseDrawingEntry(index); };
    panel.onShowUses = [this](int index) {
        // The this-> is needed: a plain game would name the constructor's parameter, which the
        // lambda does not capture.
        const GamePalette& palette = this->game.Palette();
        this->view.ShowUses(
            wxColour(palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]));
        showStatus(this->panel.Describe(index));
    };
    panel.onHover = [this](int index) { showStatus(this->panel.Describe(index)); };
    panel.onReserve = [this](const PaletteEntrySet& reserved) { SetReserved(reserved); };
}

void PaletteCommands::ShowGameNotFound()
{
    if (game.Palette().IsOk())
        return;
    // A copy, because its first letter is changed below; the test for empty also guards that
    // access.
    wxString problem = game.PaletteProblem();
    if (!problem.empty())
    {
        // The palette file is there but was refused: say why, once.
        problem[0] = wxToupper(problem[0]);
        wxMessageBox(problem + ".\n\nReduce colors and Highlight invalid have no game palette to work with until "
                               "the file is mended or another game folder is chosen with File > Game folder...",
                     "Pictorn", wxOK | wxICON_WARNING, &window);
    }
    else if (!game.HasPaletteFile())
        wxMessageBox(game.NotFoundMessage(), "Pictorn", wxOK | wxICON_INFORMATION, &window);
}

void PaletteCommands::OnChooseGameFolder(wxCommandEvent&)
{
    // A folder that is not there would leave the chooser in its list of
    // recent files; start at home then.
    const wxString start = wxDirExists(game.Folder()) ? game.Folder() : wxGetHomeDir();
    wxDirDialog dialog(&window, "Choose the Warbrace folder (the one holding warbrace.pal)", start,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    UseGameFolder(dialog.GetPath());
}

// A refused folder changes nothing but the status text. After a good one the view is handed the
// palette again if the marking is on, and the message comes last so that nothing done on the way
// replaces it.
bool PaletteCommands::UseGameFolder(const wxString& folder)
{
    if (!game.Use(folder))
    {
        showStatus("No usable warbrace.pal in " + folder + ": the game folder is unchanged");
        return false;
    }
    onGameFolder();
    if (settings.notInPalette)
        view.ShowNotInPalette(&game.Palette());
    ShowPalette();
    showStatus("Game palette loaded from " + folder);
    return true;
}

void PaletteCommands::ShowPalette()
{
    const GamePalette& palette = game.Palette();
    panel.SetPalette(palette);
    // A chosen entry is set again and not just left, so that the view takes its colour from the
    // new palette and an index past the new count turns into -1.
    const int drawing = panel.GetDrawingEntry();
    if (palette.IsOk() && drawing < 0)
    {
        // The first entry the pencil may use, so that it paints at once.
        int first = 0;
        // With entries 0 and 1 reserved this stops at 2. It never passes the last entry: if all
        // 256 were reserved it would end on 255 and use that one all the same.
        while (first < palette.Count() - 1 && palette.IsReserved(first))
            ++first;
        SetDrawingEntry(first);
    }
    else
        SetDrawingEntry(drawing);
    // The tools that paint palette entries say when there is none.
    for (const ToolInfo& info : kToolInfo)
        if (info.tooltipWithoutPalette)
            toolBar.SetToolShortHelp(ToolButtonId(info.kind),
                                     wxGetTranslation(palette.IsOk() ? info.tooltip : info.tooltipWithoutPalette));
    // ChooseTool checks for a palette only at the moment of choosing, so a tool that needs one is
    // dropped here when the palette is gone.
    if (!palette.IsOk() && InfoOf(view.GetTool()).NeedsPalette())
        ChooseTool(ToolKind::Select);
}

// Sets the panel and the view together. Any index outside the palette becomes -1 before the
// colours are read: with 256 entries, 255 is kept, while 256 clears the entry and gives the view
// no colour.
void PaletteCommands::SetDrawingEntry(int index)
{
    const GamePalette& palette = game.Palette();
    if (index < 0 || index >= palette.Count())
        index = -1;
    panel.SetDrawingEntry(index);
    view.SetDrawingColour(
        index < 0 ? wxNullColour
                  : wxColour(palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]));
}

// A refused tool is swapped for the one in use, which is set again, and the result is false.
bool PaletteCommands::ChooseTool(PictureView::Tool tool)
{
    bool chosen = true;
    if (InfoOf(tool).NeedsPalette() && !game.Palette().IsOk())
    {
        showStatus(status::NoPencil());
        tool = view.GetTool();
        chosen = false;
    }
    view.SetTool(tool);
    return chosen;
}

void PaletteCommands::OnChooseTool(wxCommandEvent& event)
{
    PictureView::Tool tool;
    if (CommandBar::ToolOf(event.GetId(), tool))
        ChooseTool(tool);
}

void PaletteCommands::OnPick(wxCommandEvent& event)
{
    const wxImage& picture = state.GetPicture();
    // The view's event carries x in its int and y in its extra long. The pixel is checked against
    // the picture before any colour is read.
    const wxPoint pixel(event.GetInt(), static_cast<int>(event.GetExtraLong()));
    if (!picture.IsOk() || !wxRect(picture.GetSize()).Contains(pixel))
        return;
    if (!game.Palette().IsOk())
    {
        showStatus(status::NoPalette());
        return;
    }
    const int index = game.Palette().ExactIndex(picture.GetRed(pixel.x, pixel.y), picture.GetGreen(pixel.x, pixel.y),
                                                picture.GetBlue(pixel.x, pixel.y));
    if (index < 0)
    {
        showStatus(status::PickedNotInPalette(pixel));
        return;
    }
    ChooseDrawingEntry(index);
}

void PaletteCommands::ChooseDrawingEntry(int index)
{
    // An index outside the palette clears the drawing entry and returns without a message, so
    // IsReserved is not asked about it.
    SetDrawingEntry(index);
    if (index < 0 || index >= game.Palette().Count())
        return;
    showStatus(status::PickedEntry(index, game.Palette().IsReserved(index)));
}

void PaletteCommands::SetReserved(const PaletteEntrySet& reserved)
{
    // The Game must have the new set before ShowPalette reads it, as the first free entry depends
    // on it.
    game.SetReserved(reserved);
    ShowPalette();
    if (settings.notInPalette)
        view.ShowNotInPalette(&game.Palette());
    showStatus(status::Reserved(reserved));
}

bool PaletteCommands::ReserveEntries(const wxString& list, wxString& error)
{
    // Parsed into a fresh set, so a bad list leaves the reserved entries untouched and only fills
    // in the error. A list such as 0, 240-255 names 17 entries: one, and a run of 16.
    PaletteEntrySet reserved;
    if (!ParseEntryList(list, reserved, error))
        return false;
    SetReserved(reserved);
    return true;
}

void PaletteCommands::OnReservedEntries(wxCommandEvent&)
{
    if (!game.Palette().IsOk())
    {
        showStatus(status::NoPalette());
        return;
    }
    wxString list = FormatEntryList(game.Palette().reserved);
    for (;;)
    {
        wxTextEntryDialog dialog(&window,
                                 "The palette entries that Reduce colors must not use,\n"
                                 "as indices and ranges such as 0, 240-255:",
                                 "Reserved entries", list);
        // Cancelling keeps the present set, even after failed tries.
        if (dialog.ShowModal() != wxID_OK)
            return;
        list = dialog.GetValue();
        wxString error;
        if (ReserveEntries(list, error))
            return;
        // Asked again with the text as typed, to be mended.
        wxMessageBox(error, "Pictorn", wxOK | wxICON_ERROR, &window);
    }
}

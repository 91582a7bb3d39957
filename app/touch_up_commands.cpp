/*
 * Carries out the touch-up commands along one path: check that picture, entries and position are
 * usable, let ops compute a new picture, and hand that to ApplyStep with the margins as they are.
 * The current picture is only read until then, so running out of memory in the computation leaves
 * it whole. A result with no changed pixel makes no step. The showStatus callback must be set
 * before a command runs, since calling an empty std::function throws.
 */
#include "app/touch_up_commands.h"

#include <new>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "app/tell.h"
#include "ops/touch_up.h"

namespace {

// The picture on the clipboard; false when there is none.
bool ReadClipboardPicture(wxImage& picture)
{
    // A clipboard that can't be opened counts as one without a picture.
    if (!wxTheClipboard->Open())
        return false;
    bool read = false;
    if (wxTheClipboard->IsSupported(wxDF_BITMAP))
    {
        wxBitmapDataObject data;
        if (wxTheClipboard->GetData(data) && data.GetBitmap().IsOk())
        {
            // The image is made while the clipboard is still open, and the conversion can fail
            // too, so the result is checked before it counts as read.
            picture = data.GetBitmap().ConvertToImage();
            read = picture.IsOk();
        }
    }
    wxTheClipboard->Close();
    return read;
}

// The index must be a valid entry: it goes straight into the palette's three colour arrays.
PixelColor EntryColor(const GamePalette& palette, int index)
{
    return PixelColor{palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]};
}

} // namespace

TouchUpCommands::TouchUpCommands(PictureState& state, PictureView& view, const Game& game, const PalettePanel& panel,
                                 PictureChanges& changes, FileCommands& files)
    : state(state), view(view), game(game), panel(panel), changes(changes), files(files)
{
}

void TouchUpCommands::OnPaste(wxCommandEvent&)
{
    wxImage pasted;
    bool read = false;
    try
    {
        read = ReadClipboardPicture(pasted);
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory("paste the picture");
        return;
    }
    if (!read)
    {
        showStatus("No picture on the clipboard");
        return;
    }
    PasteImage(pasted);
}

bool TouchUpCommands::PasteImage(const wxImage& pasted)
{
    if (!pasted.IsOk())
        return false;
    // Without a picture or a selection there is no place to paste into, so the pasted image
    // becomes the picture itself. The question about unsaved changes has to come before
    // StartPasted.
    if (!state.HasPicture() || !view.HasSelection())
    {
        if (!files.MayDiscardChanges())
            return false;
        files.StartPasted(pasted);
        showStatus(wxString::Format("Pasted a new picture of %d x %d", pasted.GetWidth(), pasted.GetHeight()));
        return true;
    }
    // Only the selection's corner matters, not its size: a 40 x 30 image pasted with a 10 x 10
    // selection at 5, 5 starts at 5, 5, and a 40 x 30 selection is then set there.
    const wxPoint at = view.GetSelection().GetTopLeft();
    TouchUpResult result;
    try
    {
        result = PastePicture(state.GetPicture(), pasted, at);
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory("paste the picture");
        return false;
    }
    if (result.changed == 0)
    {
        showStatus("Pasted: no pixel changed");
        return false;
    }
    if (!changes.ApplyStep(_("Paste"), result.picture, state.GetMarginX(), state.GetMarginY()))
        return false;
    // The pasted pixels stay selected, to be moved or copied again.
    view.SetSelection(wxRect(at, pasted.GetSize()));
    return true;
}

bool TouchUpCommands::ReplaceEntry(int index)
{
    const GamePalette& palette = game.Palette();
    const int drawing = panel.GetDrawingEntry();
    // The drawing entry is negative when there is none to replace with.
    if (!state.HasPicture() || index < 0 || index >= palette.Count() || drawing < 0)
        return false;
    TouchUpResult result;
    try
    {
        result = ReplaceColor(state.GetPicture(), EntryColor(palette, index), EntryColor(palette, drawing),
                              view.GetSelection());
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory("replace the color");
        return false;
    }
    // The same ending serves both messages, so they say whether the count covers the selection or
    // the whole picture.
    const wxString where = view.HasSelection() ? " in the selection" : "";
    if (result.changed == 0)
    {
        showStatus(wxString::Format("No pixel of entry %d%s", index, where));
        return false;
    }
    if (!changes.ApplyStep(_("Replace entry"), result.picture, state.GetMarginX(), state.GetMarginY()))
        return false;
    showStatus(wxString::Format("Entry %d replaced by %d: %lld pixels%s", index, drawing, result.changed, where));
    return true;
}

void TouchUpCommands::OnFill(wxCommandEvent&)
{
    const GamePalette& palette = game.Palette();
    const int drawing = panel.GetDrawingEntry();
    const wxPoint at = view.FillPoint();
    const wxImage& picture = state.GetPicture();
    // The point must be inside the picture before ColorAt reads it, and the drawing entry inside
    // the palette before EntryColor does.
    if (!picture.IsOk() || !wxRect(picture.GetSize()).Contains(at) || drawing < 0 || drawing >= palette.Count())
        return;
    const bool everywhere = view.FillEverywhere();
    TouchUpResult result;
    try
    {
        // Replacing everywhere passes no area, so unlike ReplaceEntry it does not keep to the
        // selection.
        result = everywhere ? ReplaceColor(picture, ColorAt(picture, at), EntryColor(palette, drawing))
                            : FillArea(picture, at, EntryColor(palette, drawing));
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory("fill");
        return;
    }
    if (result.changed == 0)
        return;
    if (changes.ApplyStep(everywhere ? _("Replace color") : _("Fill"), result.picture, state.GetMarginX(),
                          state.GetMarginY()))
        showStatus(wxString::Format(everywhere ? "Replaced: %lld pixels" : "Filled: %lld pixels", result.changed));
}

void TouchUpCommands::OnMovePixels(wxCommandEvent&)
{
    const GamePalette& palette = game.Palette();
    const int drawing = panel.GetDrawingEntry();
    // By now the drag has already moved the selection, so the view supplies the rectangle it
    // started from as well.
    const wxRect from = view.MovedFrom();
    const wxRect to = view.GetSelection();
    if (!state.HasPicture() || to.IsEmpty() || drawing < 0 || drawing >= palette.Count())
        return;
    // A selection dragged from 10, 20 to 14, 18 gives the offset 4, -2.
    const wxPoint offset = to.GetTopLeft() - from.GetTopLeft();
    TouchUpResult result;
    try
    {
        result = MovePixels(state.GetPicture(), from, offset, EntryColor(palette, drawing));
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory("move the pixels");
        // The pixels did not move, so the selection goes back to where they still are.
        view.SetSelection(from);
        return;
    }
    if (result.changed == 0)
        return;
    // The selection stays where the pixels went.
    if (changes.ApplyStep(_("Move"), result.picture, state.GetMarginX(), state.GetMarginY()))
        showStatus(wxString::Format("Moved %d x %d pixels by %d, %d", from.width, from.height, offset.x, offset.y));
}

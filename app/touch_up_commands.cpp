// The touch-up commands of the main window that change pixels in place:
// Paste, replacing a palette entry, the fill tool and moving the selected
// pixels. The pixel work is in ops/touch_up;
// each change goes through ApplyStep as one step.
#include <new>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "app/main_frame.h"
#include "ops/touch_up.h"

namespace {

// The picture on the clipboard; false when there is none.
bool ReadClipboardPicture(wxImage& picture)
{
    if (!wxTheClipboard->Open())
        return false;
    bool read = false;
    if (wxTheClipboard->IsSupported(wxDF_BITMAP))
    {
        wxBitmapDataObject data;
        if (wxTheClipboard->GetData(data) && data.GetBitmap().IsOk())
        {
            picture = data.GetBitmap().ConvertToImage();
            read = picture.IsOk();
        }
    }
    wxTheClipboard->Close();
    return read;
}

PixelColor EntryColor(const GamePalette& palette, int index)
{
    return PixelColor{palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]};
}

} // namespace

void Pictorn::OnPaste(wxCommandEvent&)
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
        ShowStatus("No picture on the clipboard");
        return;
    }
    PasteImage(pasted);
}

bool Pictorn::PasteImage(const wxImage& pasted)
{
    if (!pasted.IsOk())
        return false;
    if (!state.HasPicture() || !view->HasSelection())
    {
        if (state.IsModified() && !AskDiscardChanges())
            return false;
        // A new picture that is in no file yet: closing it asks first.
        state.Load(pasted);
        state.MarkUnsaved();
        picturePath.clear();
        pictureType = wxBITMAP_TYPE_INVALID;
        fileOnDisk.clear();
        baseName = "pasted";
        StartPicture(pasted);
        ShowStatus(wxString::Format("Pasted a new picture of %d x %d", pasted.GetWidth(), pasted.GetHeight()));
        return true;
    }
    const wxPoint at = view->GetSelection().GetTopLeft();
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
        ShowStatus("Pasted: no pixel changed");
        return false;
    }
    if (!ApplyStep(_("Paste"), result.picture, state.GetMarginX(), state.GetMarginY()))
        return false;
    // The pasted pixels stay selected, to be moved or copied again.
    view->SetSelection(wxRect(at, pasted.GetSize()));
    return true;
}

bool Pictorn::ReplaceEntry(int index)
{
    const GamePalette& palette = game.Palette();
    const int drawing = GetDrawingEntry();
    if (!state.HasPicture() || index < 0 || index >= palette.Count() || drawing < 0)
        return false;
    TouchUpResult result;
    try
    {
        result = ReplaceColor(state.GetPicture(), EntryColor(palette, index), EntryColor(palette, drawing),
                              view->GetSelection());
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory("replace the color");
        return false;
    }
    const wxString where = view->HasSelection() ? " in the selection" : "";
    if (result.changed == 0)
    {
        ShowStatus(wxString::Format("No pixel of entry %d%s", index, where));
        return false;
    }
    if (!ApplyStep(_("Replace entry"), result.picture, state.GetMarginX(), state.GetMarginY()))
        return false;
    ShowStatus(wxString::Format("Entry %d replaced by %d: %lld pixels%s", index, drawing, result.changed, where));
    return true;
}

void Pictorn::OnFill(wxCommandEvent&)
{
    const GamePalette& palette = game.Palette();
    const int drawing = GetDrawingEntry();
    const wxPoint at = view->FillPoint();
    const wxImage& picture = state.GetPicture();
    if (!picture.IsOk() || !wxRect(picture.GetSize()).Contains(at) || drawing < 0 || drawing >= palette.Count())
        return;
    const bool everywhere = view->FillEverywhere();
    TouchUpResult result;
    try
    {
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
    if (ApplyStep(everywhere ? _("Replace color") : _("Fill"), result.picture, state.GetMarginX(),
                  state.GetMarginY()))
        ShowStatus(wxString::Format(everywhere ? "Replaced: %lld pixels" : "Filled: %lld pixels", result.changed));
}

void Pictorn::OnMovePixels(wxCommandEvent&)
{
    const GamePalette& palette = game.Palette();
    const int drawing = GetDrawingEntry();
    const wxRect from = view->MovedFrom();
    const wxRect to = view->GetSelection();
    if (!state.HasPicture() || to.IsEmpty() || drawing < 0 || drawing >= palette.Count())
        return;
    const wxPoint offset = to.GetTopLeft() - from.GetTopLeft();
    TouchUpResult result;
    try
    {
        result = MovePixels(state.GetPicture(), from, offset, EntryColor(palette, drawing));
    }
    catch (const std::bad_alloc&)
    {
        TellOutOfMemory("move the pixels");
        view->SetSelection(from);
        return;
    }
    if (result.changed == 0)
        return;
    // The selection stays where the pixels went.
    if (ApplyStep(_("Move"), result.picture, state.GetMarginX(), state.GetMarginY()))
        ShowStatus(wxString::Format("Moved %d x %d pixels by %d, %d", from.width, from.height, offset.x, offset.y));
}

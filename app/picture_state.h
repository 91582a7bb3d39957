// The picture being edited with its one level of undo and redo: what the
// main window changes, kept apart from everything that shows it, so that it
// needs no display.
#pragma once

#include <wx/image.h>

class PictureState
{
public:
    PictureState() = default;

    // A freshly opened picture: no history, not modified, no border margins.
    void Load(const wxImage& loaded);
    // Drops the undo and redo copies; the picture counts as not modified.
    void ClearUndo();
    // The snapshot every change takes before it alters the picture. Returns
    // false, changing nothing, when there is no memory for the copy.
    bool SaveUndo();
    // One undoable step: snapshot, then the new picture. The second form also
    // gives the margins that describe the new picture. Returns false, changing
    // nothing, when the snapshot cannot be taken.
    bool Change(const wxImage& changed);
    bool Change(const wxImage& changed, int newMarginX, int newMarginY);
    // Each returns false, changing nothing, when there is no copy to swap in.
    bool Undo();
    bool Redo();

    // Options travel with the picture into the file (the JPEG quality).
    void SetPictureOption(const wxString& name, int value) { picture.SetOption(name, value); }

    const wxImage& GetPicture() const { return picture; }
    bool HasPicture() const { return picture.IsOk(); }
    bool CanUndo() const { return undoPicture.IsOk(); }
    bool CanRedo() const { return redoPicture.IsOk(); }
    bool IsModified() const { return modified; }
    int GetMarginX() const { return marginX; }
    int GetMarginY() const { return marginY; }

private:
    wxImage picture;
    wxImage undoPicture;
    wxImage redoPicture;
    // The modified flags of the picture, of its undo copy and of the picture
    // before that, whose pixels are not kept.
    bool modified = false;
    bool undoModified = false;
    bool olderModified = false;
    // The border that the last bordering Resize added; colour reduction
    // leaves it out.
    int marginX = 0;
    int marginY = 0;
    // The margins belong to the picture they describe, so they travel with
    // the undo and redo copies.
    int undoMarginX = 0, undoMarginY = 0;
    int redoMarginX = 0, redoMarginY = 0;
};

#include "app/picture_state.h"

void PictureState::Load(const wxImage& loaded)
{
    picture = loaded;
    ClearUndo();
    marginX = marginY = 0;
}

void PictureState::ClearUndo()
{
    undoPicture.Destroy();
    redoPicture.Destroy();
    modified = undoModified = olderModified = false;
}

bool PictureState::SaveUndo()
{
    // A deep copy: a change may alter the picture's pixels in place.
    const wxImage snapshot = picture.Copy();
    if (picture.IsOk() && !snapshot.IsOk())
        return false;
    undoPicture = snapshot;
    undoMarginX = marginX;
    undoMarginY = marginY;
    redoPicture.Destroy();
    olderModified = undoModified;
    undoModified = modified;
    modified = true;
    return true;
}

bool PictureState::Change(const wxImage& changed)
{
    return Change(changed, marginX, marginY);
}

bool PictureState::Change(const wxImage& changed, int newMarginX, int newMarginY)
{
    if (!SaveUndo())
        return false;
    picture = changed;
    marginX = newMarginX;
    marginY = newMarginY;
    return true;
}

bool PictureState::Undo()
{
    if (!undoPicture.IsOk())
        return false;
    redoPicture = picture;
    redoMarginX = marginX;
    redoMarginY = marginY;
    picture = undoPicture;
    marginX = undoMarginX;
    marginY = undoMarginY;
    undoPicture.Destroy();
    modified = undoModified;
    undoModified = olderModified;
    return true;
}

bool PictureState::Redo()
{
    if (!redoPicture.IsOk())
        return false;
    undoPicture = picture;
    undoMarginX = marginX;
    undoMarginY = marginY;
    picture = redoPicture;
    marginX = redoMarginX;
    marginY = redoMarginY;
    redoPicture.Destroy();
    olderModified = undoModified;
    undoModified = modified;
    modified = true;
    return true;
}

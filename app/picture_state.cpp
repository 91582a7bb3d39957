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

void PictureState::SaveUndo()
{
    // A deep copy: a change may alter the picture's pixels in place.
    undoPicture = picture.Copy();
    undoMarginX = marginX;
    undoMarginY = marginY;
    redoPicture.Destroy();
    olderModified = undoModified;
    undoModified = modified;
    modified = true;
}

void PictureState::Change(const wxImage& changed)
{
    Change(changed, marginX, marginY);
}

void PictureState::Change(const wxImage& changed, int newMarginX, int newMarginY)
{
    SaveUndo();
    picture = changed;
    marginX = newMarginX;
    marginY = newMarginY;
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

// The picture being edited with its history of undoable steps: what the main
// window changes, kept apart from everything that shows it, so that it needs
// no display.
#pragma once

#include <cstddef>
#include <deque>

#include <wx/image.h>
#include <wx/string.h>

class PictureState
{
public:
    PictureState();

    // A freshly opened picture: no history, not modified, no border margins.
    void Load(const wxImage& loaded);
    // The picture as it is now is the one in the file: it counts as not
    // modified, and the history stays.
    void MarkSaved();
    // The picture as it is now is in no file (one pasted in as a new
    // picture): it counts as modified until it is saved.
    void MarkUnsaved() { savedVersion = 0; }

    // One undoable step named for the Edit menu ("Flip horizontal"): the new
    // picture with the margins that describe it. Any redo steps go. Returns
    // false, changing nothing, without a picture to change.
    bool Change(const wxImage& changed, int newMarginX, int newMarginY, const wxString& name);
    // A step that keeps the margins.
    bool Change(const wxImage& changed, const wxString& name)
    {
        return Change(changed, current.marginX, current.marginY, name);
    }
    // Each returns false, changing nothing, when there is no step to take.
    bool Undo();
    bool Redo();

    // The memory the steps may hold, in bytes of pixels. The newest undo step
    // is kept even when it alone is larger; the oldest go first.
    void SetHistoryBudget(size_t bytes);
    size_t GetHistoryBudget() const { return budget; }
    // The default: the smaller of 1 GB and a quarter of the machine's memory.
    static size_t DefaultHistoryBudget();
    // How many of the oldest steps the last Change, Undo or Redo dropped to
    // stay within the budget.
    int GetDroppedSteps() const { return dropped; }

    // Options travel with the picture into the file (the JPEG quality).
    void SetPictureOption(const wxString& name, int value) { current.picture.SetOption(name, value); }

    const wxImage& GetPicture() const { return current.picture; }
    bool HasPicture() const { return current.picture.IsOk(); }
    bool CanUndo() const { return !undoSteps.empty(); }
    bool CanRedo() const { return !redoSteps.empty(); }
    size_t UndoCount() const { return undoSteps.size(); }
    size_t RedoCount() const { return redoSteps.size(); }
    // The names of the step Undo and Redo would take; empty when none.
    wxString UndoName() const { return CanUndo() ? current.name : wxString(); }
    wxString RedoName() const { return CanRedo() ? redoSteps.back().name : wxString(); }
    bool IsModified() const { return current.version != savedVersion; }
    int GetMarginX() const { return current.marginX; }
    int GetMarginY() const { return current.marginY; }

private:
    // A picture of the history with the margins that describe it: the border
    // the last bordering Resize added, which colour reduction leaves out.
    struct Version
    {
        wxImage picture;
        int marginX = 0;
        int marginY = 0;
        // The step that made this picture from the one before it.
        wxString name;
        // Tells the pictures apart: the one in the file has savedVersion.
        unsigned long version = 0;
    };

    static size_t BytesOf(const Version& v);
    // Drops the oldest steps, and then the farthest redo steps, until the
    // history fits the budget or only the newest undo step is left.
    void Trim();

    // The steps share pixels with the pictures they were made from until one
    // of them is written to (the toolkit's images count references), so a step
    // costs memory only where its picture differs.
    Version current;
    std::deque<Version> undoSteps; // oldest first
    std::deque<Version> redoSteps; // the next redo last
    size_t held = 0;               // bytes of the pictures in both lists
    size_t budget;
    int dropped = 0;
    unsigned long nextVersion = 1; // 0 is no picture's version
    unsigned long savedVersion = 0;
};

// The tools a press on the picture uses. Each is a small class that the
// view hands the left button's press, the drag and the release, and that
// chooses the pointer's look over the picture; what a tool does to pixels is
// a function of ops. A tool is one class here and one entry of kToolInfo:
// the menu item, the button, their ids and the key follow from the entry.
#pragma once

#include <memory>

#include <wx/event.h>
#include <wx/gdicmn.h>

#include "app/tool_kind.h"

class PictureView;

class PictureTool
{
public:
    virtual ~PictureTool() = default;
    // A press of the left button (or a double click); returns whether a
    // drag begins, which the view follows with Drag and ends with Release.
    virtual bool Press(PictureView& view, const wxMouseEvent& event) = 0;
    virtual void Drag(PictureView&, const wxMouseEvent&) {}
    // The drag ends: the button was let go, the view lost the mouse, Escape
    // was pressed (when EndsOnEscape) or another tool was chosen (when
    // EndsOnToolChange).
    virtual void Release(PictureView&) {}
    // Escape ends the drag, undoing what its release would do.
    virtual void Cancel(PictureView& view) { Release(view); }
    virtual bool EndsOnEscape() const { return true; }
    virtual bool EndsOnToolChange() const { return false; }
    // The pointer's look at a position of the view while no drag is on;
    // over says whether it is over the picture's pixel.
    virtual void ShowCursor(PictureView& view, bool over, const wxPoint& pixel, const wxPoint& position) = 0;
    // The view shows another picture, or one of another size: what the
    // tool remembers of the last one goes.
    virtual void Forget() {}
};

struct ToolInfo
{
    ToolKind kind;
    const char* label; // the Tools menu item
    const char* key;   // its key, without Ctrl
    const char* help;
    const char* tooltip;
    const char* image;
    const char* disabledImage; // null: the toolkit dims the image
    // A tool that paints palette entries waits for the game palette; the
    // tooltip while there is none, or null to keep the one above.
    bool needsPalette;
    const char* tooltipWithoutPalette;
    std::unique_ptr<PictureTool> (*make)();

    bool NeedsPalette() const { return needsPalette; }
};

// One entry for each tool, in the order of ToolKind.
extern const ToolInfo kToolInfo[kToolKindCount];
inline const ToolInfo& InfoOf(ToolKind kind)
{
    return kToolInfo[static_cast<int>(kind)];
}

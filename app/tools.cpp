#include "app/tools.h"

#include <algorithm>
#include <cstdlib>

#include <wx/cursor.h>
#include <wx/image.h>

#include "app/picture_view.h"
#include "icons/images.h"
#include "ops/paint.h"

namespace {

// A tool's cursor from its toolbar image, with the hot spot at the tip that
// the image draws at its bottom-left.
wxCursor ToolCursor(const char* image)
{
    wxImage picture = GetBitmapResource(image).ConvertToImage();
    picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 1);
    picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 14);
    return wxCursor(picture);
}

// Cursor kinds beyond the stock ones.
constexpr int kPencilCursor = wxCURSOR_MAX + 1;
constexpr int kPickerCursor = wxCURSOR_MAX + 2;

// Draws, moves and resizes the selection.
class SelectTool : public PictureTool
{
public:
    bool Press(PictureView& view, const wxMouseEvent& event) override
    {
        const wxPoint position = event.GetPosition();
        const wxRect& selection = view.GetSelection();
        const int corner = view.CornerAt(position);
        if (corner >= 0)
        {
            // The opposite corner stays where it is.
            gesture = Gesture::Resize;
            anchor = wxPoint(corner == 1 || corner == 2 ? selection.x : selection.GetRight() + 1,
                             corner >= 2 ? selection.y : selection.GetBottom() + 1);
        }
        else if (selection.Contains(view.PixelAt(position)))
        {
            // With Ctrl the pixels go along, when there is a colour to leave
            // behind them.
            gesture = event.ControlDown() && view.DrawingColour().IsOk() ? Gesture::MovePixels : Gesture::Move;
            moveStart = view.CornerNearest(position);
            moveFrom = selection;
        }
        else
        {
            // A press outside the selection clears it; dragging on draws a
            // new one.
            gesture = Gesture::Create;
            const wxSize size = view.Picture().GetSize();
            const wxPoint corner0 = view.CornerNearest(position);
            anchor = wxPoint(std::clamp(corner0.x, 0, size.x), std::clamp(corner0.y, 0, size.y));
            view.ClearSelection();
        }
        view.Notify(EVT_PICTURE_SELECTION);
        return true;
    }

    void Drag(PictureView& view, const wxMouseEvent& event) override
    {
        const wxPoint corner = view.CornerNearest(event.GetPosition());
        if (gesture != Gesture::Move && gesture != Gesture::MovePixels)
        {
            view.SetSelection(SpanFromAnchor(view.Picture().GetSize(), corner, event.ShiftDown()));
            return;
        }
        const wxSize size = view.Picture().GetSize();
        const wxPoint delta = corner - moveStart;
        wxRect moved = moveFrom;
        moved.x = std::clamp(moveFrom.x + delta.x, 0, size.x - moveFrom.width);
        moved.y = std::clamp(moveFrom.y + delta.y, 0, size.y - moveFrom.height);
        view.SetSelection(moved);
    }

    void Release(PictureView& view) override
    {
        view.Notify(EVT_PICTURE_SELECTION);
        if (gesture == Gesture::MovePixels && view.GetSelection() != moveFrom)
            view.AskMove(moveFrom);
    }

    // Escape moves no pixels.
    void Cancel(PictureView& view) override
    {
        if (gesture == Gesture::MovePixels)
            gesture = Gesture::Move;
        Release(view);
    }

    void ShowCursor(PictureView& view, bool over, const wxPoint& pixel, const wxPoint& position) override
    {
        const int corner = view.CornerAt(position);
        if (corner >= 0)
            view.ShowCursor(corner % 2 == 0 ? wxCURSOR_SIZENWSE : wxCURSOR_SIZENESW);
        else if (over && view.GetSelection().Contains(pixel))
            view.ShowCursor(wxCURSOR_SIZING);
        else if (over)
            view.ShowCursor(wxCURSOR_CROSS);
        else
            view.ShowCursor(wxCURSOR_ARROW);
    }

private:
    enum class Gesture
    {
        Create, // a new rectangle from the anchor to the pointer
        Resize, // a corner follows the pointer, the opposite corner stays
        Move,
        MovePixels, // Ctrl+drag: the selection, and its pixels when it ends
    };

    // The rectangle from the anchor to the point, kept inside the picture,
    // with the unit's 2:1 proportion unless free.
    wxRect SpanFromAnchor(const wxSize& size, const wxPoint& point, bool free) const
    {
        const int dx = point.x - anchor.x;
        const int dy = point.y - anchor.y;
        // The room the picture leaves from the anchor in the pointer's
        // direction.
        const int roomX = dx < 0 ? anchor.x : size.x - anchor.x;
        const int roomY = dy < 0 ? anchor.y : size.y - anchor.y;
        int w, h;
        if (free)
        {
            w = std::min(std::abs(dx), roomX);
            h = std::min(std::abs(dy), roomY);
        }
        else
        {
            // Large enough to reach the pointer, small enough to fit.
            h = std::min({std::max((std::abs(dx) + 1) / 2, std::abs(dy)), roomY, roomX / 2});
            w = 2 * h;
        }
        return wxRect(dx < 0 ? anchor.x - w : anchor.x, dy < 0 ? anchor.y - h : anchor.y, w, h);
    }

    Gesture gesture = Gesture::Create;
    // The fixed corner of a new or resized rectangle, in picture pixels.
    wxPoint anchor;
    // Where a move started, and the selection at that moment.
    wxPoint moveStart;
    wxRect moveFrom;
};

// Tells the window which pixel was clicked, for it to take its colour.
bool Pick(PictureView& view, const wxPoint& pixel)
{
    wxCommandEvent pick(EVT_PICTURE_PICK, view.GetId());
    pick.SetEventObject(&view);
    pick.SetInt(pixel.x);
    pick.SetExtraLong(pixel.y);
    view.ProcessWindowEvent(pick);
    return false;
}

// Where a press of a painting tool (pencil, fill) paints: false when it is
// off the picture or picks the colour instead (Alt or Ctrl held, or no
// drawing colour), which is then done.
bool PressPaints(PictureView& view, const wxMouseEvent& event, wxPoint& pixel)
{
    pixel = view.PixelAt(event.GetPosition());
    if (!wxRect(view.Picture().GetSize()).Contains(pixel))
        return false;
    if (event.AltDown() || event.ControlDown() || !view.DrawingColour().IsOk())
        return Pick(view, pixel);
    return true;
}

// Paints with the drawing colour; Shift draws a line from where the last
// stroke ended, Alt picks the colour instead.
class PencilTool : public PictureTool
{
public:
    bool Press(PictureView& view, const wxMouseEvent& event) override
    {
        wxPoint pixel;
        if (!PressPaints(view, event, pixel))
            return false;
        // The stroke paints a copy of its own, which becomes one step when
        // it ends.
        view.BeginPainting();
        const bool fromLast = event.ShiftDown() && wxRect(view.Picture().GetSize()).Contains(lastPoint);
        Paint(view, fromLast ? lastPoint : pixel, pixel);
        strokePoint = pixel;
        return true;
    }

    void Drag(PictureView& view, const wxMouseEvent& event) override
    {
        // Each step of the pointer joins the last pixel with a line, so a
        // quick drag leaves no gaps.
        const wxPoint pixel = view.PixelAt(event.GetPosition());
        if (pixel != strokePoint)
        {
            Paint(view, strokePoint, pixel);
            strokePoint = pixel;
        }
        view.SetPointer(wxRect(view.Picture().GetSize()).Contains(pixel), pixel);
    }

    void Release(PictureView& view) override
    {
        lastPoint = strokePoint;
        view.Notify(EVT_PICTURE_STROKE);
    }

    bool EndsOnEscape() const override { return false; }
    bool EndsOnToolChange() const override { return true; }

    void ShowCursor(PictureView& view, bool over, const wxPoint& pixel, const wxPoint& position) override
    {
        static const wxCursor pencil = ToolCursor("pencil.xpm");
        if (over)
            view.ShowCursor(pencil, kPencilCursor);
        else
            selectLook.ShowCursor(view, over, pixel, position);
    }

    void Forget() override { lastPoint = wxPoint(-1, -1); }

private:
    static void Paint(PictureView& view, const wxPoint& a, const wxPoint& b)
    {
        PaintLine(view.PaintedPicture(), a, b, view.DrawingColour());
        view.ShowPainted(wxRect(a, b));
    }

    // Where the last stroke ended, for Shift+click; (-1, -1): nowhere yet.
    wxPoint lastPoint{-1, -1};
    wxPoint strokePoint;
    // Off the picture the pointer looks as it does for the selection.
    SelectTool selectLook;
};

// Takes the drawing colour from the picture.
class PickerTool : public PictureTool
{
public:
    bool Press(PictureView& view, const wxMouseEvent& event) override
    {
        const wxPoint pixel = view.PixelAt(event.GetPosition());
        return wxRect(view.Picture().GetSize()).Contains(pixel) && Pick(view, pixel);
    }

    void ShowCursor(PictureView& view, bool over, const wxPoint& pixel, const wxPoint& position) override
    {
        static const wxCursor picker = ToolCursor("picker.xpm");
        if (over)
            view.ShowCursor(picker, kPickerCursor);
        else
            selectLook.ShowCursor(view, over, pixel, position);
    }

private:
    SelectTool selectLook;
};

// Fills the connected area of the clicked pixel's colour with the drawing
// colour; Shift replaces that colour everywhere. The window does it.
class FillTool : public PictureTool
{
public:
    bool Press(PictureView& view, const wxMouseEvent& event) override
    {
        wxPoint pixel;
        if (!PressPaints(view, event, pixel))
            return false;
        view.AskFill(pixel, event.ShiftDown());
        return false;
    }

    void ShowCursor(PictureView& view, bool over, const wxPoint& pixel, const wxPoint& position) override
    {
        if (over)
            view.ShowCursor(wxCURSOR_PAINT_BRUSH);
        else
            selectLook.ShowCursor(view, over, pixel, position);
    }

private:
    SelectTool selectLook;
};

template <class T>
std::unique_ptr<PictureTool> Make()
{
    return std::make_unique<T>();
}

} // namespace

// clang-format off
const ToolInfo kToolInfo[kToolKindCount] = {
    {ToolKind::Select, "Select", "S", "Select a rectangle", "Select (S)", "select.xpm", nullptr, false, nullptr,
     Make<SelectTool>},
    {ToolKind::Pencil, "Pencil", "P", "Paint with the drawing color", "Pencil (P): paint with the drawing color",
     "pencil.xpm", "pencil_disabled.xpm", true, "Pencil: needs the game palette (File > Game folder...)",
     Make<PencilTool>},
    {ToolKind::Picker, "Picker", "I", "Pick the drawing color", "Picker (I): take the drawing color from the image",
     "picker.xpm", nullptr, false, nullptr, Make<PickerTool>},
    {ToolKind::Fill, "Fill", "F", "Fill an area", "Fill (F): fill an area with the drawing color", "fill.xpm",
     "fill_disabled.xpm", true, nullptr, Make<FillTool>},
};
// clang-format on

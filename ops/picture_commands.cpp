#include "ops/picture_commands.h"

#include <algorithm>
#include <exception>
#include <new>

#include "ops/adjust.h"
#include "ops/reduce.h"

// clang-format off
constexpr PictureCommandInfo kPictureCommands[kPictureCommandCount] = {
    {PictureCommand::FlipHorizontal, "flip-horizontal", "Flip horizontal", nullptr,
     "Flip the image horizontally", "Flip image horizontally", "shape_flip_horizontal", 1,
     "mirror left to right", "flip the picture", "flipping", false, false, MarginRule::Keep},
    {PictureCommand::FlipVertical, "flip-vertical", "Flip vertical", nullptr,
     "Flip the image vertically", "Flip image vertically", "shape_flip_vertical", 1,
     "mirror top to bottom", "flip the picture", "flipping", false, false, MarginRule::Keep},
    {PictureCommand::RotateClockwise, "rotate-cw", "Rotate clockwise", nullptr,
     "Turn a quarter turn clockwise", "Rotate image clockwise", "rotate_clockwise", 1,
     "turn a quarter turn clockwise", "rotate the picture", "rotating", false, false, MarginRule::Swap},
    {PictureCommand::RotateCounterClockwise, "rotate-ccw", "Rotate counter-clockwise", nullptr,
     "Turn a quarter turn to the left", "Rotate image counter-clockwise", "rotate_counter_clockwise", 1,
     "turn a quarter turn counter-clockwise", "rotate the picture", "rotating", false, false, MarginRule::Swap},
    {PictureCommand::Crop, "crop", "Crop to selection", "Ctrl+Shift+X",
     "Keep only the selection", "Crop to selection", "crop", 2,
     "keep only the rectangle X,Y,W,H (left, top, width, height in pixels)", "crop the picture", "cropping",
     false, true, MarginRule::Clear},
    {PictureCommand::Resize, "resize", "Resize", nullptr,
     "Fit into 160 x 80", "Resize to standard size", "arrow_inout", 2,
     "fit into 160 x 80 on a plain border", "resize the picture", "resizing", false, false, MarginRule::Border},
    {PictureCommand::Contrast, "contrast", "Increase contrast", nullptr,
     "Increase image contrast", "Increase image contrast", "contrast_increase", 2,
     "increase the contrast", "increase the contrast", "increasing the contrast", false, false, MarginRule::Keep},
    {PictureCommand::Reduce, "reduce", "Reduce colors", nullptr,
     "Limit colors to the palette", "Reduce image colors", "color_wheel", 2,
     "reduce the colours to the game palette", "reduce the colors", "reducing the colours", true, false,
     MarginRule::Keep},
    {PictureCommand::Grayscale, "grayscale", "Convert to grayscale", nullptr,
     "Turn the colors to grays", "Convert to grayscale", "gray_wheel", 2,
     "convert to grayscale", "convert the picture to grayscale", "converting to grayscale", false, false,
     MarginRule::Keep},
    {PictureCommand::HighlightInvalid, "highlight-invalid", "Highlight invalid", nullptr,
     "Mark colors not in the palette", "Highlight invalid colors", "monitor_error", 2,
     "mark pixels whose colour is not in the game palette", "highlight the invalid colors",
     "highlighting the invalid pixels", true, false, MarginRule::Keep},
};
// clang-format on

namespace {

constexpr bool RowsInCommandOrder()
{
    for (size_t i = 0; i < kPictureCommandCount; ++i)
        if (kPictureCommands[i].command != static_cast<PictureCommand>(i) || !kPictureCommands[i].key)
            return false;
    return true;
}
static_assert(RowsInCommandOrder(), "one row for each command, in the order of PictureCommand");

} // namespace

const PictureCommandInfo& CommandInfo(PictureCommand command)
{
    return kPictureCommands[static_cast<size_t>(command)];
}

const PictureCommandInfo* FindCommandByKey(const wxString& key)
{
    for (const PictureCommandInfo& info : kPictureCommands)
        if (key == info.key)
            return &info;
    return nullptr;
}

namespace {

// The picture with only area reduced, as a picture of its own without a
// border: the error a diffusion carries stays inside it, and every pixel
// outside, the attached palette too, stays as it was.
wxImage ReduceArea(const wxImage& picture, const wxRect& area, const CommandContext& context)
{
    const wxImage part = ReduceColors(picture.GetSubImage(area), *context.palette, context.reduce, 0, 0, context.control);
    if (!part.IsOk())
        return wxImage();
    wxImage result = picture.Copy();
    const size_t rowBytes = static_cast<size_t>(area.width) * 3;
    for (int y = 0; y < area.height; ++y)
        std::copy_n(part.GetData() + y * rowBytes, rowBytes,
                    result.GetData() + (static_cast<size_t>(area.y + y) * picture.GetWidth() + area.x) * 3);
    return result;
}

// The new picture of a command that has one: an invalid image when memory
// ran out. Sets unchanged when there is nothing to do.
wxImage Compute(PictureCommand command, wxImage& picture, int marginX, int marginY, const CommandContext& context,
                CommandResult& result)
{
    switch (command)
    {
    case PictureCommand::FlipHorizontal: return FlipPicture(picture, true);
    case PictureCommand::FlipVertical: return FlipPicture(picture, false);
    case PictureCommand::RotateClockwise: return RotatePicture(picture, true);
    case PictureCommand::RotateCounterClockwise: return RotatePicture(picture, false);
    case PictureCommand::Crop: return CropPicture(picture, context.area);
    case PictureCommand::Resize:
    {
        // A picture of the standard size is left as it is.
        if (picture.GetWidth() == kStandardWidth && picture.GetHeight() == kStandardHeight)
        {
            result.outcome = CommandOutcome::Unchanged;
            return picture;
        }
        const ResizeResult resized = ResizeToStandard(picture);
        // Scaled to exactly the standard size, it has no border and keeps
        // the margins it had.
        if (resized.bordered)
        {
            result.marginX = resized.marginX;
            result.marginY = resized.marginY;
        }
        return resized.picture;
    }
    case PictureCommand::Contrast:
        // It writes to pixels of its own when another image shares them.
        if (!IncreaseContrast(picture))
            return wxImage();
        return picture;
    case PictureCommand::Reduce:
    {
        // A rectangle short of the whole picture: that part alone.
        const wxRect area = wxRect(picture.GetSize()).Intersect(context.area);
        if (!context.area.IsEmpty() && area != wxRect(picture.GetSize()))
        {
            if (area.IsEmpty())
            {
                result.outcome = CommandOutcome::Unchanged;
                return picture;
            }
            return ReduceArea(picture, area, context);
        }
        // Margins that leave nothing inside (those of a picture since
        // undone): nothing to reduce.
        if (2 * marginX >= picture.GetWidth() || 2 * marginY >= picture.GetHeight())
        {
            result.outcome = CommandOutcome::Unchanged;
            return picture;
        }
        return ReduceColors(picture, *context.palette, context.reduce, marginX, marginY, context.control);
    }
    case PictureCommand::Grayscale: return GrayscalePicture(picture);
    case PictureCommand::HighlightInvalid:
        // Likewise.
        result.invalid = HighlightInvalid(picture, *context.palette);
        return picture;
    }
    return wxImage();
}

} // namespace

wxImage Take(wxImage& picture)
{
    wxImage taken = picture;
    picture = wxImage();
    return taken;
}

CommandResult ApplyPictureCommand(PictureCommand command, wxImage picture, int marginX, int marginY,
                                  const CommandContext& context)
{
    const PictureCommandInfo& info = CommandInfo(command);
    CommandResult result;
    if (!picture.IsOk())
    {
        result.outcome = CommandOutcome::NoPicture;
        return result;
    }
    if (info.needsPalette && (!context.palette || !context.palette->IsOk()))
    {
        result.outcome = CommandOutcome::NoPalette;
        return result;
    }
    if (command == PictureCommand::Reduce && context.palette->FreeCount() == 0)
    {
        result.outcome = CommandOutcome::NoFreeEntry;
        return result;
    }
    if (info.needsArea)
    {
        if (context.area.IsEmpty())
        {
            result.outcome = CommandOutcome::NoArea;
            return result;
        }
        if (!wxRect(picture.GetSize()).Contains(context.area))
        {
            result.outcome = CommandOutcome::AreaOutside;
            return result;
        }
    }

    switch (info.margins)
    {
    case MarginRule::Keep:
    case MarginRule::Border:
        result.marginX = marginX;
        result.marginY = marginY;
        break;
    case MarginRule::Clear: break;
    case MarginRule::Swap:
        result.marginX = marginY;
        result.marginY = marginX;
        break;
    }

    result.outcome = CommandOutcome::Changed;
    try
    {
        result.picture = Compute(command, picture, marginX, marginY, context, result);
    }
    catch (const std::bad_alloc&)
    {
        result.picture = wxImage();
    }
    if (result.outcome == CommandOutcome::Unchanged)
    {
        result.picture = picture;
        result.marginX = marginX;
        result.marginY = marginY;
    }
    // The picture functions give no picture only when memory ran out, or
    // when they were stopped.
    else if (!result.picture.IsOk())
        result.outcome = context.control.stop && *context.control.stop ? CommandOutcome::Cancelled
                                                                       : CommandOutcome::OutOfMemory;
    return result;
}

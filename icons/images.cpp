#include "icons/images.h"

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include "icons/pictorn_icon.h"

#include "icons/arrow_inout.xpm"
#include "icons/arrow_inout_disabled.xpm"
#include "icons/arrow_redo.xpm"
#include "icons/arrow_redo_disabled.xpm"
#include "icons/arrow_undo.xpm"
#include "icons/arrow_undo_disabled.xpm"
#include "icons/cog.xpm"
#include "icons/color_wheel.xpm"
#include "icons/color_wheel_disabled.xpm"
#include "icons/contrast_increase.xpm"
#include "icons/contrast_increase_disabled.xpm"
#include "icons/crop.xpm"
#include "icons/crop_disabled.xpm"
#include "icons/door_out.xpm"
#include "icons/folder_image.xpm"
#include "icons/gray_wheel.xpm"
#include "icons/gray_wheel_disabled.xpm"
#include "icons/help.xpm"
#include "icons/monitor_error.xpm"
#include "icons/monitor_error_disabled.xpm"
#include "icons/page_copy.xpm"
#include "icons/page_copy_disabled.xpm"
#include "icons/fill.xpm"
#include "icons/fill_disabled.xpm"
#include "icons/pencil.xpm"
#include "icons/pencil_disabled.xpm"
#include "icons/picker.xpm"
#include "icons/picture_save.xpm"
#include "icons/picture_save_disabled.xpm"
#include "icons/rotate_clockwise.xpm"
#include "icons/rotate_clockwise_disabled.xpm"
#include "icons/rotate_counter_clockwise.xpm"
#include "icons/rotate_counter_clockwise_disabled.xpm"
#include "icons/select.xpm"
#include "icons/shape_flip_horizontal.xpm"
#include "icons/shape_flip_horizontal_disabled.xpm"
#include "icons/shape_flip_vertical.xpm"
#include "icons/shape_flip_vertical_disabled.xpm"
#include "icons/zoom_in.xpm"
#include "icons/zoom_in_disabled.xpm"
#include "icons/zoom_out.xpm"
#include "icons/zoom_out_disabled.xpm"

wxBitmap GetBitmapResource(const wxString& name)
{
    struct Resource
    {
        const char* name;
        const char* const* xpm;
    };
    static const Resource resources[] = {
        {"arrow_inout.xpm", arrow_inout_xpm},
        {"arrow_inout_disabled.xpm", arrow_inout_disabled_xpm},
        {"arrow_redo.xpm", arrow_redo_xpm},
        {"arrow_redo_disabled.xpm", arrow_redo_disabled_xpm},
        {"arrow_undo.xpm", arrow_undo_xpm},
        {"arrow_undo_disabled.xpm", arrow_undo_disabled_xpm},
        {"color_wheel.xpm", color_wheel_xpm},
        {"color_wheel_disabled.xpm", color_wheel_disabled_xpm},
        {"contrast_increase.xpm", contrast_increase_xpm},
        {"contrast_increase_disabled.xpm", contrast_increase_disabled_xpm},
        {"crop.xpm", crop_xpm},
        {"crop_disabled.xpm", crop_disabled_xpm},
        {"door_out.xpm", door_out_xpm},
        {"folder_image.xpm", folder_image_xpm},
        {"gray_wheel.xpm", gray_wheel_xpm},
        {"gray_wheel_disabled.xpm", gray_wheel_disabled_xpm},
        {"help.xpm", help_xpm},
        {"monitor_error.xpm", monitor_error_xpm},
        {"monitor_error_disabled.xpm", monitor_error_disabled_xpm},
        {"page_copy.xpm", page_copy_xpm},
        {"page_copy_disabled.xpm", page_copy_disabled_xpm},
        {"fill.xpm", fill_xpm},
        {"fill_disabled.xpm", fill_disabled_xpm},
        {"pencil.xpm", pencil_xpm},
        {"pencil_disabled.xpm", pencil_disabled_xpm},
        {"picker.xpm", picker_xpm},
        {"picture_save.xpm", picture_save_xpm},
        {"picture_save_disabled.xpm", picture_save_disabled_xpm},
        {"rotate_clockwise.xpm", rotate_clockwise_xpm},
        {"rotate_clockwise_disabled.xpm", rotate_clockwise_disabled_xpm},
        {"rotate_counter_clockwise.xpm", rotate_counter_clockwise_xpm},
        {"rotate_counter_clockwise_disabled.xpm", rotate_counter_clockwise_disabled_xpm},
        {"select.xpm", select_xpm},
        {"shape_flip_horizontal.xpm", shape_flip_horizontal_xpm},
        {"shape_flip_horizontal_disabled.xpm", shape_flip_horizontal_disabled_xpm},
        {"shape_flip_vertical.xpm", shape_flip_vertical_xpm},
        {"shape_flip_vertical_disabled.xpm", shape_flip_vertical_disabled_xpm},
        {"zoom_in.xpm", zoom_in_xpm},
        {"zoom_in_disabled.xpm", zoom_in_disabled_xpm},
        {"zoom_out.xpm", zoom_out_xpm},
        {"zoom_out_disabled.xpm", zoom_out_disabled_xpm},
    };
    for (const Resource& r : resources)
        if (name == r.name)
            return wxBitmap(r.xpm);
    return wxNullBitmap;
}

wxIcon GetIconResource(const wxString& name)
{
    if (name == "cog.xpm")
        return wxIcon(cog_xpm);
    return wxNullIcon;
}

wxBitmapBundle GetBitmapBundle(const wxString& name)
{
    const wxBitmap bitmap = GetBitmapResource(name);
    if (!bitmap.IsOk())
        return wxBitmapBundle();
    // Pixel drawings stay sharp when each pixel becomes four.
    const wxImage image = bitmap.ConvertToImage();
    const wxBitmap doubled(image.Scale(image.GetWidth() * 2, image.GetHeight() * 2, wxIMAGE_QUALITY_NEAREST));
    return wxBitmapBundle::FromBitmaps(bitmap, doubled);
}

wxIconBundle WindowIcons()
{
#ifdef __WXMSW__
    // The resource named "pictorn" (windows/pictorn.rc.in).
    const wxIconBundle resource("pictorn", GetModuleHandle(nullptr));
    if (resource.IsOk())
        return resource;
#endif
    wxIconBundle icons(GetIconResource("cog.xpm"));
    icons.AddIcon(ProgramIcon());
    return icons;
}

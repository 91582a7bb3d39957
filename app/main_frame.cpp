#include "app/main_frame.h"

#include <algorithm>
#include <new>

#include <wx/aboutdlg.h>
#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/file_kinds.h"
#include "app/pictorn_app.h"
#include "app/save_dialog.h"
#include "lbm/handlers.h"
#include "lbm/image_files.h"
#include "ops/adjust.h"
#include "ops/game_folder.h"
#include "ops/reduce.h"
#include "prefs/preferences.h"
#include "prefs/settings.h"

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
#include "icons/pictorn_icon.h"
#include "icons/monitor_error.xpm"
#include "icons/monitor_error_disabled.xpm"
#include "icons/page_copy.xpm"
#include "icons/page_copy_disabled.xpm"
#include "icons/picture_save.xpm"
#include "icons/picture_save_disabled.xpm"
#include "icons/shape_flip_horizontal.xpm"
#include "icons/shape_flip_horizontal_disabled.xpm"
#include "icons/shape_flip_vertical.xpm"
#include "icons/shape_flip_vertical_disabled.xpm"
#include "icons/zoom_in.xpm"
#include "icons/zoom_in_disabled.xpm"
#include "icons/zoom_out.xpm"
#include "icons/zoom_out_disabled.xpm"

namespace {

bool IsStandardSize(const wxImage& image)
{
    return image.GetWidth() == kStandardWidth && image.GetHeight() == kStandardHeight;
}

// The file commands look at the fourth character from the end to decide
// whether a name already has a (three-letter) extension.
bool HasThreeLetterExtension(const wxString& path)
{
    return path.length() >= 4 && path[path.length() - 4] == '.';
}

// Where the window's own settings live in the toolkit's config.
const char* const kGameFolderKey = "GameFolder";
const char* const kRecentFilesGroup = "RecentFiles";

// A menu item that shows only the help text it is given: for an empty one
// of a stock command the toolkit would put in its own ("Quit this program").
class MenuItem : public wxMenuItem
{
public:
    MenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help)
        : wxMenuItem(menu, id, label, help, wxITEM_NORMAL)
    {
        m_help = help;
    }
};

// Files dropped on the window open as if chosen in the Open dialog. The
// opening waits until the drop is over, since it may ask a question.
class FileDropTarget : public wxFileDropTarget
{
public:
    explicit FileDropTarget(Pictorn* frame) : frame(frame) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.empty())
            return false;
        const wxString path = files[0];
        frame->CallAfter([frame = frame, path] { frame->OpenFile(path); });
        return true;
    }

private:
    Pictorn* frame;
};

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(Pictorn, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(Pictorn, wxFrame)
    EVT_MENU(wxID_OPEN, Pictorn::OnOpen)
    EVT_MENU(ID_TOOL_OPEN, Pictorn::OnOpen)
    EVT_MENU(wxID_SAVEAS, Pictorn::OnSaveAs)
    EVT_MENU(ID_TOOL_SAVE, Pictorn::OnSaveAs)
    EVT_MENU(wxID_EXIT, Pictorn::OnExitCommand)
    EVT_MENU(ID_MENU_UNDO, Pictorn::OnUndo)
    EVT_MENU(ID_TOOL_UNDO, Pictorn::OnUndo)
    EVT_MENU(ID_MENU_REDO, Pictorn::OnRedo)
    EVT_MENU(ID_TOOL_REDO, Pictorn::OnRedo)
    EVT_MENU(wxID_COPY, Pictorn::OnCopy)
    EVT_MENU(ID_TOOL_COPY, Pictorn::OnCopy)
    EVT_MENU(ID_MENU_PREFERENCES, Pictorn::OnPreferences)
    EVT_MENU(ID_MENU_ZOOM_IN, Pictorn::OnZoomIn)
    EVT_MENU(ID_TOOL_ZOOM_IN, Pictorn::OnZoomIn)
    EVT_MENU(ID_MENU_ZOOM_OUT, Pictorn::OnZoomOut)
    EVT_MENU(ID_TOOL_ZOOM_OUT, Pictorn::OnZoomOut)
    EVT_MENU(ID_MENU_FLIP_HORIZONTAL, Pictorn::OnFlipHorizontal)
    EVT_MENU(ID_TOOL_FLIP_HORIZONTAL, Pictorn::OnFlipHorizontal)
    EVT_MENU(ID_MENU_FLIP_VERTICAL, Pictorn::OnFlipVertical)
    EVT_MENU(ID_TOOL_FLIP_VERTICAL, Pictorn::OnFlipVertical)
    EVT_MENU(ID_MENU_RESIZE, Pictorn::OnResize)
    EVT_MENU(ID_TOOL_RESIZE, Pictorn::OnResize)
    EVT_MENU(ID_MENU_CONTRAST, Pictorn::OnIncreaseContrast)
    EVT_MENU(ID_TOOL_CONTRAST, Pictorn::OnIncreaseContrast)
    EVT_MENU(ID_MENU_REDUCE_COLORS, Pictorn::OnReduceColors)
    EVT_MENU(ID_TOOL_REDUCE_COLORS, Pictorn::OnReduceColors)
    EVT_MENU(ID_MENU_GRAYSCALE, Pictorn::OnGrayscale)
    EVT_MENU(ID_TOOL_GRAYSCALE, Pictorn::OnGrayscale)
    EVT_MENU(ID_MENU_HIGHLIGHT_INVALID, Pictorn::OnHighlightInvalid)
    EVT_MENU(ID_TOOL_HIGHLIGHT_INVALID, Pictorn::OnHighlightInvalid)
    EVT_MENU(ID_MENU_HELP, Pictorn::OnHelp)
    EVT_MENU(ID_TOOL_HELP, Pictorn::OnHelp)
    EVT_MENU(wxID_ABOUT, Pictorn::OnAbout)
    EVT_MENU(ID_MENU_SELECT_ALL, Pictorn::OnSelectAll)
    EVT_MENU(ID_MENU_CROP, Pictorn::OnCropToSelection)
    EVT_MENU(ID_TOOL_CROP, Pictorn::OnCropToSelection)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_SELECTION, Pictorn::OnSelectionChanged)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_POINTER, Pictorn::OnPointerMoved)
    EVT_MENU(ID_MENU_GAME_FOLDER, Pictorn::OnChooseGameFolder)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, Pictorn::OnRecentFile)
    EVT_CLOSE(Pictorn::OnCloseWindow)
wxEND_EVENT_TABLE()
// clang-format on

Pictorn::Pictorn()
{
    Init();
}

Pictorn::Pictorn(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                 const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

Pictorn::~Pictorn() = default;

void Pictorn::Init()
{
    view = nullptr;
    statusBar = nullptr;
    toolBar = nullptr;

    RegisterAllImageHandlers();

    // The first five are the program's own; the rest are the keys other
    // picture programs have taught people (plus and minus with or without
    // Shift and on the number pad).
    wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, 'C', wxID_COPY},
        {wxACCEL_CTRL, 'X', wxID_EXIT},
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'A', wxID_SAVEAS},
        {wxACCEL_SHIFT, 'A', wxID_ABOUT},
        {wxACCEL_CTRL, 'Z', ID_MENU_UNDO},
        {wxACCEL_CTRL, 'Y', ID_MENU_REDO},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', ID_MENU_REDO},
        {wxACCEL_CTRL, '+', ID_MENU_ZOOM_IN},
        {wxACCEL_CTRL | wxACCEL_SHIFT, '+', ID_MENU_ZOOM_IN},
        {wxACCEL_CTRL, '=', ID_MENU_ZOOM_IN},
        {wxACCEL_CTRL, WXK_NUMPAD_ADD, ID_MENU_ZOOM_IN},
        {wxACCEL_CTRL, '-', ID_MENU_ZOOM_OUT},
        {wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, ID_MENU_ZOOM_OUT},
    };
    SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(entries), entries));

    jpegQuality = kDefaultJpegQuality;
    colorMatching = kDefaultColorMatching;
    ditherMethod = kDefaultDitherMethod;
    paletteLuvCount = 0;

    LocateGameFolder();
    LoadGamePalette();
}

bool Pictorn::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
{
    wxFrame::Create(parent, id, caption, pos, size, style, "frame");
    CreateControls();
    SetIcon(GetIconResource("cog.xpm"));
    Centre(wxBOTH);
    SetDropTarget(new FileDropTarget(this));
    // Told once the window is up, so that the message has it behind it.
    if (!palette.IsOk())
        CallAfter(&Pictorn::ShowGameNotFound);
    return true;
}

void Pictorn::CreateControls()
{
    struct MenuEntry
    {
        int id;
        const char* label;
        const char* help;
        const char* icon;
    };
    auto makeMenu = [](std::initializer_list<MenuEntry> entries) {
        auto* menu = new wxMenu;
        for (const MenuEntry& e : entries)
        {
            if (e.id == wxID_SEPARATOR)
            {
                menu->AppendSeparator();
                continue;
            }
            auto* item = new MenuItem(menu, e.id, wxGetTranslation(e.label),
                                      e.help ? wxGetTranslation(e.help) : wxString());
            if (e.icon)
                item->SetBitmap(GetBitmapResource(e.icon));
            menu->Append(item);
        }
        return menu;
    };

    auto* menuBar = new wxMenuBar;
    wxMenu* fileMenu = makeMenu({
        {wxID_OPEN, "Open...\tCtrl+O", "Open an image file", "folder_image.xpm"},
        {wxID_SAVEAS, "Save as...\tCtrl+A", nullptr, "picture_save.xpm"},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
        {ID_MENU_GAME_FOLDER, "Game folder...", "Choose the Warbrace folder whose palette is used", nullptr},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
        {wxID_EXIT, "Exit\tCtrl+X", nullptr, "door_out.xpm"},
    });
    // The recently opened files go between Game folder and Exit, and are
    // remembered between runs.
    fileHistory = std::make_unique<wxFileHistory>();
    fileHistory->UseMenu(fileMenu);
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->SetPath(kRecentFilesGroup);
        fileHistory->Load(*config);
        config->SetPath("/");
    }
    menuBar->Append(fileMenu, _("&File"));
    menuBar->Append(makeMenu({
                        {ID_MENU_UNDO, "Undo\tCtrl+Z", "Undo last image modification", "arrow_undo.xpm"},
                        {ID_MENU_REDO, "Redo\tCtrl+Y", "Redo last image modification", "arrow_redo.xpm"},
                        {wxID_COPY, "Copy\tCtrl+C", nullptr, "page_copy.xpm"},
                        {ID_MENU_SELECT_ALL, "Select all", "Select the whole image", nullptr},
                        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
                        {ID_MENU_PREFERENCES, "Preferences...", "Set or change program preferences", nullptr},
                    }),
                    _("&Edit"));
    menuBar->Append(
        makeMenu({
            {ID_MENU_ZOOM_IN, "Zoom in\tCtrl++", "Magnify image", "zoom_in.xpm"},
            {ID_MENU_ZOOM_OUT, "Zoom out\tCtrl+-", "Reduce displayed image size", "zoom_out.xpm"},
            {ID_MENU_FLIP_HORIZONTAL, "Flip horizontal", "Flip the image horizontally",
             "shape_flip_horizontal.xpm"},
            {ID_MENU_FLIP_VERTICAL, "Flip vertical", "Flip the image vertically", "shape_flip_vertical.xpm"},
            {ID_MENU_CROP, "Crop to selection\tCtrl+Shift+X", "Cut the image down to the selected rectangle",
             "crop.xpm"},
            {ID_MENU_RESIZE, "Resize", "Resize image to match Warbrace standard size", "arrow_inout.xpm"},
            {ID_MENU_CONTRAST, "Increase contrast", "Increase image contrast", "contrast_increase.xpm"},
            {ID_MENU_REDUCE_COLORS, "Reduce colors", "Limit colors to Warbrace palette", "color_wheel.xpm"},
            {ID_MENU_GRAYSCALE, "Convert to grayscale", "Convert image from color to grayscale",
             "gray_wheel.xpm"},
            {ID_MENU_HIGHLIGHT_INVALID, "Highlight invalid",
             "Highlight areas of the image which contain invalid colors", "monitor_error.xpm"},
        }),
        _("&Tools"));
    menuBar->Append(makeMenu({
                        {ID_MENU_HELP, "Help", "Display program help", "help.xpm"},
                        {wxID_ABOUT, "About...\tShift+A", nullptr, nullptr},
                    }),
                    _("&Help"));
    SetMenuBar(menuBar);
    // Cropping needs a selection, and there is none yet.
    menuBar->Enable(ID_MENU_CROP, false);

    view = new PictureView(this);
    view->SetHint("Open a picture with File > Open (Ctrl+O)");
    view->Bind(wxEVT_MOUSEWHEEL, &Pictorn::OnViewWheel, this);

    // Long paths lose their middle, not their end ("... not found"), and
    // show whole in the field's tooltip.
    statusBar = new wxStatusBar(this, ID_STATUSBAR,
                                wxST_SIZEGRIP | wxNO_BORDER | wxSTB_ELLIPSIZE_MIDDLE | wxSTB_SHOW_TIPS,
                                "statusBar");
    statusBar->SetFieldsCount(3);
    SetStatusBar(statusBar);
    FitStatusFields();

    toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, ID_TOOLBAR, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(16, 16));
    struct ToolEntry
    {
        int id;
        const char* tooltip;
        const char* bitmap;
        const char* disabledBitmap;
        bool enabled;
    };
    const ToolEntry tools[] = {
        {ID_TOOL_OPEN, "Load image from disk", "folder_image.xpm", nullptr, true},
        {ID_TOOL_SAVE, "Save image to disk", "picture_save.xpm", "picture_save_disabled.xpm", false},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
        {ID_TOOL_UNDO, "Undo last image change", "arrow_undo.xpm", "arrow_undo_disabled.xpm", false},
        {ID_TOOL_REDO, "Redo last image change", "arrow_redo.xpm", "arrow_redo_disabled.xpm", false},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
        {ID_TOOL_COPY, "Copy image to clipboard", "page_copy.xpm", "page_copy_disabled.xpm", false},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
        {ID_TOOL_ZOOM_IN, "Zoom in", "zoom_in.xpm", "zoom_in_disabled.xpm", false},
        {ID_TOOL_ZOOM_OUT, "Zoom out", "zoom_out.xpm", "zoom_out_disabled.xpm", false},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
        {ID_TOOL_FLIP_HORIZONTAL, "Flip image horizontally", "shape_flip_horizontal.xpm",
         "shape_flip_horizontal_disabled.xpm", false},
        {ID_TOOL_FLIP_VERTICAL, "Flip image vertically", "shape_flip_vertical.xpm",
         "shape_flip_vertical_disabled.xpm", false},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
        {ID_TOOL_CROP, "Crop to selection", "crop.xpm", "crop_disabled.xpm", false},
        {ID_TOOL_RESIZE, "Resize to standard size", "arrow_inout.xpm", "arrow_inout_disabled.xpm", false},
        {ID_TOOL_CONTRAST, "Increase image contrast", "contrast_increase.xpm", "contrast_increase_disabled.xpm",
         false},
        {ID_TOOL_REDUCE_COLORS, "Reduce image colors", "color_wheel.xpm", "color_wheel_disabled.xpm", false},
        {ID_TOOL_GRAYSCALE, "Convert to grayscale", "gray_wheel.xpm", "gray_wheel_disabled.xpm", false},
        {ID_TOOL_HIGHLIGHT_INVALID, "Highlight invalid colors", "monitor_error.xpm", "monitor_error_disabled.xpm",
         false},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, false},
        {ID_TOOL_HELP, "Display program help", "help.xpm", nullptr, true},
    };
    for (const ToolEntry& t : tools)
    {
        if (t.id == wxID_SEPARATOR)
        {
            toolBar->AddSeparator();
            continue;
        }
        toolBar->AddTool(t.id, wxEmptyString, GetBitmapResource(t.bitmap),
                         t.disabledBitmap ? GetBitmapResource(t.disabledBitmap) : wxNullBitmap, wxITEM_NORMAL,
                         wxGetTranslation(t.tooltip), wxEmptyString);
        if (!t.enabled)
            toolBar->EnableTool(t.id, false);
    }
    toolBar->Realize();
}

wxBitmap Pictorn::GetBitmapResource(const wxString& name)
{
    struct Resource
    {
        const char* name;
        const char* const* xpm;
    };
    static const Resource resources[] = {
        {"folder_image.xpm", folder_image_xpm},
        {"picture_save.xpm", picture_save_xpm},
        {"door_out.xpm", door_out_xpm},
        {"arrow_undo.xpm", arrow_undo_xpm},
        {"arrow_redo.xpm", arrow_redo_xpm},
        {"page_copy.xpm", page_copy_xpm},
        {"zoom_in.xpm", zoom_in_xpm},
        {"zoom_out.xpm", zoom_out_xpm},
        {"shape_flip_horizontal.xpm", shape_flip_horizontal_xpm},
        {"shape_flip_vertical.xpm", shape_flip_vertical_xpm},
        {"arrow_inout.xpm", arrow_inout_xpm},
        {"contrast_increase.xpm", contrast_increase_xpm},
        {"color_wheel.xpm", color_wheel_xpm},
        {"gray_wheel.xpm", gray_wheel_xpm},
        {"monitor_error.xpm", monitor_error_xpm},
        {"help.xpm", help_xpm},
        {"picture_save_disabled.xpm", picture_save_disabled_xpm},
        {"arrow_undo_disabled.xpm", arrow_undo_disabled_xpm},
        {"arrow_redo_disabled.xpm", arrow_redo_disabled_xpm},
        {"page_copy_disabled.xpm", page_copy_disabled_xpm},
        {"zoom_in_disabled.xpm", zoom_in_disabled_xpm},
        {"zoom_out_disabled.xpm", zoom_out_disabled_xpm},
        {"shape_flip_horizontal_disabled.xpm", shape_flip_horizontal_disabled_xpm},
        {"shape_flip_vertical_disabled.xpm", shape_flip_vertical_disabled_xpm},
        {"arrow_inout_disabled.xpm", arrow_inout_disabled_xpm},
        {"contrast_increase_disabled.xpm", contrast_increase_disabled_xpm},
        {"color_wheel_disabled.xpm", color_wheel_disabled_xpm},
        {"gray_wheel_disabled.xpm", gray_wheel_disabled_xpm},
        {"monitor_error_disabled.xpm", monitor_error_disabled_xpm},
        {"crop.xpm", crop_xpm},
        {"crop_disabled.xpm", crop_disabled_xpm},
    };
    for (const Resource& r : resources)
        if (name == r.name)
            return wxBitmap(r.xpm);
    return wxNullBitmap;
}

wxIcon Pictorn::GetIconResource(const wxString& name)
{
    if (name == "cog.xpm")
        return wxIcon(cog_xpm);
    return wxNullIcon;
}

// ---------------------------------------------------------------------------
// Picture state, undo and redo, view and zoom

void Pictorn::ShowHistory()
{
    toolBar->EnableTool(ID_TOOL_UNDO, state.CanUndo());
    toolBar->EnableTool(ID_TOOL_REDO, state.CanRedo());
}

void Pictorn::FitStatusFields()
{
    // Field 0 carries paths and messages: it gets all the room the size and
    // zoom texts leave, which is most of a 480-pixel window.
    const int margin = 16;
    int widths[3] = {-1, 0, 0};
    for (int field = 1; field < 3; ++field)
    {
        const wxString text = statusBar->GetStatusText(field);
        widths[field] = text.empty() ? margin : statusBar->GetTextExtent(text).x + margin;
    }
    // The last field also holds the size grip, a square as high as the bar.
    widths[2] += statusBar->GetSize().y;
    statusBar->SetStatusWidths(3, widths);
}

void Pictorn::ShowZoom()
{
    SetStatusText(wxString::Format("Zoom: %d%%", view->GetZoom()), 2);
    FitStatusFields();
    toolBar->EnableTool(ID_TOOL_ZOOM_IN, view->CanZoomIn());
    toolBar->EnableTool(ID_TOOL_ZOOM_OUT, view->CanZoomOut());
}

void Pictorn::OnUndo(wxCommandEvent&)
{
    if (state.Undo())
        FinishChange();
}

void Pictorn::OnRedo(wxCommandEvent&)
{
    if (state.Redo())
        FinishChange();
}

void Pictorn::RefreshDisplay()
{
    const wxImage& picture = state.GetPicture();
    if (!picture.IsOk())
        return;
    view->ShowPicture(picture);
    SetStatusText(wxString::Format("Size: %d x %d", picture.GetWidth(), picture.GetHeight()), 1);
    FitStatusFields();
    toolBar->EnableTool(ID_TOOL_RESIZE, !IsStandardSize(picture));
    toolBar->EnableTool(ID_TOOL_ZOOM_IN, view->CanZoomIn());
}

void Pictorn::OnZoomIn(wxCommandEvent&)
{
    if (WithinMemory("zoom in", [&] { return view->ZoomIn(); }))
        ShowZoom();
}

void Pictorn::OnZoomOut(wxCommandEvent&)
{
    if (WithinMemory("zoom out", [&] { return view->ZoomOut(); }))
        ShowZoom();
}

void Pictorn::OnViewWheel(wxMouseEvent& event)
{
    // Ctrl with the wheel zooms, one step a notch; the plain wheel scrolls.
    if (!event.ControlDown() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
    {
        event.Skip();
        return;
    }
    wxCommandEvent zoom(wxEVT_MENU, event.GetWheelRotation() > 0 ? ID_MENU_ZOOM_IN : ID_MENU_ZOOM_OUT);
    ProcessWindowEvent(zoom);
}

void Pictorn::FinishChange()
{
    ShowHistory();
    RefreshDisplay();
}

// ---------------------------------------------------------------------------
// Selection, crop and the pixel readout

void Pictorn::OnSelectAll(wxCommandEvent&)
{
    view->SelectAll();
}

void Pictorn::OnSelectionChanged(wxCommandEvent&)
{
    const bool selected = view->HasSelection();
    GetMenuBar()->Enable(ID_MENU_CROP, selected);
    toolBar->EnableTool(ID_TOOL_CROP, selected);
    const wxRect& area = view->GetSelection();
    SetStatusText(selected ? wxString::Format("Selection: %d, %d, %d x %d", area.x, area.y, area.width, area.height)
                           : wxString(),
                  0);
}

void Pictorn::OnPointerMoved(wxCommandEvent&)
{
    // While a selection is dragged the status bar shows the selection.
    if (view->IsSelecting())
        return;
    wxPoint pixel;
    const wxImage& picture = state.GetPicture();
    if (!view->GetPointerPixel(pixel) || !picture.IsOk() || !wxRect(picture.GetSize()).Contains(pixel))
    {
        SetStatusText(wxEmptyString, 0);
        return;
    }
    const int r = picture.GetRed(pixel.x, pixel.y);
    const int g = picture.GetGreen(pixel.x, pixel.y);
    const int b = picture.GetBlue(pixel.x, pixel.y);
    wxString text = wxString::Format("%d, %d: %d %d %d", pixel.x, pixel.y, r, g, b);
    if (palette.IsOk())
    {
        const int index = ExactPaletteIndex(palette, r, g, b);
        text += index >= 0 ? wxString::Format(" index %d", index) : wxString(" not in palette");
    }
    SetStatusText(text, 0);
}

void Pictorn::OnCropToSelection(wxCommandEvent&)
{
    if (!view->HasSelection())
        return;
    const wxRect area = view->GetSelection();
    // The selection lies inside the picture, so only memory can fail the
    // crop. The crop takes away any border that Resize added.
    if (ChangePicture("crop the picture", [&] {
            const wxImage cropped = CropPicture(state.GetPicture(), area);
            return cropped.IsOk() && state.Change(cropped, 0, 0);
        }))
        view->ClearSelection();
}

// ---------------------------------------------------------------------------
// Files

bool Pictorn::AskDiscardChanges()
{
    wxMessageDialog dialog(this, "Discard changes to current image?", "Modified image",
                           wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    // Only Yes discards: Escape or closing the question keeps the picture.
    return dialog.ShowModal() == wxID_YES;
}

template <class Step>
bool Pictorn::WithinMemory(const char* what, Step&& step)
{
    try
    {
        return step();
    }
    catch (const std::bad_alloc&)
    {
        wxMessageBox(wxString::Format("There is not enough memory to %s.\nThe picture is as it was.", what),
                     "Pictorn Error", wxOK | wxICON_ERROR, nullptr);
        return false;
    }
}

void Pictorn::OnOpen(wxCommandEvent&)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    wxFileDialog dialog(this, "Choose a picture", pictureFolder, wxEmptyString, OpenDialogWildcard(), wxFD_OPEN,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    OpenChosenFile(dialog.GetPath(), dialog.GetFilterIndex());
}

void Pictorn::OpenChosenFile(const wxString& chosenPath, int filterIndex)
{
    wxString path = chosenPath;
    pictureFolder = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    if (filterIndex == 0 && !HasThreeLetterExtension(path))
        path = LbmFileFor(path);
    wxBusyCursor busy(wxHOURGLASS_CURSOR);
    LoadPicture(path);
}

void Pictorn::OpenFile(const wxString& path)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    OpenChosenFile(path, -1);
}

void Pictorn::OnRecentFile(wxCommandEvent& event)
{
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index >= fileHistory->GetCount())
        return;
    const wxString path = fileHistory->GetHistoryFile(index);
    OpenFile(path);
    // A file that has gone away leaves the list, once the status bar has
    // said so.
    if (!wxFileExists(path))
    {
        fileHistory->RemoveFileFromHistory(index);
        SaveFileHistory();
    }
}

void Pictorn::SaveFileHistory()
{
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        // Save writes only the files it has: clear the old list first.
        config->DeleteGroup(kRecentFilesGroup);
        config->SetPath(kRecentFilesGroup);
        fileHistory->Save(*config);
        config->SetPath("/");
        config->Flush();
    }
}

void Pictorn::LoadPicture(const wxString& path)
{
    SetStatusText(wxEmptyString, 0);
    if (!wxFileExists(path))
    {
        SetStatusText(path + " not found", 0);
        return;
    }
    if (!wxImage::CanRead(path))
        return;
    // Load into a picture of its own, so that a failed load leaves the
    // current picture, view and history as they were.
    wxImage loaded;
    if (!WithinMemory("open the picture", [&] { return LoadPictureFile(path, loaded); }))
        return;
    if (!WithinMemory("show the picture", [&] { return view->ShowPicture(loaded, 100), true; }))
        return;
    state.Load(loaded);
    view->ClearSelection();

    picturePath = path;
    fileHistory->AddFileToHistory(path);
    SaveFileHistory();
    const wxString fileName = wxFileName(path).GetFullName();
    SetTitle(wxString::Format("Pictorn: %s", fileName));
    baseName = fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.');
    SetStatusText(wxString::Format("Size: %d x %d", loaded.GetWidth(), loaded.GetHeight()), 1);
    ShowZoom();
    ShowHistory();

    const int tools[] = {ID_TOOL_SAVE,          ID_TOOL_COPY,      ID_TOOL_FLIP_HORIZONTAL,
                         ID_TOOL_FLIP_VERTICAL, ID_TOOL_REDUCE_COLORS, ID_TOOL_GRAYSCALE,
                         ID_TOOL_CONTRAST,      ID_TOOL_HIGHLIGHT_INVALID};
    for (int id : tools)
        toolBar->EnableTool(id, true);
    toolBar->EnableTool(ID_TOOL_RESIZE, !IsStandardSize(loaded));
}

void Pictorn::OnSaveAs(wxCommandEvent&)
{
    if (!state.HasPicture())
        return;
    SaveAsDialog dialog(this, wxFileName(picturePath).GetPath(wxPATH_GET_VOLUME), baseName);
    if (dialog.ShowModal() != wxID_OK)
        return;
    SaveChosenFile(dialog.GetPath(), dialog.GetFilterIndex());
}

void Pictorn::SaveChosenFile(const wxString& chosenPath, int filterIndex)
{
    if (!state.HasPicture())
        return;
    if (filterIndex < 0 || filterIndex >= static_cast<int>(kSaveFormatCount))
    {
        wxMessageBox("Unknown file type!", "Display LBM Error", wxOK | wxICON_ERROR, nullptr);
        return;
    }
    const SaveFormat& format = kSaveFormats[filterIndex];
    wxString path = chosenPath;
    if (!HasThreeLetterExtension(path))
        path += format.extension;

    if (format.type == wxBITMAP_TYPE_IFF && !IsStandardSize(state.GetPicture()))
    {
        wxMessageDialog question(this,
                                 "Image size does not match standard Warbrace unit illustration.\n"
                                 "Continue to save?",
                                 "Image size mismatch", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
        if (question.ShowModal() == wxID_NO)
            return;
    }
    if (format.type == wxBITMAP_TYPE_JPEG)
        state.SetPictureOption(wxIMAGE_OPTION_QUALITY, jpegQuality);

    bool saved = false;
    if (!WithinMemory("save the picture", [&] { return saved = SafeSaveImage(state.GetPicture(), path, format.type), true; }))
        return;
    if (!saved)
    {
        wxMessageBox("Unable to save file!", "Pictorn Error", wxOK | wxICON_ERROR, nullptr);
        // The most common reason, and what to do about it.
        const wxImage& picture = state.GetPicture();
        if (format.type == wxBITMAP_TYPE_IFF && !picture.HasPalette() && picture.CountColours(256) > 256)
            SetStatusText("An LBM file holds at most 256 colors: use Tools > Reduce colors first", 0);
        return;
    }
    state.ClearUndo();
    ShowHistory();
    SetStatusText("Saved as " + path, 0);
}

void Pictorn::OnExitCommand(wxCommandEvent&)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    Destroy();
}

void Pictorn::OnCloseWindow(wxCloseEvent& event)
{
    // The close box must not throw away unsaved work without asking.
    if (event.CanVeto() && state.IsModified() && !AskDiscardChanges())
    {
        event.Veto();
        return;
    }
    Destroy();
}

// ---------------------------------------------------------------------------
// Game folder and palette

void Pictorn::LocateGameFolder()
{
    wxString chosen;
    if (wxConfigBase* config = wxConfigBase::Get())
        chosen = config->Read(kGameFolderKey, wxString());
    gameFolder = FindGameFolder(chosen);
    // With no game on this machine at all, an installed copy of the program
    // offers its sample game folder, so that a newcomer can try everything.
    if (!gameFolder.empty() && !wxDirExists(gameFolder) && !wxGetEnv("PICTORN_GAME_FOLDER", nullptr))
    {
        const wxString sample = wxStandardPaths::Get().GetDataDir() + wxFILE_SEP_PATH + "warbrace";
        if (wxDirExists(sample))
            gameFolder = sample;
    }
    pictureFolder = gameFolder.empty() ? wxString() : GameFolderEntry(gameFolder, "PIC");
}

namespace {

bool HasPaletteFile(const wxString& folder)
{
    const wxString file = GameFolderEntry(folder, "warbrace.pal");
    return !file.empty() && wxFileExists(file);
}

// A folder without a palette file is told about in words of our own (the
// reader would say "can't open file"); any other trouble the reader tells.
bool ReadGamePalette(const wxString& folder, wxPalette& palette, LuvColor (&paletteLuv)[kMaxPaletteEntries],
                     int& paletteLuvCount)
{
    std::unique_ptr<wxLogNull> quiet;
    if (!HasPaletteFile(folder))
        quiet = std::make_unique<wxLogNull>();
    return ::LoadGamePalette(folder, palette, paletteLuv, paletteLuvCount);
}

} // namespace

void Pictorn::LoadGamePalette()
{
    ReadGamePalette(gameFolder, palette, paletteLuv, paletteLuvCount);
}

void Pictorn::ShowGameNotFound()
{
    if (palette.IsOk() || HasPaletteFile(gameFolder))
        return;
    const wxString where = gameFolder.empty()
                               ? wxString("The registry names no game folder that could be read.")
                               : "Pictorn looked for its palette file, warbrace.pal, in\n" + gameFolder;
    wxMessageBox("Warbrace was not found, so Reduce colors and Highlight invalid have no game palette to "
                 "work with.\n\n" +
                     where +
                     "\n\nTo point Pictorn at the game, choose its folder with File > Game folder..., or start "
                     "Pictorn with the environment variable PICTORN_GAME_FOLDER set to it.",
                 "Game not found", wxOK | wxICON_INFORMATION, this);
}

bool Pictorn::NeedPalette()
{
    if (palette.IsOk())
        return true;
    SetStatusText("No game palette: choose the game folder with File > Game folder...", 0);
    return false;
}

void Pictorn::OnChooseGameFolder(wxCommandEvent&)
{
    // A folder that is not there would leave the chooser in its list of
    // recent files; start at home then.
    const wxString start = wxDirExists(gameFolder) ? gameFolder : wxGetHomeDir();
    wxDirDialog dialog(this, "Choose the Warbrace folder (the one holding warbrace.pal)", start,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    UseGameFolder(dialog.GetPath());
}

bool Pictorn::UseGameFolder(const wxString& folder)
{
    wxPalette chosenPalette;
    LuvColor chosenLuv[kMaxPaletteEntries];
    int chosenLuvCount = 0;
    if (!ReadGamePalette(folder, chosenPalette, chosenLuv, chosenLuvCount))
    {
        SetStatusText("No usable warbrace.pal in " + folder + ": the game folder is unchanged", 0);
        return false;
    }
    gameFolder = folder;
    palette = chosenPalette;
    std::copy(chosenLuv, chosenLuv + kMaxPaletteEntries, paletteLuv);
    paletteLuvCount = chosenLuvCount;
    pictureFolder = GameFolderEntry(gameFolder, "PIC");
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->Write(kGameFolderKey, folder);
        config->Flush();
    }
    SetStatusText("Game palette loaded from " + folder, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Picture operations

template <class Compute>
bool Pictorn::ChangePicture(const char* what, Compute&& compute)
{
    if (!state.HasPicture())
        return false;
    wxBusyCursor busy(wxHOURGLASS_CURSOR);
    const bool changed = WithinMemory(what, [&] {
        // The toolkit's image functions give an empty picture when they
        // cannot allocate one; the undo copy can fail the same way.
        if (!compute())
            throw std::bad_alloc();
        return true;
    });
    if (changed)
        FinishChange();
    return changed;
}

template <class Compute>
bool Pictorn::ReplacePicture(const char* what, Compute&& compute)
{
    return ChangePicture(what, [&] {
        const wxImage result = compute();
        return result.IsOk() && state.Change(result);
    });
}

void Pictorn::OnReduceColors(wxCommandEvent&)
{
    ReduceColors();
}

void Pictorn::ReduceColors()
{
    if (!state.HasPicture() || !NeedPalette())
        return;
    const wxImage& picture = state.GetPicture();
    // Margins that leave nothing inside: nothing to reduce, nothing to undo.
    if (2 * state.GetMarginX() >= picture.GetWidth() || 2 * state.GetMarginY() >= picture.GetHeight())
        return;
    ReplacePicture("reduce the colors", [&] {
        return ::ReduceColors(picture, palette, paletteLuv, paletteLuvCount, colorMatching, ditherMethod,
                              state.GetMarginX(), state.GetMarginY());
    });
}

void Pictorn::OnFlipHorizontal(wxCommandEvent&)
{
    ReplacePicture("flip the picture", [&] { return FlipPicture(state.GetPicture(), true); });
}

void Pictorn::OnFlipVertical(wxCommandEvent&)
{
    ReplacePicture("flip the picture", [&] { return FlipPicture(state.GetPicture(), false); });
}

void Pictorn::OnGrayscale(wxCommandEvent&)
{
    ReplacePicture("convert the picture to grayscale", [&] { return GrayscalePicture(state.GetPicture()); });
}

void Pictorn::OnResize(wxCommandEvent&)
{
    if (!state.HasPicture() || IsStandardSize(state.GetPicture()))
        return;
    ChangePicture("resize the picture", [&] {
        const ResizeResult result = ResizeToStandard(state.GetPicture());
        // A picture scaled to exactly the standard size has no border and
        // keeps the margins it had.
        return result.picture.IsOk() && (result.bordered ? state.Change(result.picture, result.marginX, result.marginY)
                                                          : state.Change(result.picture));
    });
}

void Pictorn::OnIncreaseContrast(wxCommandEvent&)
{
    ReplacePicture("increase the contrast", [&] {
        wxImage stretched = state.GetPicture().Copy();
        if (stretched.IsOk() && !IncreaseContrast(stretched))
            stretched.Destroy();
        return stretched;
    });
}

void Pictorn::OnHighlightInvalid(wxCommandEvent&)
{
    if (!state.HasPicture() || !NeedPalette())
        return;
    int invalid = 0;
    const bool marked = ReplacePicture("highlight the invalid colors", [&] {
        wxImage copy = state.GetPicture().Copy();
        if (copy.IsOk())
            invalid = HighlightInvalid(copy, palette);
        return copy;
    });
    if (!marked)
        return;
    if (invalid == 0)
        SetStatusText("All pixels are in the game palette", 0);
    else
        SetStatusText(wxString::Format(invalid == 1 ? "%d pixel is not in the game palette"
                                                    : "%d pixels are not in the game palette",
                                       invalid),
                      0);
}

// ---------------------------------------------------------------------------
// Settings, clipboard, About and help

void Pictorn::OnPreferences(wxCommandEvent&)
{
    RunPreferencesDialog(this, jpegQuality, colorMatching, ditherMethod);
}

void Pictorn::OnCopy(wxCommandEvent&)
{
    const wxBitmap& displayBitmap = view->GetDisplayBitmap();
    if (!displayBitmap.IsOk())
    {
        SetStatusText("Image not copied", 0);
        return;
    }
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->Clear();
    bool copied = false;
    WithinMemory("copy the picture", [&] {
        return copied = wxTheClipboard->SetData(new wxBitmapDataObject(displayBitmap));
    });
    SetStatusText(copied ? "Image copied to clipboard" : "Image not copied", 0);
    wxTheClipboard->Close();
}

void Pictorn::OnAbout(wxCommandEvent&)
{
    wxAboutBox(GetAboutInfo(gameFolder), this);
}

wxAboutDialogInfo Pictorn::GetAboutInfo(const wxString& gameFolder)
{
    wxAboutDialogInfo info;
    info.SetName("Pictorn");
    info.SetVersion("0.5 beta");
    info.SetDescription("This program handles Warbrace unit illustrations.\n\n"
                        "This program comes with ABSOLUTELY NO WARRANTY.\n\n"
                        "Game folder: " +
                        (gameFolder.empty() ? wxString("none") : gameFolder));
    info.SetCopyright("Copyright (C) 2026 the Pictorn developers");
    info.SetIcon(ProgramIcon());
    return info;
}

void Pictorn::OnHelp(wxCommandEvent&)
{
    wxGetApp().ShowHelp(wxEmptyString);
}

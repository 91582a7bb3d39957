#include "app/main_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dataobj.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/compare_dialog.h"
#include "app/file_kinds.h"
#include "app/reduce_progress.h"
#include "app/save_dialog.h"
#include "icons/images.h"
#include "icons/pictorn_icon.h"
#include "lbm/handlers.h"
#include "lbm/image_files.h"
#include "lbm/lbm_handler.h"
#include "ops/adjust.h"
#include "ops/palette_export.h"
#include "ops/unit_check.h"
#include "ops/reduce.h"
#include "prefs/preferences.h"
#include "prefs/settings.h"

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

const char* const kRecentFilesGroup = "RecentFiles";
// Where Open and Save As start, remembered between runs.
const char* const kOpenFolderKey = "/Files/OpenFolder";
const char* const kOpenFilterKey = "/Files/OpenFilter";
const char* const kSaveFolderKey = "/Files/SaveFolder";

wxString RememberedFolder(const char* key)
{
    wxString folder;
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Read(key, &folder);
    return wxDirExists(folder) ? folder : wxString();
}

void Remember(const char* key, const wxString& value)
{
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->Write(key, value);
        config->Flush();
    }
}

// The Save As format of a picture named with type; null for one that Save
// does not write in place.
const SaveFormat* SaveFormatOf(wxBitmapType type)
{
    for (size_t i = 0; i < kSaveFormatCount; ++i)
        if (kSaveFormats[i].type == type)
            return &kSaveFormats[i];
    return nullptr;
}

// The remembered settings.
const char* const kWindowX = "/Window/X";
const char* const kWindowY = "/Window/Y";
const char* const kWindowWidth = "/Window/Width";
const char* const kWindowHeight = "/Window/Height";
const char* const kWindowMaximized = "/Window/Maximized";
const char* const kJpegQualityKey = "/Preferences/JpegQuality";
const char* const kColorMatchingKey = "/Preferences/ColorMatching";
const char* const kDitherMethodKey = "/Preferences/DitherMethod";
const char* const kKeepExactKey = "/Preferences/KeepExactColors";
const char* const kDitherAmountKey = "/Preferences/DiffusionAmount";
const char* const kPalettePanelKey = "/View/Palette";
const char* const kPixelGridKey = "/View/PixelGrid";
const char* const kPreviewKey = "/View/Preview";
const char* const kNotInPaletteKey = "/View/NotInPalette";

// Copy gives up beyond what the display system takes in one bitmap.
constexpr int kMaxCopySide = 32767;
constexpr long long kMaxCopyPixels = 1LL << 26;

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

#ifdef __WXGTK__
// A picture on the clipboard, turned into PNG only when something pastes it:
// the toolkit's bitmap object encodes (twice) as soon as it is made, which
// took seconds for a large photograph. The PNG is made with the fastest
// compression, since it only travels to the pasting program.
class ClipboardPicture : public wxDataObjectSimple
{
public:
    explicit ClipboardPicture(const wxImage& picture) : wxDataObjectSimple(wxDataFormat(wxDF_BITMAP)), picture(picture)
    {
    }

    using wxDataObjectSimple::GetDataHere;
    using wxDataObjectSimple::GetDataSize;
    using wxDataObjectSimple::SetData;

    size_t GetDataSize() const override
    {
        Encode();
        return png.GetDataLen();
    }

    bool GetDataHere(void* buffer) const override
    {
        Encode();
        memcpy(buffer, png.GetData(), png.GetDataLen());
        return true;
    }

    bool SetData(size_t, const void*) override { return false; }

private:
    void Encode() const
    {
        if (png.GetDataLen() > 0)
            return;
        wxImage image = picture;
        image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 1);
        wxMemoryOutputStream stream;
        if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
            return;
        const size_t size = stream.GetSize();
        stream.CopyTo(png.GetWriteBuf(size), size);
        png.UngetWriteBuf(size);
    }

    wxImage picture;
    mutable wxMemoryBuffer png;
};
#endif

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(Pictorn, wxFrame);

// The picture commands are bound to their ids in CreateControls, from the
// command table; Help is the application's.
// clang-format off
wxBEGIN_EVENT_TABLE(Pictorn, wxFrame)
    EVT_MENU(wxID_OPEN, Pictorn::OnOpen)
    EVT_MENU(ID_TOOL_OPEN, Pictorn::OnOpen)
    EVT_MENU(wxID_SAVE, Pictorn::OnSave)
    EVT_MENU(wxID_SAVEAS, Pictorn::OnSaveAs)
    EVT_MENU(ID_TOOL_SAVE, Pictorn::OnSaveAs)
    EVT_MENU(wxID_EXIT, Pictorn::OnExitCommand)
    EVT_MENU(ID_MENU_UNDO, Pictorn::OnUndo)
    EVT_MENU(ID_TOOL_UNDO, Pictorn::OnUndo)
    EVT_MENU(ID_MENU_REDO, Pictorn::OnRedo)
    EVT_MENU(ID_TOOL_REDO, Pictorn::OnRedo)
    EVT_MENU(wxID_COPY, Pictorn::OnCopy)
    EVT_MENU(ID_TOOL_COPY, Pictorn::OnCopy)
    EVT_MENU(wxID_PASTE, Pictorn::OnPaste)
    EVT_MENU(ID_MENU_PREFERENCES, Pictorn::OnPreferences)
    EVT_MENU(ID_MENU_ZOOM_IN, Pictorn::OnZoomIn)
    EVT_MENU(ID_TOOL_ZOOM_IN, Pictorn::OnZoomIn)
    EVT_MENU(ID_MENU_ZOOM_OUT, Pictorn::OnZoomOut)
    EVT_MENU(ID_TOOL_ZOOM_OUT, Pictorn::OnZoomOut)
    EVT_MENU(ID_MENU_FIT_TO_WINDOW, Pictorn::OnFitToWindow)
    EVT_MENU(ID_MENU_ACTUAL_SIZE, Pictorn::OnActualSize)
    EVT_MENU(ID_MENU_PIXEL_GRID, Pictorn::OnPixelGrid)
    EVT_MENU(ID_MENU_NOT_IN_PALETTE, Pictorn::OnNotInPalette)
    EVT_MENU(ID_MENU_PALETTE_PANEL, Pictorn::OnPalettePanel)
    EVT_MENU(ID_MENU_PREVIEW, Pictorn::OnPreview)
    EVT_MENU_RANGE(ID_MENU_TOOL_SELECT, ID_TOOL_PICKER, Pictorn::OnChooseTool)
    EVT_MENU(ID_MENU_TOOL_FILL, Pictorn::OnChooseTool)
    EVT_MENU(ID_TOOL_FILL, Pictorn::OnChooseTool)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_FILL, Pictorn::OnFill)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_MOVE, Pictorn::OnMovePixels)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_STROKE, Pictorn::OnStroke)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_PICK, Pictorn::OnPick)
    EVT_MENU(ID_MENU_CHECK_UNIT, Pictorn::OnCheckUnit)
    EVT_MENU(ID_MENU_EXPORT_PALETTE, Pictorn::OnExportPalette)
    EVT_MENU(ID_MENU_RESERVED_ENTRIES, Pictorn::OnReservedEntries)
    EVT_MENU(wxID_ABOUT, Pictorn::OnAbout)
    EVT_MENU(ID_MENU_SELECT_ALL, Pictorn::OnSelectAll)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_SELECTION, Pictorn::OnSelectionChanged)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_POINTER, Pictorn::OnPointerMoved)
    EVT_MENU(ID_MENU_GAME_FOLDER, Pictorn::OnChooseGameFolder)
    EVT_MENU(ID_MENU_COMPARE_REDUCTIONS, Pictorn::OnCompareReductions)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, Pictorn::OnRecentFile)
    EVT_CLOSE(Pictorn::OnCloseWindow)
wxEND_EVENT_TABLE()
// clang-format on

Pictorn::Pictorn()
{
    Init();
}

Pictorn::Pictorn(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                 long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

Pictorn::~Pictorn() = default;

void Pictorn::Init()
{
    view = nullptr;
    palettePanel = nullptr;
    statusBar = nullptr;
    jpegQuality = kDefaultJpegQuality;
    game.Locate();
    pictureFolder = game.PictureFolder();
    const wxString opened = RememberedFolder(kOpenFolderKey);
    if (!opened.empty())
        pictureFolder = opened;
}

bool Pictorn::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                     long style)
{
    wxFrame::Create(parent, id, caption, pos, size, style, "frame");
    CreateControls();
    SetIcons(WindowIcons());
    LoadSettings();
    SetDropTarget(new FileDropTarget(this));
    // Told once the window is up, so that the message has it behind it.
    if (!game.Palette().IsOk())
    {
        TellNoPencil();
        CallAfter(&Pictorn::ShowGameNotFound);
    }
    return true;
}

void Pictorn::CreateControls()
{
    fileHistory = std::make_unique<RecentFiles>();
    commandBar.Build(this, *fileHistory);
    // The recently opened files are remembered between runs; loaded once the
    // File menu that lists them is there.
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->SetPath(kRecentFilesGroup);
        fileHistory->Load(*config);
        config->SetPath("/");
    }
    for (size_t i = 0; i < kPictureCommandCount; ++i)
    {
        const PictureCommand command = kPictureCommands[i].command;
        Bind(wxEVT_MENU, &Pictorn::OnPictureCommand, this, CommandBar::MenuId(command));
        Bind(wxEVT_MENU, &Pictorn::OnPictureCommand, this, CommandBar::ToolId(command));
    }

    view = new PictureView(this);
    view->SetHint("Open a picture with File > Open (Ctrl+O)");
    view->Bind(wxEVT_MOUSEWHEEL, &Pictorn::OnViewWheel, this);

    palettePanel = new PalettePanel(this);
    palettePanel->onPick = [this](int index) { ChooseDrawingEntry(index); };
    palettePanel->onShowUses = [this](int index) {
        const GamePalette& palette = game.Palette();
        view->ShowUses(wxColour(palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]));
        ShowStatus(palettePanel->Describe(index));
    };
    palettePanel->onHover = [this](int index) { ShowStatus(palettePanel->Describe(index)); };
    palettePanel->onReserve = [this](const PaletteEntrySet& reserved) { SetReserved(reserved); };
    palettePanel->onReplace = [this](int index) { ReplaceEntry(index); };
    // The preview above the palette, beside the view.
    preview = new PreviewPanel(this, view);
    preview->Hide();
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(preview, 0, wxEXPAND);
    side->Add(palettePanel, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(view, 1, wxEXPAND);
    sizer->Add(side, 0, wxEXPAND);
    SetSizer(sizer);
    ShowPaletteInPanel();

    // Long paths lose their middle, not their end ("... not found"); the
    // bar's tooltip holds the message whole (see ShowStatus).
    statusBar = new wxStatusBar(this, ID_STATUSBAR, wxST_SIZEGRIP | wxNO_BORDER | wxSTB_ELLIPSIZE_MIDDLE, "statusBar");
    statusBar->SetFieldsCount(3);
    SetStatusBar(statusBar);
    FitStatusFields();
}

// ---------------------------------------------------------------------------
// Picture state, undo and redo, view and zoom

void Pictorn::ShowHistory()
{
    commandBar.ShowHistory(state.UndoName(), state.RedoName());
    ShowTitle();
    const int dropped = state.GetDroppedSteps();
    if (dropped > 0)
        ShowStatus(dropped == 1 ? wxString("History full: oldest step dropped")
                                : wxString::Format("History full: %d dropped", dropped),
                   dropped == 1 ? wxString("History full: the oldest step was dropped")
                                : wxString::Format("History full: the %d oldest steps were dropped", dropped));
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

void Pictorn::ShowStatus(const wxString& text, const wxString& whole)
{
    SetStatusText(text, 0);
    const wxString tip = whole.empty() ? text : whole;
    if (tip.empty())
        statusBar->UnsetToolTip();
    else
        statusBar->SetToolTip(tip);
}

void Pictorn::ShowZoom()
{
    SetStatusText(wxString::Format("Zoom: %d%%", view->GetZoom()), 2);
    FitStatusFields();
    commandBar.EnableTool(ID_TOOL_ZOOM_IN, view->CanZoomIn());
    commandBar.EnableTool(ID_TOOL_ZOOM_OUT, view->CanZoomOut());
    GetMenuBar()->Enable(ID_MENU_ZOOM_IN, view->CanZoomIn());
    GetMenuBar()->Enable(ID_MENU_ZOOM_OUT, view->CanZoomOut());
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
    palettePanel->SetPicture(picture);
    SetStatusText(wxString::Format("Size: %d x %d", picture.GetWidth(), picture.GetHeight()), 1);
    commandBar.EnableTool(ID_TOOL_RESIZE, !IsStandardSize(picture));
    // A picture cut down to a small one zooms further.
    ShowZoom();
}

void Pictorn::OnZoomIn(wxCommandEvent&)
{
    if (view->ZoomIn())
        ShowZoom();
}

void Pictorn::OnZoomOut(wxCommandEvent&)
{
    if (view->ZoomOut())
        ShowZoom();
}

void Pictorn::OnFitToWindow(wxCommandEvent&)
{
    if (view->SetZoom(view->FitZoom()))
        ShowZoom();
}

void Pictorn::OnActualSize(wxCommandEvent&)
{
    if (view->SetZoom(100))
        ShowZoom();
}

void Pictorn::OnPixelGrid(wxCommandEvent&)
{
    view->ShowGrid(GetMenuBar()->IsChecked(ID_MENU_PIXEL_GRID));
    SaveSettings();
}

void Pictorn::OnNotInPalette(wxCommandEvent&)
{
    const bool on = GetMenuBar()->IsChecked(ID_MENU_NOT_IN_PALETTE);
    view->ShowNotInPalette(on ? &game.Palette() : nullptr);
    if (on && !game.Palette().IsOk())
        TellNoPalette();
    SaveSettings();
}

void Pictorn::OnViewWheel(wxMouseEvent& event)
{
    // Ctrl with the wheel zooms, one step a notch, about the picture pixel
    // under the pointer; the plain wheel scrolls.
    if (!event.ControlDown() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
    {
        event.Skip();
        return;
    }
    const bool zoomed = event.GetWheelRotation() > 0 ? view->ZoomInAt(event.GetPosition())
                                                     : view->ZoomOutAt(event.GetPosition());
    if (zoomed)
        ShowZoom();
}

void Pictorn::FinishChange()
{
    RefreshDisplay();
    // After the readout, which would hide a word about a dropped step.
    ShowHistory();
}

// ---------------------------------------------------------------------------
// Selection and the pixel readout

void Pictorn::OnSelectAll(wxCommandEvent&)
{
    view->SelectAll();
}

void Pictorn::OnSelectionChanged(wxCommandEvent&)
{
    const bool selected = view->HasSelection();
    for (size_t i = 0; i < kPictureCommandCount; ++i)
        if (kPictureCommands[i].needsArea)
        {
            GetMenuBar()->Enable(CommandBar::MenuId(kPictureCommands[i].command), selected);
            commandBar.EnableTool(CommandBar::ToolId(kPictureCommands[i].command), selected);
        }
    const wxRect& area = view->GetSelection();
    if (!selected)
        ShowStatus(wxString());
    else
        ShowStatus(wxString::Format("Sel. %dx%d at %d,%d", area.width, area.height, area.x, area.y),
                   wxString::Format("Selection: %d x %d pixels, its top left corner at %d, %d", area.width, area.height,
                                    area.x, area.y));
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
        palettePanel->SetPointerEntry(-1);
        ShowStatus(wxString());
        return;
    }
    const int r = picture.GetRed(pixel.x, pixel.y);
    const int g = picture.GetGreen(pixel.x, pixel.y);
    const int b = picture.GetBlue(pixel.x, pixel.y);
    wxString text = wxString::Format("%d,%d: %d %d %d", pixel.x, pixel.y, r, g, b);
    wxString whole = wxString::Format("Pixel %d, %d: red %d, green %d, blue %d", pixel.x, pixel.y, r, g, b);
    if (game.Palette().IsOk())
    {
        const int index = game.Palette().ExactIndex(r, g, b);
        palettePanel->SetPointerEntry(index);
        const bool reserved = game.Palette().IsReserved(index);
        text += index < 0 ? wxString(" none") : wxString::Format(reserved ? " #%d res." : " #%d", index);
        whole += index < 0 ? wxString(", not in the game palette")
                           : wxString::Format(reserved ? ", entry %d of the game palette, reserved"
                                                       : ", entry %d of the game palette",
                                              index);
    }
    ShowStatus(text, whole);
}

// ---------------------------------------------------------------------------
// Files

bool Pictorn::AskDiscardChanges()
{
    wxMessageDialog dialog(this, "Discard changes to current image?", "Pictorn",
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
        TellOutOfMemory(what);
        return false;
    }
}

void Pictorn::TellOutOfMemory(const char* what)
{
    Tell(wxString::Format("There is not enough memory to %s.\nThe picture is as it was.", what));
}

void Pictorn::Tell(const wxString& message)
{
    wxMessageBox(message, "Pictorn", wxOK | wxICON_ERROR, nullptr);
}

void Pictorn::OnOpen(wxCommandEvent&)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    const wxString wildcard = OpenDialogWildcard();
    wxFileDialog dialog(this, "Choose a picture", pictureFolder, wxEmptyString, wildcard, wxFD_OPEN, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    // The filter used last, if the dialog still has it (the readers
    // registered decide how many there are).
    const long filters = static_cast<long>(wildcard.Freq('|') + 1) / 2;
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        const long filter = config->ReadLong(kOpenFilterKey, 0);
        if (filter >= 0 && filter < filters)
            dialog.SetFilterIndex(static_cast<int>(filter));
    }
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Write(kOpenFilterKey, static_cast<long>(dialog.GetFilterIndex()));
    OpenChosenFile(dialog.GetPath(), dialog.GetFilterIndex());
}

void Pictorn::OpenChosenFile(const wxString& chosenPath, int filterIndex)
{
    wxString path = chosenPath;
    pictureFolder = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    Remember(kOpenFolderKey, pictureFolder);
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

void Pictorn::LoadPicture(const wxString& path, int frame)
{
    ShowStatus(wxString());
    const wxString fileName = wxFileName(path).GetFullName();
    if (!wxFileExists(path))
    {
        if (wxDirExists(path))
            Tell(wxString::Format("Cannot open %s: it is a folder", path));
        else if (wxFileName::Exists(path, wxFILE_EXISTS_ANY))
            Tell(wxString::Format("Cannot open %s: it is not a regular file", path));
        else
            ShowStatus(path + " not found");
        return;
    }
    // Load into a picture of its own, so that a failed load leaves the
    // current picture, view and history as they were.
    if (frame < 0)
    {
        const int frames = CountPictureFrames(path);
        if (frames > 1)
        {
            wxNumberEntryDialog question(
                this, wxString::Format("%s is an animation of %d frames.", wxFileName(path).GetFullName(), frames),
                "Open frame:", "Open animation", 1, 1, frames);
            if (question.ShowModal() != wxID_OK)
                return;
            frame = static_cast<int>(question.GetValue()) - 1;
        }
    }
    wxImage loaded;
    PictureLoad load;
    if (!WithinMemory("open the picture", [&] { return load = LoadPictureFile(path, loaded, frame), true; }))
        return;
    // The reader's own words, as pictorn-convert gives them; the picture
    // shown stays.
    if (!load.ok)
    {
        Tell(wxString::Format("Cannot open %s: %s", path, load.reason));
        return;
    }
    state.Load(loaded);
    // File > Save replaces only a file it writes again as the kind it was
    // read as; any other goes to Save As.
    NameThePicture(path, InPlaceSaveFormat(path, load.type) ? load.type : wxBITMAP_TYPE_INVALID);
    fileOnDisk = path;
    StartPicture(loaded);

    // A damaged file opens as far as it could be read, and says so.
    if (!load.reason.empty())
        Tell(wxString::Format("%s is damaged: %s.\nIt opened as far as it could be read; the part after the damage "
                              "is missing and shows as plain gray or black.",
                              fileName, load.reason));
}

void Pictorn::StartPicture(const wxImage& picture)
{
    view->OpenPicture(picture);
    palettePanel->SetPicture(picture);
    SetStatusText(wxString::Format("Size: %d x %d", picture.GetWidth(), picture.GetHeight()), 1);
    FitUnit();
    ShowZoom();
    ShowHistory();

    commandBar.EnableTool(ID_TOOL_SAVE, true);
    commandBar.EnableTool(ID_TOOL_COPY, true);
    commandBar.EnablePictureTools(true);
    commandBar.EnableTool(ID_TOOL_RESIZE, !IsStandardSize(picture));
}

void Pictorn::NameThePicture(const wxString& path, wxBitmapType type)
{
    picturePath = path;
    pictureType = type;
    fileHistory->AddFileToHistory(path);
    SaveFileHistory();
    const wxString fileName = wxFileName(path).GetFullName();
    baseName = fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.');
    ShowTitle();
}

void Pictorn::ShowTitle()
{
    if (!state.HasPicture())
        return;
    const wxString name = picturePath.empty() ? baseName : wxFileName(picturePath).GetFullName();
    SetTitle(wxString::Format("Pictorn: %s%s", name, state.IsModified() ? " *" : ""));
}

void Pictorn::FitUnit()
{
    if (IsStandardSize(state.GetPicture()))
        view->SetZoom(view->FitZoom());
}

void Pictorn::OnSave(wxCommandEvent& event)
{
    if (!state.HasPicture())
        return;
    const SaveFormat* format = SaveFormatOf(pictureType);
    if (picturePath.empty() || !format)
    {
        OnSaveAs(event);
        return;
    }
    SaveToFile(picturePath, *format);
}

void Pictorn::OnSaveAs(wxCommandEvent&)
{
    if (!state.HasPicture())
        return;
    wxString folder = RememberedFolder(kSaveFolderKey);
    if (folder.empty())
        folder = wxFileName(picturePath).GetPath(wxPATH_GET_VOLUME);
    SaveAsDialog dialog(this, folder, baseName);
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
        Tell("Unknown file type!");
        return;
    }
    // A name typed with one of the extensions gets that format, so that the
    // data always matches the name; the filter decides for other names.
    const SaveFormat& format = kSaveFormats[SaveFilterForName(chosenPath, filterIndex)];
    wxString path = chosenPath;
    if (!HasThreeLetterExtension(path))
        path += format.extension;
    SaveToFile(path, format);
}

bool Pictorn::SaveToFile(const wxString& path, const SaveFormat& format)
{
    if (format.type == wxBITMAP_TYPE_IFF && !IsStandardSize(state.GetPicture()))
    {
        wxMessageDialog question(this,
                                 "Image size does not match standard Warbrace unit illustration.\n"
                                 "Continue to save?",
                                 "Pictorn", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
        // Only Yes saves: Escape or the close box end the question with
        // Cancel.
        if (question.ShowModal() != wxID_YES)
            return false;
    }
    if (format.type == wxBITMAP_TYPE_IFF && !AskSaveOnReserved())
        return false;
    if (format.type == wxBITMAP_TYPE_JPEG)
        state.SetPictureOption(wxIMAGE_OPTION_QUALITY, jpegQuality);

    bool saved = false;
    wxString why;
    if (!WithinMemory("save the picture", [&] {
            // A colour that stands at a free and a reserved entry is stored
            // at the free one.
            wxImage picture = state.GetPicture();
            if (format.type == wxBITMAP_TYPE_IFF)
                SetReservedEntries(picture, game.Palette().reserved);
            return saved = SafeSaveImage(picture, path, format.type, &why), true;
        }))
        return false;
    if (!saved)
    {
        // The most common reason comes with what to do about it.
        const wxImage& picture = state.GetPicture();
        if (format.type == wxBITMAP_TYPE_IFF && !picture.HasPalette() && picture.CountColours(256) > 256)
            why += ": use Tools > Reduce colors first";
        Tell(why);
        return false;
    }
    // The history stays: a step back from here is a change again.
    state.MarkSaved();
    ShowHistory();
    NameThePicture(path, format.type);
    fileOnDisk = path;
    Remember(kSaveFolderKey, wxFileName(path).GetPath(wxPATH_GET_VOLUME));
    ShowStatus("Saved as " + path);
    return true;
}

bool Pictorn::AskSaveOnReserved()
{
    const GamePalette& palette = game.Palette();
    if (!palette.IsOk() || palette.reserved.none())
        return true;
    const int onReserved = CountInvalid(state.GetPicture(), palette).onReserved;
    if (onReserved == 0)
        return true;
    wxMessageDialog question(this,
                             wxString::Format(onReserved == 1 ? "%d pixel stands on a reserved palette entry.\n"
                                                              : "%d pixels stand on reserved palette entries.\n",
                                              onReserved) +
                                 "Continue to save?",
                             "Pictorn", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    return question.ShowModal() == wxID_YES;
}

void Pictorn::OnExitCommand(wxCommandEvent&)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    CloseNow();
}

void Pictorn::OnCloseWindow(wxCloseEvent& event)
{
    // The close box must not throw away unsaved work without asking.
    if (event.CanVeto() && state.IsModified() && !AskDiscardChanges())
    {
        event.Veto();
        return;
    }
    CloseNow();
}

void Pictorn::CloseNow()
{
    SaveWindowPlace();
    Destroy();
}

// ---------------------------------------------------------------------------
// Remembered settings

void Pictorn::LoadSettings()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    PlaceWindow(wxRect(config->ReadLong(kWindowX, 0), config->ReadLong(kWindowY, 0),
                       config->ReadLong(kWindowWidth, 0), config->ReadLong(kWindowHeight, 0)));
    if (config->ReadBool(kWindowMaximized, false))
        Maximize();

    jpegQuality = static_cast<int>(config->ReadLong(kJpegQualityKey, kDefaultJpegQuality));
    if (jpegQuality < kMinJpegQuality || jpegQuality > kMaxJpegQuality)
        jpegQuality = kDefaultJpegQuality;
    ColorMatching matching;
    if (ParseSetting(config->Read(kColorMatchingKey, wxString()), matching))
        reduce.matching = matching;
    DitherMethod dither;
    if (ParseSetting(config->Read(kDitherMethodKey, wxString()), dither))
        reduce.dither = dither;
    reduce.keepExact = config->ReadBool(kKeepExactKey, false);
    const long amount = config->ReadLong(kDitherAmountKey, kDefaultDitherAmount);
    reduce.ditherAmount = amount >= 0 && amount <= 100 ? static_cast<int>(amount) : kDefaultDitherAmount;

    const bool grid = config->ReadBool(kPixelGridKey, false);
    GetMenuBar()->Check(ID_MENU_PIXEL_GRID, grid);
    view->ShowGrid(grid);
    const bool mark = config->ReadBool(kNotInPaletteKey, false);
    GetMenuBar()->Check(ID_MENU_NOT_IN_PALETTE, mark);
    view->ShowNotInPalette(mark ? &game.Palette() : nullptr);
    // Shown at first when there is a palette to show.
    const bool panel = config->ReadBool(kPalettePanelKey, game.Palette().IsOk());
    GetMenuBar()->Check(ID_MENU_PALETTE_PANEL, panel);
    ShowPalettePanel(panel);
    const bool previewShown = config->ReadBool(kPreviewKey, false);
    GetMenuBar()->Check(ID_MENU_PREVIEW, previewShown);
    preview->Show(previewShown);
    Layout();
}

void Pictorn::PlaceWindow(const wxRect& remembered)
{
    // A place off every screen (a monitor since unplugged), or none, leaves
    // the window centred at its default size. Centring first would make
    // GTK keep the centred place.
    const int display = wxDisplay::GetFromPoint(remembered.GetTopLeft());
    if (remembered.width < 100 || remembered.height < 100 || display == wxNOT_FOUND)
    {
        Centre(wxBOTH);
        return;
    }
    // A size larger than the screen it is on is fitted to the screen.
    const wxRect screen = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    wxRect place = remembered;
    place.width = std::min(place.width, screen.width);
    place.height = std::min(place.height, screen.height);
    place.x = std::min(place.x, screen.GetRight() + 1 - place.width);
    place.y = std::min(place.y, screen.GetBottom() + 1 - place.height);
    SetSize(place);
#ifdef __WXGTK__
    // The window manager puts the window where it likes when it is first
    // shown, and the toolkit, which still has it at the place set, would
    // not move it: move it back once, when it is up.
    auto moved = std::make_shared<bool>(false);
    Bind(wxEVT_SHOW, [this, place, moved](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || *moved)
            return;
        *moved = true;
        CallAfter([this, place] { gtk_window_move(GTK_WINDOW(GetHandle()), place.x, place.y); });
    });
#endif
}

void Pictorn::SaveSettings()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    config->Write(kJpegQualityKey, jpegQuality);
    config->Write(kColorMatchingKey, wxString(SettingName(reduce.matching)));
    config->Write(kDitherMethodKey, wxString(SettingName(reduce.dither)));
    config->Write(kKeepExactKey, reduce.keepExact);
    config->Write(kDitherAmountKey, reduce.ditherAmount);
    config->Write(kPalettePanelKey, GetMenuBar()->IsChecked(ID_MENU_PALETTE_PANEL));
    config->Write(kPixelGridKey, GetMenuBar()->IsChecked(ID_MENU_PIXEL_GRID));
    config->Write(kPreviewKey, GetMenuBar()->IsChecked(ID_MENU_PREVIEW));
    config->Write(kNotInPaletteKey, GetMenuBar()->IsChecked(ID_MENU_NOT_IN_PALETTE));
    config->Flush();
}

void Pictorn::SaveWindowPlace()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || IsIconized())
        return;
    config->Write(kWindowMaximized, IsMaximized());
    // A maximised window keeps the place it had before.
    if (!IsMaximized())
    {
        const wxRect place = GetRect();
        config->Write(kWindowX, place.x);
        config->Write(kWindowY, place.y);
        config->Write(kWindowWidth, place.width);
        config->Write(kWindowHeight, place.height);
    }
    config->Flush();
}

// ---------------------------------------------------------------------------
// Game folder and palette

void Pictorn::ShowGameNotFound()
{
    if (game.Palette().IsOk())
        return;
    wxString problem = game.PaletteProblem();
    if (!problem.empty())
    {
        // The palette file is there but was refused: say why, once.
        problem[0] = wxToupper(problem[0]);
        wxMessageBox(problem + ".\n\nReduce colors and Highlight invalid have no game palette to work with until "
                               "the file is mended or another game folder is chosen with File > Game folder...",
                     "Pictorn", wxOK | wxICON_WARNING, this);
    }
    else if (!game.HasPaletteFile())
        wxMessageBox(game.NotFoundMessage(), "Pictorn", wxOK | wxICON_INFORMATION, this);
}

void Pictorn::TellNoPalette()
{
    ShowStatus("No palette: see File > Game folder",
               "No game palette: choose the game folder with File > Game folder...");
}

void Pictorn::TellNoPencil()
{
    ShowStatus("Pencil: see File > Game folder", "The pencil paints with the game palette: choose the game folder with File > Game folder...");
}

void Pictorn::OnChooseGameFolder(wxCommandEvent&)
{
    // A folder that is not there would leave the chooser in its list of
    // recent files; start at home then.
    const wxString start = wxDirExists(game.Folder()) ? game.Folder() : wxGetHomeDir();
    wxDirDialog dialog(this, "Choose the Warbrace folder (the one holding warbrace.pal)", start,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    UseGameFolder(dialog.GetPath());
}

bool Pictorn::UseGameFolder(const wxString& folder)
{
    if (!game.Use(folder))
    {
        ShowStatus("No usable warbrace.pal in " + folder + ": the game folder is unchanged");
        return false;
    }
    pictureFolder = game.PictureFolder();
    if (GetMenuBar()->IsChecked(ID_MENU_NOT_IN_PALETTE))
        view->ShowNotInPalette(&game.Palette());
    ShowPaletteInPanel();
    ShowStatus("Game palette loaded from " + folder);
    return true;
}

// ---------------------------------------------------------------------------
// Picture commands

void Pictorn::OnPictureCommand(wxCommandEvent& event)
{
    PictureCommand command;
    if (CommandBar::CommandOf(event.GetId(), command))
        RunPictureCommand(command);
}

CommandContext Pictorn::CurrentContext() const
{
    CommandContext context;
    context.palette = &game.Palette();
    context.reduce = reduce;
    context.area = view->GetSelection();
    return context;
}

bool Pictorn::RunPictureCommand(PictureCommand command)
{
    const PictureCommandInfo& info = CommandInfo(command);
    // What a command cannot work without (a picture, the palette, a
    // selection) the command itself reports.
    const CommandContext context = CurrentContext();
    // The reduction's figures compare the result with the picture before.
    const wxImage before = state.GetPicture();
    const int marginX = state.GetMarginX(), marginY = state.GetMarginY();

    CommandResult result;
    if (command == PictureCommand::Reduce && context.reduce.dither == kDitherOptimized)
        result = ReduceWithProgress(this, before, marginX, marginY, context);
    else
    {
        wxBusyCursor busy(wxHOURGLASS_CURSOR);
        result = ApplyPictureCommand(command, before, marginX, marginY, context);
    }
    if (result.outcome == CommandOutcome::Cancelled)
        ShowStatus("Reduce colors cancelled: the picture is unchanged");
    else if (result.outcome == CommandOutcome::OutOfMemory)
        TellOutOfMemory(info.task);
    else if (result.outcome == CommandOutcome::NoPalette)
        TellNoPalette();
    else if (result.outcome == CommandOutcome::NoFreeEntry)
        ShowStatus("Every entry is reserved", "Every palette entry is reserved: Reduce colors has none to use");
    if (result.outcome != CommandOutcome::Changed ||
        !ApplyStep(wxGetTranslation(info.label), result.picture, result.marginX, result.marginY))
        return false;

    if (info.needsArea)
        view->ClearSelection();
    if (command == PictureCommand::Resize || command == PictureCommand::Crop)
    {
        FitUnit();
        ShowZoom();
    }
    if (command == PictureCommand::HighlightInvalid)
    {
        const InvalidPixels& invalid = result.invalid;
        if (invalid.Total() == 0)
            ShowStatus("All pixels are in the game palette");
        else if (invalid.onReserved > 0)
            ShowStatus(wxString::Format("Not in palette: %d, reserved: %d", invalid.notInPalette, invalid.onReserved),
                       wxString::Format("%d pixels not in the palette, %d on reserved entries", invalid.notInPalette,
                                        invalid.onReserved));
        else
            ShowStatus(wxString::Format("Not in palette: %d", invalid.notInPalette),
                       wxString::Format(invalid.notInPalette == 1 ? "%d pixel is not in the game palette"
                                                                  : "%d pixels are not in the game palette",
                                        invalid.notInPalette));
    }
    else if (command == PictureCommand::Reduce)
    {
        // The picture has changed; without the memory to measure it, it
        // goes without its figures.
        ReductionFigures figures;
        try
        {
            if (MeasureReductionIn(before, result.picture, marginX, marginY, context.area, figures))
                ShowStatus(wxString::Format("Reduced: mean error %.1f", figures.meanError),
                           "Reduced: " + DescribeFigures(figures));
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    return true;
}

bool Pictorn::ApplyStep(const wxString& name, const wxImage& changed, int newMarginX, int newMarginY)
{
    if (!state.Change(changed, newMarginX, newMarginY, name))
        return false;
    ShowStatus(wxString());
    FinishChange();
    return true;
}

bool Pictorn::UseReduction(const ReductionSetting& setting)
{
    reduce.matching = setting.matching;
    reduce.dither = setting.dither;
    // Remembered as a choice in Preferences is.
    SaveSettings();
    return RunPictureCommand(PictureCommand::Reduce);
}

void Pictorn::OnCompareReductions(wxCommandEvent&)
{
    if (!state.HasPicture())
        return;
    if (!game.Palette().IsOk())
    {
        TellNoPalette();
        return;
    }
    CompareDialog dialog(this, state.GetPicture(), state.GetMarginX(), state.GetMarginY(), CurrentContext(),
                         ReductionSetting{reduce.matching, reduce.dither});
    if (dialog.ShowModal() == wxID_OK)
        UseReduction(dialog.GetChosen());
}

// ---------------------------------------------------------------------------
// Settings, clipboard and About

void Pictorn::OnPreferences(wxCommandEvent&)
{
    if (RunPreferencesDialog(this, jpegQuality, reduce))
        SaveSettings();
}

void Pictorn::OnCopy(wxCommandEvent&)
{
    // The selection, or else the whole picture, at its own pixels.
    const wxImage& picture = state.GetPicture();
    const wxRect whole = picture.IsOk() ? wxRect(picture.GetSize()) : wxRect();
    const wxRect area = view->HasSelection() ? view->GetSelection() : whole;
    if (area.IsEmpty() || area.width > kMaxCopySide || area.height > kMaxCopySide ||
        static_cast<long long>(area.width) * area.height > kMaxCopyPixels)
    {
        ShowStatus("Image not copied");
        return;
    }
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->Clear();
    bool copied = false;
    WithinMemory("copy the picture", [&] {
        // The whole picture shares its pixels with the clipboard until one
        // of them changes.
        const wxImage copy = area == whole ? picture : picture.GetSubImage(area);
#ifdef __WXGTK__
        copied = wxTheClipboard->SetData(new ClipboardPicture(copy));
#else
        copied = wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(copy)));
#endif
        return copied;
    });
    ShowStatus(copied ? "Image copied to clipboard" : "Image not copied");
    wxTheClipboard->Close();
}

void Pictorn::OnAbout(wxCommandEvent&)
{
    wxAboutBox(GetAboutInfo(game.Folder()), this);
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

// ---------------------------------------------------------------------------
// Palette panel, drawing colour, tools and reserved entries

void Pictorn::ShowPaletteInPanel()
{
    const GamePalette& palette = game.Palette();
    palettePanel->SetPalette(palette);
    const int drawing = palettePanel->GetDrawingEntry();
    if (palette.IsOk() && drawing < 0)
    {
        // The first entry the pencil may use, so that it paints at once.
        int first = 0;
        while (first < palette.Count() - 1 && palette.IsReserved(first))
            ++first;
        SetDrawingEntry(first);
    }
    else
        SetDrawingEntry(drawing);
    // The pencil and the fill paint palette entries only.
    GetMenuBar()->Enable(ID_MENU_TOOL_PENCIL, palette.IsOk());
    commandBar.EnableTool(ID_TOOL_PENCIL, palette.IsOk());
    GetMenuBar()->Enable(ID_MENU_TOOL_FILL, palette.IsOk());
    commandBar.EnableTool(ID_TOOL_FILL, palette.IsOk());
    commandBar.GetToolBar()->SetToolShortHelp(
        ID_TOOL_PENCIL, palette.IsOk() ? wxString("Pencil (P): paint with the drawing color")
                                       : wxString("Pencil: needs the game palette (File > Game folder...)"));
    if (!palette.IsOk() && (view->GetTool() == PictureView::Tool::Pencil || view->GetTool() == PictureView::Tool::Fill))
        ChooseTool(PictureView::Tool::Select);
}

void Pictorn::ShowPalettePanel(bool show)
{
    palettePanel->Show(show);
    Layout();
}

void Pictorn::OnPreview(wxCommandEvent&)
{
    preview->Show(GetMenuBar()->IsChecked(ID_MENU_PREVIEW));
    Layout();
    SaveSettings();
}

void Pictorn::OnPalettePanel(wxCommandEvent&)
{
    ShowPalettePanel(GetMenuBar()->IsChecked(ID_MENU_PALETTE_PANEL));
    SaveSettings();
}

void Pictorn::SetDrawingEntry(int index)
{
    const GamePalette& palette = game.Palette();
    if (index < 0 || index >= palette.Count())
        index = -1;
    palettePanel->SetDrawingEntry(index);
    view->SetDrawingColour(
        index < 0 ? wxNullColour
                  : wxColour(palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]));
}

bool Pictorn::ChooseTool(PictureView::Tool tool)
{
    bool chosen = true;
    if ((tool == PictureView::Tool::Pencil || tool == PictureView::Tool::Fill) && !game.Palette().IsOk())
    {
        TellNoPencil();
        tool = view->GetTool();
        chosen = false;
    }
    view->SetTool(tool);
    const bool fill = tool == PictureView::Tool::Fill;
    const int menu = tool == PictureView::Tool::Pencil   ? ID_MENU_TOOL_PENCIL
                     : tool == PictureView::Tool::Picker ? ID_MENU_TOOL_PICKER
                     : fill                              ? ID_MENU_TOOL_FILL
                                                         : ID_MENU_TOOL_SELECT;
    GetMenuBar()->Check(menu, true);
    commandBar.GetToolBar()->ToggleTool(fill ? ID_TOOL_FILL : menu - ID_MENU_TOOL_SELECT + ID_TOOL_SELECT, true);
    return chosen;
}

void Pictorn::OnChooseTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_MENU_TOOL_FILL || event.GetId() == ID_TOOL_FILL)
    {
        ChooseTool(PictureView::Tool::Fill);
        return;
    }
    const int which =
        event.GetId() >= ID_TOOL_SELECT ? event.GetId() - ID_TOOL_SELECT : event.GetId() - ID_MENU_TOOL_SELECT;
    ChooseTool(which == 1   ? PictureView::Tool::Pencil
               : which == 2 ? PictureView::Tool::Picker
                            : PictureView::Tool::Select);
}

void Pictorn::OnStroke(wxCommandEvent&)
{
    ApplyStep(_("Pencil"), view->StrokePicture(), state.GetMarginX(), state.GetMarginY());
}

void Pictorn::OnPick(wxCommandEvent& event)
{
    const wxImage& picture = state.GetPicture();
    const wxPoint pixel(event.GetInt(), static_cast<int>(event.GetExtraLong()));
    if (!picture.IsOk() || !wxRect(picture.GetSize()).Contains(pixel))
        return;
    if (!game.Palette().IsOk())
    {
        TellNoPalette();
        return;
    }
    const int index = game.Palette().ExactIndex(picture.GetRed(pixel.x, pixel.y), picture.GetGreen(pixel.x, pixel.y),
                                                picture.GetBlue(pixel.x, pixel.y));
    if (index < 0)
    {
        SetStatusText(
            wxString::Format("%d, %d is not in the palette: the drawing color is unchanged", pixel.x, pixel.y), 0);
        return;
    }
    ChooseDrawingEntry(index);
}

void Pictorn::ChooseDrawingEntry(int index)
{
    SetDrawingEntry(index);
    if (index < 0 || index >= game.Palette().Count())
        return;
    // A reserved entry may be chosen, but not without a word: what it paints
    // fails Check unit.
    if (game.Palette().IsReserved(index))
        ShowStatus(wxString::Format("Drawing color: entry %d, reserved", index),
                   wxString::Format("Drawing color: entry %d, which is reserved: the pixels painted with it fail "
                                    "Check unit and Highlight invalid",
                                    index));
    else
        ShowStatus(wxString::Format("Drawing color: entry %d", index));
}

void Pictorn::SetReserved(const PaletteEntrySet& reserved)
{
    game.SetReserved(reserved);
    ShowPaletteInPanel();
    if (GetMenuBar()->IsChecked(ID_MENU_NOT_IN_PALETTE))
        view->ShowNotInPalette(&game.Palette());
    SetStatusText(reserved.none() ? wxString("No palette entries are reserved")
                                  : "Reserved entries: " + FormatEntryList(reserved),
                  0);
}

bool Pictorn::ReserveEntries(const wxString& list, wxString& error)
{
    PaletteEntrySet reserved;
    if (!ParseEntryList(list, reserved, error))
        return false;
    SetReserved(reserved);
    return true;
}

void Pictorn::OnReservedEntries(wxCommandEvent&)
{
    if (!game.Palette().IsOk())
    {
        TellNoPalette();
        return;
    }
    wxString list = FormatEntryList(game.Palette().reserved);
    for (;;)
    {
        wxTextEntryDialog dialog(this,
                                 "The palette entries that Reduce colors must not use,\n"
                                 "as indices and ranges such as 0, 240-255:",
                                 "Reserved entries", list);
        if (dialog.ShowModal() != wxID_OK)
            return;
        list = dialog.GetValue();
        wxString error;
        if (ReserveEntries(list, error))
            return;
        // Asked again with the text as typed, to be mended.
        wxMessageBox(error, "Pictorn", wxOK | wxICON_ERROR, this);
    }
}

// ---------------------------------------------------------------------------
// Unit check and palette export

wxString Pictorn::CheckUnit() const
{
    const GamePalette& palette = game.Palette();
    if (!palette.IsOk())
        return "No game palette: choose the game folder with File > Game folder...";
    if (!state.HasPicture())
        return "There is no picture to check: open one with File > Open";
    UnitFile file;
    wxString name;
    if (!fileOnDisk.empty() && !state.IsModified() && wxFileExists(fileOnDisk))
    {
        // The file itself, as the game will read it.
        name = wxFileName(fileOnDisk).GetFullName();
        wxString error;
        if (!ReadUnitFile(fileOnDisk, file, error))
            return name + ":\n" + error;
    }
    else
    {
        // Not saved as it stands: only what the picture itself decides,
        // its size and its pixels; the file that Save writes gets the
        // palette as its colour map.
        name = "The picture as it stands (not saved)";
        file.picture = state.GetPicture();
        file.hasColorMap = true;
        for (int i = 0; i < palette.Count(); ++i)
            file.colorMap.insert(file.colorMap.end(),
                                 {palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]});
    }
    const std::vector<wxString> findings = UnitFindings(file, palette);
    if (findings.empty())
        return name + ": ok";
    wxString text = name + ":";
    for (const wxString& finding : findings)
        text += "\n" + finding;
    return text;
}

void Pictorn::OnCheckUnit(wxCommandEvent&)
{
    const wxString text = CheckUnit();
    wxMessageBox(text, "Pictorn", wxOK | (text.EndsWith(": ok") ? wxICON_INFORMATION : wxICON_WARNING), this);
}

void Pictorn::OnExportPalette(wxCommandEvent&)
{
    if (!game.Palette().IsOk())
    {
        TellNoPalette();
        return;
    }
    wxString wildcard;
    for (const PaletteFormatInfo& info : PaletteFormats())
        wildcard += wxString::Format("%s%s (*.%s)|*.%s", wildcard.empty() ? "" : "|", info.description, info.extension,
                                     info.extension);
    wxFileDialog dialog(this, "Export palette", pictureFolder, "warbrace." + wxString(PaletteFormats()[0].extension),
                        wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    ExportChosenPalette(dialog.GetPath(), dialog.GetFilterIndex());
}

void Pictorn::ExportChosenPalette(const wxString& chosenPath, int filterIndex)
{
    const std::vector<PaletteFormatInfo>& formats = PaletteFormats();
    wxString path = chosenPath;
    // A typed extension of one of the formats chooses it; else the filter
    // does, and its extension is added.
    PaletteFormat format;
    if (!PaletteFormatForName(path, format))
    {
        const PaletteFormatInfo& info = formats[filterIndex >= 0 && filterIndex < static_cast<int>(formats.size())
                                                    ? static_cast<size_t>(filterIndex)
                                                    : 0];
        format = info.format;
        path += "." + wxString(info.extension);
    }
    wxString error;
    if (!ExportPalette(game.Palette(), format, path, error))
    {
        wxMessageBox(error, "Pictorn", wxOK | wxICON_ERROR, this);
        return;
    }
    ShowStatus("Palette exported to " + path);
}

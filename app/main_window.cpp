#include "app/main_window.h"

#include <cstring>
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

#include "app/compare_dialog.h"
#include "app/file_kinds.h"
#include "app/remembered.h"
#include "app/save_dialog.h"
#include "icons/images.h"
#include "icons/pictorn_icon.h"
#include "picture_files/handlers.h"
#include "picture_files/image_files.h"
#include "picture_files/lbm_handler.h"
#include "game/palette_export.h"
#include "game/unit_check.h"
#include "ops/reduce.h"
#include "prefs/preferences.h"
#include "ops/reduce_settings.h"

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

// The Save As format of a file read as type; null for one Pictorn does not
// write.
const SaveFormat* SaveFormatOf(wxBitmapType type)
{
    for (size_t i = 0; i < kSaveFormatCount; ++i)
        if (kSaveFormats[i].type == type)
            return &kSaveFormats[i];
    return nullptr;
}

// Copy gives up beyond what the display system takes in one bitmap.
constexpr int kMaxCopySide = 32767;
constexpr long long kMaxCopyPixels = 1LL << 26;

// Files dropped on the window open as if chosen in the Open dialog. The
// opening waits until the drop is over, since it may ask a question.
class FileDropTarget : public wxFileDropTarget
{
public:
    explicit FileDropTarget(MainWindow* frame) : frame(frame) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.empty())
            return false;
        const wxString path = files[0];
        frame->CallAfter([frame = frame, path] { frame->OpenFile(path); });
        return true;
    }

private:
    MainWindow* frame;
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

wxIMPLEMENT_DYNAMIC_CLASS(MainWindow, wxFrame);

// The picture commands are bound to their ids in CreateControls, from the
// command table; Help is the application's.
// clang-format off
wxBEGIN_EVENT_TABLE(MainWindow, wxFrame)
    EVT_MENU(wxID_OPEN, MainWindow::OnOpen)
    EVT_MENU(ID_TOOL_OPEN, MainWindow::OnOpen)
    EVT_MENU(wxID_SAVE, MainWindow::OnSave)
    EVT_MENU(wxID_SAVEAS, MainWindow::OnSaveAs)
    EVT_MENU(ID_TOOL_SAVE, MainWindow::OnSaveAs)
    EVT_MENU(wxID_EXIT, MainWindow::OnExitCommand)
    EVT_MENU(ID_MENU_UNDO, MainWindow::OnUndo)
    EVT_MENU(ID_TOOL_UNDO, MainWindow::OnUndo)
    EVT_MENU(ID_MENU_REDO, MainWindow::OnRedo)
    EVT_MENU(ID_TOOL_REDO, MainWindow::OnRedo)
    EVT_MENU(wxID_COPY, MainWindow::OnCopy)
    EVT_MENU(ID_TOOL_COPY, MainWindow::OnCopy)
    EVT_MENU(ID_MENU_PREFERENCES, MainWindow::OnPreferences)
    EVT_MENU(ID_MENU_ZOOM_IN, MainWindow::OnZoomIn)
    EVT_MENU(ID_TOOL_ZOOM_IN, MainWindow::OnZoomIn)
    EVT_MENU(ID_MENU_ZOOM_OUT, MainWindow::OnZoomOut)
    EVT_MENU(ID_TOOL_ZOOM_OUT, MainWindow::OnZoomOut)
    EVT_MENU(ID_MENU_FIT_TO_WINDOW, MainWindow::OnFitToWindow)
    EVT_MENU(ID_MENU_ACTUAL_SIZE, MainWindow::OnActualSize)
    EVT_MENU(ID_MENU_PIXEL_GRID, MainWindow::OnPixelGrid)
    EVT_MENU(ID_MENU_NOT_IN_PALETTE, MainWindow::OnNotInPalette)
    EVT_MENU(ID_MENU_PALETTE_PANEL, MainWindow::OnPalettePanel)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_STROKE, MainWindow::OnStroke)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_PICK, MainWindow::OnPick)
    EVT_MENU(ID_MENU_CHECK_UNIT, MainWindow::OnCheckUnit)
    EVT_MENU(ID_MENU_EXPORT_PALETTE, MainWindow::OnExportPalette)
    EVT_MENU(ID_MENU_RESERVED_ENTRIES, MainWindow::OnReservedEntries)
    EVT_MENU(wxID_ABOUT, MainWindow::OnAbout)
    EVT_MENU(ID_MENU_SELECT_ALL, MainWindow::OnSelectAll)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_SELECTION, MainWindow::OnSelectionChanged)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_POINTER, MainWindow::OnPointerMoved)
    EVT_MENU(ID_MENU_GAME_FOLDER, MainWindow::OnChooseGameFolder)
    EVT_MENU(ID_MENU_COMPARE_REDUCTIONS, MainWindow::OnCompareReductions)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, MainWindow::OnRecentFile)
    EVT_CLOSE(MainWindow::OnCloseWindow)
    EVT_UPDATE_UI(wxID_ANY, MainWindow::OnUpdateUI)
wxEND_EVENT_TABLE()
// clang-format on

MainWindow::MainWindow()
{
    Init();
}

MainWindow::MainWindow(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                 long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

MainWindow::~MainWindow() = default;

void MainWindow::Init()
{
    view = nullptr;
    palettePanel = nullptr;
    statusBar = nullptr;
    game.Locate();
    pictureFolder = game.PictureFolder();
    const wxString opened = RememberedFolder(kOpenFolderKey);
    if (!opened.empty())
        pictureFolder = opened;
}

bool MainWindow::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                     long style)
{
    wxFrame::Create(parent, id, caption, pos, size, style, "frame");
    CreateControls();
    SetIcon(GetIconResource("cog.xpm"));
    Centre(wxBOTH);
    LoadSettings();
    SetDropTarget(new FileDropTarget(this));
    // The toolkit updates the toolbar when idle but the menus only when one
    // opens: their keys would act on states out of date.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        DoMenuUpdates();
        event.Skip();
    });
    // Told once the window is up, so that the message has it behind it.
    if (!game.Palette().IsOk())
    {
        TellNoPencil();
        CallAfter(&MainWindow::ShowGameNotFound);
    }
    return true;
}

void MainWindow::CreateControls()
{
    fileHistory = std::make_unique<wxFileHistory>();
    commandBar.Build(this, *fileHistory);
    // The recently opened files are remembered between runs; loaded once the
    // File menu that lists them is there.
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->SetPath(kRecentFilesGroup);
        fileHistory->Load(*config);
        config->SetPath("/");
    }
    // The commands and the tools by their tables' ids.
    const int commands = static_cast<int>(kPictureCommandCount);
    Bind(wxEVT_MENU, &MainWindow::OnPictureCommand, this, kFirstCommandMenuId, kFirstCommandMenuId + commands - 1);
    Bind(wxEVT_MENU, &MainWindow::OnPictureCommand, this, kFirstCommandToolId, kFirstCommandToolId + commands - 1);
    Bind(wxEVT_MENU, &MainWindow::OnChooseTool, this, kFirstToolMenuId, kFirstToolMenuId + kToolKindCount - 1);
    Bind(wxEVT_MENU, &MainWindow::OnChooseTool, this, kFirstToolButtonId, kFirstToolButtonId + kToolKindCount - 1);

    view = new PictureView(this);
    view->SetHint("Open a picture with File > Open (Ctrl+O)");
    view->Bind(wxEVT_MOUSEWHEEL, &MainWindow::OnViewWheel, this);

    palettePanel = new PalettePanel(this);
    palettePanel->onPick = [this](int index) { SetDrawingEntry(index); };
    palettePanel->onShowUses = [this](int index) {
        const GamePalette& palette = game.Palette();
        view->ShowUses(wxColour(palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]));
        ShowStatus(palettePanel->Describe(index));
    };
    palettePanel->onHover = [this](int index) { ShowStatus(palettePanel->Describe(index)); };
    palettePanel->onReserve = [this](const PaletteEntrySet& reserved) { SetReserved(reserved); };
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(view, 1, wxEXPAND);
    sizer->Add(palettePanel, 0, wxEXPAND);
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

void MainWindow::ShowHistory()
{
    commandBar.ShowHistory(state.UndoName(), state.RedoName());
    const int dropped = state.GetDroppedSteps();
    if (dropped > 0)
        ShowStatus(status::HistoryFull(dropped));
}

void MainWindow::FitStatusFields()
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

void MainWindow::ShowStatus(const StatusText& status)
{
    SetStatusText(status.text, 0);
    const wxString tip = status.whole.empty() ? status.text : status.whole;
    if (tip.empty())
        statusBar->UnsetToolTip();
    else
        statusBar->SetToolTip(tip);
}

void MainWindow::ShowZoom()
{
    SetStatusText(status::Zoom(view->GetZoom()), 2);
    FitStatusFields();
}

void MainWindow::OnUndo(wxCommandEvent&)
{
    if (state.Undo())
        FinishChange();
}

void MainWindow::OnRedo(wxCommandEvent&)
{
    if (state.Redo())
        FinishChange();
}

void MainWindow::RefreshDisplay()
{
    const wxImage& picture = state.GetPicture();
    if (!picture.IsOk())
        return;
    view->ShowPicture(picture);
    palettePanel->SetPicture(picture);
    SetStatusText(status::Size(picture.GetSize()), 1);
    // A picture cut down to a small one zooms further.
    ShowZoom();
}

void MainWindow::OnZoomIn(wxCommandEvent&)
{
    if (view->ZoomIn())
        ShowZoom();
}

void MainWindow::OnZoomOut(wxCommandEvent&)
{
    if (view->ZoomOut())
        ShowZoom();
}

void MainWindow::OnFitToWindow(wxCommandEvent&)
{
    if (view->SetZoom(view->FitZoom()))
        ShowZoom();
}

void MainWindow::OnActualSize(wxCommandEvent&)
{
    if (view->SetZoom(100))
        ShowZoom();
}

void MainWindow::OnPixelGrid(wxCommandEvent&)
{
    settings.pixelGrid = !settings.pixelGrid;
    view->ShowGrid(settings.pixelGrid);
    SaveSettings();
}

void MainWindow::OnNotInPalette(wxCommandEvent&)
{
    settings.notInPalette = !settings.notInPalette;
    view->ShowNotInPalette(settings.notInPalette ? &game.Palette() : nullptr);
    if (settings.notInPalette && !game.Palette().IsOk())
        TellNoPalette();
    SaveSettings();
}

void MainWindow::OnViewWheel(wxMouseEvent& event)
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

void MainWindow::OnUpdateUI(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    const wxImage& picture = state.GetPicture();
    PictureCommand command;
    if (CommandBar::CommandOf(id, command))
    {
        // A command that needs a selection waits for one; the buttons of
        // the others wait for a picture (Resize for one of another size).
        if (CommandInfo(command).needsArea)
            event.Enable(view->HasSelection());
        else if (id == CommandToolId(command))
            event.Enable(picture.IsOk() && (command != PictureCommand::Resize || !IsStandardSize(picture)));
        return;
    }
    PictureView::Tool tool;
    if (CommandBar::ToolOf(id, tool))
    {
        // The pencil paints palette entries only.
        if (tool == PictureView::Tool::Pencil)
            event.Enable(game.Palette().IsOk());
        event.Check(view->GetTool() == tool);
        return;
    }
    switch (id)
    {
    case ID_TOOL_SAVE:
    case ID_TOOL_COPY: event.Enable(picture.IsOk()); break;
    case ID_MENU_UNDO:
    case ID_TOOL_UNDO: event.Enable(state.CanUndo()); break;
    case ID_MENU_REDO:
    case ID_TOOL_REDO: event.Enable(state.CanRedo()); break;
    case ID_MENU_ZOOM_IN:
    case ID_TOOL_ZOOM_IN: event.Enable(view->CanZoomIn()); break;
    case ID_MENU_ZOOM_OUT:
    case ID_TOOL_ZOOM_OUT: event.Enable(view->CanZoomOut()); break;
    case ID_MENU_PIXEL_GRID: event.Check(settings.pixelGrid); break;
    case ID_MENU_NOT_IN_PALETTE: event.Check(settings.notInPalette); break;
    case ID_MENU_PALETTE_PANEL: event.Check(settings.palettePanel); break;
    default: event.Skip();
    }
}

void MainWindow::FinishChange()
{
    RefreshDisplay();
    // After the readout, which would hide a word about a dropped step.
    ShowHistory();
}

// ---------------------------------------------------------------------------
// Selection and the pixel readout

void MainWindow::OnSelectAll(wxCommandEvent&)
{
    view->SelectAll();
}

void MainWindow::OnSelectionChanged(wxCommandEvent&)
{
    ShowStatus(view->HasSelection() ? status::Selection(view->GetSelection()) : StatusText());
}

void MainWindow::OnPointerMoved(wxCommandEvent&)
{
    // While a selection is dragged the status bar shows the selection.
    if (view->IsSelecting())
        return;
    wxPoint pixel;
    const wxImage& picture = state.GetPicture();
    if (!view->GetPointerPixel(pixel) || !picture.IsOk() || !wxRect(picture.GetSize()).Contains(pixel))
    {
        palettePanel->SetPointerEntry(-1);
        ShowStatus(StatusText());
        return;
    }
    const unsigned char r = picture.GetRed(pixel.x, pixel.y);
    const unsigned char g = picture.GetGreen(pixel.x, pixel.y);
    const unsigned char b = picture.GetBlue(pixel.x, pixel.y);
    if (game.Palette().IsOk())
        palettePanel->SetPointerEntry(game.Palette().ExactIndex(r, g, b));
    ShowStatus(status::Pointer(pixel, r, g, b, game.Palette()));
}

// ---------------------------------------------------------------------------
// Files

bool MainWindow::AskDiscardChanges()
{
    wxMessageDialog dialog(this, "Discard changes to current image?", "Pictorn",
                           wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    // Only Yes discards: Escape or closing the question keeps the picture.
    return dialog.ShowModal() == wxID_YES;
}

template <class Step>
bool MainWindow::WithinMemory(const char* what, Step&& step)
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

void MainWindow::TellOutOfMemory(const char* what)
{
    Tell(wxString::Format("There is not enough memory to %s.\nThe picture is as it was.", what));
}

void MainWindow::Tell(const wxString& message)
{
    wxMessageBox(message, "Pictorn", wxOK | wxICON_ERROR, nullptr);
}

void MainWindow::OnOpen(wxCommandEvent&)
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

void MainWindow::OpenChosenFile(const wxString& chosenPath, int filterIndex)
{
    wxString path = chosenPath;
    pictureFolder = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    Remember(kOpenFolderKey, pictureFolder);
    if (filterIndex == 0 && !HasThreeLetterExtension(path))
        path = LbmFileFor(path);
    wxBusyCursor busy(wxHOURGLASS_CURSOR);
    LoadPicture(path);
}

void MainWindow::OpenFile(const wxString& path)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    OpenChosenFile(path, -1);
}

void MainWindow::OnRecentFile(wxCommandEvent& event)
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

void MainWindow::SaveFileHistory()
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

void MainWindow::LoadPicture(const wxString& path, int frame)
{
    ShowStatus(StatusText());
    const wxString fileName = wxFileName(path).GetFullName();
    // Loaded into a picture of its own, so that a failed load leaves the
    // current picture, view and history as they were.
    OpenedPicture opened;
    if (!WithinMemory("open the picture", [&] { return opened = OpenPicture(path, frame), true; }))
        return;
    if (frame < 0 && opened.frames > 1)
    {
        wxNumberEntryDialog question(this, wxString::Format("%s is an animation of %d frames.", fileName, opened.frames),
                                     "Open frame:", "Open animation", 1, 1, opened.frames);
        if (question.ShowModal() != wxID_OK)
            return;
        frame = static_cast<int>(question.GetValue()) - 1;
        if (frame > 0 && !WithinMemory("open the picture", [&] { return opened = OpenPicture(path, frame), true; }))
            return;
    }
    // The reader's own words, as pictorn-convert gives them; the picture
    // shown stays.
    switch (opened.problem)
    {
    case OpenProblem::None: break;
    case OpenProblem::NotFound: ShowStatus(path + " not found"); return;
    case OpenProblem::Folder: Tell(wxString::Format("Cannot open %s: it is a folder", path)); return;
    case OpenProblem::NotRegular: Tell(wxString::Format("Cannot open %s: it is not a regular file", path)); return;
    case OpenProblem::CannotOpen: Tell(wxString::Format("Cannot open %s: cannot open the file", path)); return;
    case OpenProblem::UnknownFormat:
        Tell(wxString::Format("Cannot open %s: not a picture format I can read", path));
        return;
    case OpenProblem::NoSuchFrame:
        Tell(wxString::Format("Cannot open %s: there is no frame %d", path, frame + 1));
        return;
    case OpenProblem::Unreadable: Tell(wxString::Format("Cannot open %s: %s", path, opened.reason)); return;
    }
    const wxImage loaded = opened.picture;
    state.Load(loaded);
    view->OpenPicture(loaded);
    palettePanel->SetPicture(loaded);

    NameThePicture(path, opened.kind);
    fileOnDisk = path;
    SetStatusText(status::Size(loaded.GetSize()), 1);
    ShowZoom();
    ShowHistory();

    // A damaged file opens as far as it could be read, and says so.
    if (!opened.damage.empty())
        Tell(wxString::Format("%s is damaged: %s.\nIt opened as far as it could be read; the part after the damage "
                              "is missing and shows as plain gray or black.",
                              fileName, opened.damage));
}

void MainWindow::NameThePicture(const wxString& path, wxBitmapType type)
{
    picturePath = path;
    pictureType = type;
    fileHistory->AddFileToHistory(path);
    SaveFileHistory();
    const wxString fileName = wxFileName(path).GetFullName();
    SetTitle(wxString::Format("Pictorn: %s", fileName));
    baseName = fileName.Find('.', true) == wxNOT_FOUND ? fileName : fileName.BeforeLast('.');
}

void MainWindow::OnSave(wxCommandEvent& event)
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

void MainWindow::OnSaveAs(wxCommandEvent&)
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

void MainWindow::SaveChosenFile(const wxString& chosenPath, int filterIndex)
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

bool MainWindow::SaveToFile(const wxString& path, const SaveFormat& format)
{
    if (format.type == wxBITMAP_TYPE_IFF && !IsStandardSize(state.GetPicture()))
    {
        wxMessageDialog question(this,
                                 "Image size does not match standard Warbrace unit illustration.\n"
                                 "Continue to save?",
                                 "Pictorn", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
        if (question.ShowModal() == wxID_NO)
            return false;
    }
    if (format.type == wxBITMAP_TYPE_JPEG)
        state.SetPictureOption(wxIMAGE_OPTION_QUALITY, settings.jpegQuality);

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

void MainWindow::OnExitCommand(wxCommandEvent&)
{
    if (state.IsModified() && !AskDiscardChanges())
        return;
    CloseNow();
}

void MainWindow::OnCloseWindow(wxCloseEvent& event)
{
    // The close box must not throw away unsaved work without asking.
    if (event.CanVeto() && state.IsModified() && !AskDiscardChanges())
    {
        event.Veto();
        return;
    }
    CloseNow();
}

void MainWindow::CloseNow()
{
    SaveWindowPlace();
    Destroy();
}

// ---------------------------------------------------------------------------
// Remembered settings

void MainWindow::LoadSettings()
{
    // The palette is shown at first when there is one to show.
    settings.palettePanel = game.Palette().IsOk();
    if (wxConfigBase* config = wxConfigBase::Get())
        ReadSettings(*config, settings);
    // A place off every screen (a monitor since unplugged) is not taken.
    const wxRect& place = settings.place;
    if (place.width >= 100 && place.height >= 100 && wxDisplay::GetFromPoint(place.GetTopLeft()) != wxNOT_FOUND)
        SetSize(place);
    if (settings.maximized)
        Maximize();
    view->ShowGrid(settings.pixelGrid);
    view->ShowNotInPalette(settings.notInPalette ? &game.Palette() : nullptr);
    ShowPalettePanel(settings.palettePanel);
}

void MainWindow::SaveSettings()
{
    if (wxConfigBase* config = wxConfigBase::Get())
        WriteSettings(*config, settings, RememberedGroup::Choices);
}

void MainWindow::SaveWindowPlace()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || IsIconized())
        return;
    settings.maximized = IsMaximized();
    WriteSettings(*config, settings, RememberedGroup::Maximized);
    // A maximised window keeps the place it had before.
    if (!IsMaximized())
    {
        settings.place = GetRect();
        WriteSettings(*config, settings, RememberedGroup::Place);
    }
}

// ---------------------------------------------------------------------------
// Game folder and palette

void MainWindow::ShowGameNotFound()
{
    if (game.Palette().IsOk() || game.HasPaletteFile())
        return;
    wxMessageBox(game.NotFoundMessage(), "Pictorn", wxOK | wxICON_INFORMATION, this);
}

void MainWindow::TellNoPalette()
{
    ShowStatus(status::NoPalette());
}

void MainWindow::TellNoPencil()
{
    ShowStatus(status::NoPencil());
}

void MainWindow::OnChooseGameFolder(wxCommandEvent&)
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

bool MainWindow::UseGameFolder(const wxString& folder)
{
    if (!game.Use(folder))
    {
        ShowStatus("No usable warbrace.pal in " + folder + ": the game folder is unchanged");
        return false;
    }
    pictureFolder = game.PictureFolder();
    if (settings.notInPalette)
        view->ShowNotInPalette(&game.Palette());
    ShowPaletteInPanel();
    ShowStatus("Game palette loaded from " + folder);
    return true;
}

// ---------------------------------------------------------------------------
// Picture commands

void MainWindow::OnPictureCommand(wxCommandEvent& event)
{
    PictureCommand command;
    if (CommandBar::CommandOf(event.GetId(), command))
        RunPictureCommand(command);
}

CommandContext MainWindow::CurrentContext() const
{
    CommandContext context;
    context.palette = &game.Palette();
    context.reduce = settings.reduce;
    context.area = view->GetSelection();
    return context;
}

bool MainWindow::RunPictureCommand(PictureCommand command)
{
    const PictureCommandInfo& info = CommandInfo(command);
    // What a command cannot work without (a picture, the palette, a
    // selection) the command itself reports.
    const CommandContext context = CurrentContext();
    // The reduction's figures compare the result with the picture before.
    const wxImage before = state.GetPicture();
    const int marginX = state.GetMarginX(), marginY = state.GetMarginY();

    CommandResult result;
    {
        wxBusyCursor busy(wxHOURGLASS_CURSOR);
        result = ApplyPictureCommand(command, before, marginX, marginY, context);
    }
    if (result.outcome == CommandOutcome::OutOfMemory)
        TellOutOfMemory(info.task);
    else if (result.outcome == CommandOutcome::NoPalette)
        TellNoPalette();
    else if (result.outcome == CommandOutcome::NoFreeEntry)
        ShowStatus(status::EveryEntryReserved());
    if (result.outcome != CommandOutcome::Changed ||
        !ApplyStep(wxGetTranslation(info.label), result.picture, result.marginX, result.marginY))
        return false;

    if (info.needsArea)
        view->ClearSelection();
    if (command == PictureCommand::HighlightInvalid)
    {
        ShowStatus(status::Invalid(result.invalid));
    }
    else if (command == PictureCommand::Reduce)
    {
        // The picture has changed; without the memory to measure it, it
        // goes without its figures.
        ReductionFigures figures;
        try
        {
            if (MeasureReduction(before, result.picture, marginX, marginY, figures))
                ShowStatus(status::Reduced(figures));
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    return true;
}

bool MainWindow::ApplyStep(const wxString& name, const wxImage& changed, int newMarginX, int newMarginY)
{
    if (!state.Change(changed, newMarginX, newMarginY, name))
        return false;
    ShowStatus(StatusText());
    FinishChange();
    return true;
}

bool MainWindow::UseReduction(const ReductionSetting& setting)
{
    settings.reduce.matching = setting.matching;
    settings.reduce.dither = setting.dither;
    return RunPictureCommand(PictureCommand::Reduce);
}

void MainWindow::OnCompareReductions(wxCommandEvent&)
{
    if (!state.HasPicture())
        return;
    if (!game.Palette().IsOk())
    {
        TellNoPalette();
        return;
    }
    CompareDialog dialog(this, state.GetPicture(), state.GetMarginX(), state.GetMarginY(), CurrentContext(),
                         ReductionSetting{settings.reduce.matching, settings.reduce.dither});
    if (dialog.ShowModal() == wxID_OK)
        UseReduction(dialog.GetChosen());
}

// ---------------------------------------------------------------------------
// Settings, clipboard and About

void MainWindow::OnPreferences(wxCommandEvent&)
{
    if (RunPreferencesDialog(this, settings.jpegQuality, settings.reduce))
        SaveSettings();
}

void MainWindow::OnCopy(wxCommandEvent&)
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

void MainWindow::OnAbout(wxCommandEvent&)
{
    wxAboutBox(GetAboutInfo(game.Folder()), this);
}

wxAboutDialogInfo MainWindow::GetAboutInfo(const wxString& gameFolder)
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

void MainWindow::ShowPaletteInPanel()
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
    // The pencil paints palette entries only.
    commandBar.GetToolBar()->SetToolShortHelp(
        ID_TOOL_PENCIL, palette.IsOk() ? wxString("Pencil (P): paint with the drawing color")
                                       : wxString("Pencil: needs the game palette (File > Game folder...)"));
    if (!palette.IsOk() && view->GetTool() == PictureView::Tool::Pencil)
        ChooseTool(PictureView::Tool::Select);
}

void MainWindow::ShowPalettePanel(bool show)
{
    palettePanel->Show(show);
    Layout();
}

void MainWindow::OnPalettePanel(wxCommandEvent&)
{
    settings.palettePanel = !settings.palettePanel;
    ShowPalettePanel(settings.palettePanel);
    SaveSettings();
}

void MainWindow::SetDrawingEntry(int index)
{
    const GamePalette& palette = game.Palette();
    if (index < 0 || index >= palette.Count())
        index = -1;
    palettePanel->SetDrawingEntry(index);
    view->SetDrawingColour(
        index < 0 ? wxNullColour
                  : wxColour(palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]));
}

bool MainWindow::ChooseTool(PictureView::Tool tool)
{
    bool chosen = true;
    if (tool == PictureView::Tool::Pencil && !game.Palette().IsOk())
    {
        TellNoPencil();
        tool = view->GetTool();
        chosen = false;
    }
    view->SetTool(tool);
    return chosen;
}

void MainWindow::OnChooseTool(wxCommandEvent& event)
{
    PictureView::Tool tool;
    if (CommandBar::ToolOf(event.GetId(), tool))
        ChooseTool(tool);
}

void MainWindow::OnStroke(wxCommandEvent&)
{
    ApplyStep(_("Pencil"), view->StrokePicture(), state.GetMarginX(), state.GetMarginY());
}

void MainWindow::OnPick(wxCommandEvent& event)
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
        ShowStatus(status::PickedNotInPalette(pixel));
        return;
    }
    SetDrawingEntry(index);
    ShowStatus(status::PickedEntry(index));
}

void MainWindow::SetReserved(const PaletteEntrySet& reserved)
{
    game.SetReserved(reserved);
    ShowPaletteInPanel();
    if (settings.notInPalette)
        view->ShowNotInPalette(&game.Palette());
    ShowStatus(status::Reserved(reserved));
}

bool MainWindow::ReserveEntries(const wxString& list, wxString& error)
{
    PaletteEntrySet reserved;
    if (!ParseEntryList(list, reserved, error))
        return false;
    SetReserved(reserved);
    return true;
}

void MainWindow::OnReservedEntries(wxCommandEvent&)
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
        wxMessageBox(error, "Reserved entries", wxOK | wxICON_ERROR, this);
    }
}

// ---------------------------------------------------------------------------
// Unit check and palette export

wxString MainWindow::CheckUnit() const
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

void MainWindow::OnCheckUnit(wxCommandEvent&)
{
    const wxString text = CheckUnit();
    wxMessageBox(text, "Pictorn", wxOK | (text.EndsWith(": ok") ? wxICON_INFORMATION : wxICON_WARNING), this);
}

void MainWindow::OnExportPalette(wxCommandEvent&)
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

void MainWindow::ExportChosenPalette(const wxString& chosenPath, int filterIndex)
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
        wxMessageBox(error, "Pictorn Error", wxOK | wxICON_ERROR, this);
        return;
    }
    ShowStatus("Palette exported to " + path);
}

#include "app/main_window.h"

#include <new>

#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/compare_dialog.h"
#include "app/remembered.h"
#include "app/tell.h"
#include "icons/images.h"
#include "icons/pictorn_icon.h"
#include "ops/reduce_settings.h"
#include "ops/unit_size.h"
#include "prefs/preferences.h"

wxIMPLEMENT_DYNAMIC_CLASS(MainWindow, wxFrame);

// The picture commands are bound to their ids in CreateControls, from the
// command table; Help is the application's.
// clang-format off
wxBEGIN_EVENT_TABLE(MainWindow, wxFrame)
    EVT_MENU(wxID_EXIT, MainWindow::OnExitCommand)
    EVT_MENU(ID_MENU_UNDO, MainWindow::OnUndo)
    EVT_MENU(ID_TOOL_UNDO, MainWindow::OnUndo)
    EVT_MENU(ID_MENU_REDO, MainWindow::OnRedo)
    EVT_MENU(ID_TOOL_REDO, MainWindow::OnRedo)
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
    EVT_MENU(ID_MENU_RESERVED_ENTRIES, MainWindow::OnReservedEntries)
    EVT_MENU(wxID_ABOUT, MainWindow::OnAbout)
    EVT_MENU(ID_MENU_SELECT_ALL, MainWindow::OnSelectAll)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_SELECTION, MainWindow::OnSelectionChanged)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_POINTER, MainWindow::OnPointerMoved)
    EVT_MENU(ID_MENU_GAME_FOLDER, MainWindow::OnChooseGameFolder)
    EVT_MENU(ID_MENU_COMPARE_REDUCTIONS, MainWindow::OnCompareReductions)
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
}

bool MainWindow::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    wxFrame::Create(parent, id, caption, pos, size, style, "frame");
    CreateControls();
    SetIcon(GetIconResource("cog.xpm"));
    Centre(wxBOTH);
    LoadSettings();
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
    view = new PictureView(this);
    view->SetHint("Open a picture with File > Open (Ctrl+O)");
    view->Bind(wxEVT_MOUSEWHEEL, &MainWindow::OnViewWheel, this);

    files = std::make_unique<FileCommands>(*this, state, *view, game, settings);
    files->onOpened = [this] {
        const wxImage& picture = state.GetPicture();
        view->OpenPicture(picture);
        palettePanel->SetPicture(picture);
        SetStatusText(status::Size(picture.GetSize()), 1);
        ShowZoom();
        ShowHistory();
    };
    files->onSaved = [this] { ShowHistory(); };
    files->showStatus = [this](const StatusText& text) { ShowStatus(text); };
    commandBar.Build(this, files->History());
    // Loaded once the File menu that lists them is there.
    files->LoadHistory();
    Bind(wxEVT_MENU, &FileCommands::OnOpen, files.get(), wxID_OPEN);
    Bind(wxEVT_MENU, &FileCommands::OnOpen, files.get(), ID_TOOL_OPEN);
    Bind(wxEVT_MENU, &FileCommands::OnSave, files.get(), wxID_SAVE);
    Bind(wxEVT_MENU, &FileCommands::OnSaveAs, files.get(), wxID_SAVEAS);
    Bind(wxEVT_MENU, &FileCommands::OnSaveAs, files.get(), ID_TOOL_SAVE);
    Bind(wxEVT_MENU, &FileCommands::OnCopy, files.get(), wxID_COPY);
    Bind(wxEVT_MENU, &FileCommands::OnCopy, files.get(), ID_TOOL_COPY);
    Bind(wxEVT_MENU, &FileCommands::OnRecentFile, files.get(), wxID_FILE1, wxID_FILE9);
    Bind(wxEVT_MENU, &FileCommands::OnCheckUnit, files.get(), ID_MENU_CHECK_UNIT);
    Bind(wxEVT_MENU, &FileCommands::OnExportPalette, files.get(), ID_MENU_EXPORT_PALETTE);
    // The commands and the tools by their tables' ids.
    const int commands = static_cast<int>(kPictureCommandCount);
    Bind(wxEVT_MENU, &MainWindow::OnPictureCommand, this, kFirstCommandMenuId, kFirstCommandMenuId + commands - 1);
    Bind(wxEVT_MENU, &MainWindow::OnPictureCommand, this, kFirstCommandToolId, kFirstCommandToolId + commands - 1);
    Bind(wxEVT_MENU, &MainWindow::OnChooseTool, this, kFirstToolMenuId, kFirstToolMenuId + kToolKindCount - 1);
    Bind(wxEVT_MENU, &MainWindow::OnChooseTool, this, kFirstToolButtonId, kFirstToolButtonId + kToolKindCount - 1);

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
    const bool zoomed =
        event.GetWheelRotation() > 0 ? view->ZoomInAt(event.GetPosition()) : view->ZoomOutAt(event.GetPosition());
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
            event.Enable(picture.IsOk() && (command != PictureCommand::Resize ||
                                            !IsStandardSize(picture.GetWidth(), picture.GetHeight())));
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
// Closing

void MainWindow::OnExitCommand(wxCommandEvent&)
{
    if (files->MayDiscardChanges())
        CloseNow();
}

void MainWindow::OnCloseWindow(wxCloseEvent& event)
{
    // The close box must not throw away unsaved work without asking.
    if (event.CanVeto() && !files->MayDiscardChanges())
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
    files->SetPictureFolder(game.PictureFolder());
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

/*
 * Builds the main frame and joins its parts, so that a user event ends in an updated picture,
 * view, palette panel and status bar. Create makes the controls first and then applies the
 * remembered settings to them. Events go either to the window's own handlers or straight to the
 * command objects, which report back through callbacks such as onOpened and onChanged. Those
 * callbacks redraw everything from the one PictureState, which the command objects are also given.
 * Enabled and checked states are not pushed but worked out afresh in OnUpdateUI whenever the
 * toolkit asks.
 */
#include "app/main_window.h"

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "app/remembered.h"
#include "app/window_place.h"
#include "icons/images.h"
#include "icons/pictorn_icon.h"
#include "ops/reduce_settings.h"
#include "ops/unit_size.h"
#include "prefs/preferences.h"

// Creating a window by class name needs the default constructor, which is why two-step
// construction is kept beside the full one.
wxIMPLEMENT_DYNAMIC_CLASS(Pictorn, wxFrame);

// The picture commands are bound to their ids in CreateControls, from the
// command table; Help is the application's.
// clang-format off
wxBEGIN_EVENT_TABLE(Pictorn, wxFrame)
    EVT_MENU(wxID_EXIT, Pictorn::OnExitCommand)
    EVT_MENU(ID_MENU_PREFERENCES, Pictorn::OnPreferences)
    EVT_MENU(ID_MENU_ZOOM_IN, Pictorn::OnZoom)
    EVT_MENU(ID_TOOL_ZOOM_IN, Pictorn::OnZoom)
    EVT_MENU(ID_MENU_ZOOM_OUT, Pictorn::OnZoom)
    EVT_MENU(ID_TOOL_ZOOM_OUT, Pictorn::OnZoom)
    EVT_MENU(ID_MENU_FIT_TO_WINDOW, Pictorn::OnZoom)
    EVT_MENU(ID_MENU_ACTUAL_SIZE, Pictorn::OnZoom)
    EVT_MENU(ID_MENU_PIXEL_GRID, Pictorn::OnViewToggle)
    EVT_MENU(ID_MENU_NOT_IN_PALETTE, Pictorn::OnViewToggle)
    EVT_MENU(ID_MENU_PALETTE_PANEL, Pictorn::OnViewToggle)
    EVT_MENU(ID_MENU_PREVIEW, Pictorn::OnViewToggle)
    EVT_MENU(wxID_ABOUT, Pictorn::OnAbout)
    EVT_MENU(ID_MENU_SELECT_ALL, Pictorn::OnSelectAll)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_SELECTION, Pictorn::OnSelectionChanged)
    EVT_COMMAND(ID_PICTURE_VIEW, EVT_PICTURE_POINTER, Pictorn::OnPointerMoved)
    EVT_CLOSE(Pictorn::OnCloseWindow)
    EVT_UPDATE_UI(wxID_ANY, Pictorn::OnUpdateUI)
wxEND_EVENT_TABLE()
// clang-format on

Pictorn::Pictorn()
{
    // Create has to follow before the window is used: until then the view, the status bar and the
    // command objects are null.
    Init();
}

Pictorn::Pictorn(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                       long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

Pictorn::~Pictorn() = default;

// Runs before the frame itself exists, so it may not touch any control. The game is located this
// early because CreateControls shows its palette and LoadSettings takes the palette panel's
// default from it.
void Pictorn::Init()
{
    view = nullptr;
    palettePanel = nullptr;
    statusBar = nullptr;
    game.Locate();
}

// CreateControls must come before LoadSettings, which calls into the view and both side panels
// without checking them for null. The palette test comes last, when there is a status bar to write
// to.
bool Pictorn::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    wxFrame::Create(parent, id, caption, pos, size, style, "frame");
    CreateControls();
    SetIcons(WindowIcons());
    LoadSettings();
    // The toolkit updates the toolbar when idle but the menus only when one
    // opens: their keys would act on states out of date.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Sends the update events for the menu items, which OnUpdateUI answers. Without it Ctrl+Z,
        // say, could stay disabled after a change until the Edit menu was next opened.
        DoMenuUpdates();
        // Passed on, so that other idle handlers still run.
        event.Skip();
    });
    // Told once the window is up, so that the message has it behind it.
    if (!game.Palette().IsOk())
    {
        statusBar->ShowMessage(status::NoPencil());
        CallAfter([this] { palette->ShowGameNotFound(); });
    }
    return true;
}

// The order of construction counts. The command bar is built from the file history, so files comes
// first; PaletteCommands takes the palette panel and the toolbar by reference, so both must exist;
// TouchUpCommands is given changes and files. The callbacks set early on use palettePanel, which
// is made further down, so they must not fire before this method is done.
void Pictorn::CreateControls()
{
    statusBar = new StatusBar(this);
    SetStatusBar(statusBar);
    view = new PictureView(this);
    view->SetHint("Open a picture with File > Open (Ctrl+O)");
    // A handler bound to the view itself runs ahead of the view's event table and gets the pointer
    // in the view's own coordinates, which ZoomInAt and ZoomOutAt are given.
    view->Bind(wxEVT_MOUSEWHEEL, &Pictorn::OnViewWheel, this);

    files = std::make_unique<FileCommands>(*this, state, *view, game, settings);
    // The view must have the new picture before FitUnit asks it for a fitting zoom, and ShowZoom
    // must follow FitUnit because it reads the zoom back from the view. ShowHistory is last, so
    // that its message about dropped steps is the one left standing.
    files->onOpened = [this] {
        const wxImage& picture = state.GetPicture();
        view->OpenPicture(picture);
        palettePanel->SetPicture(picture);
        statusBar->ShowSize(picture.GetSize());
        FitUnit();
        ShowZoom();
        ShowHistory();
    };
    // Saving leaves the pixels alone, so refreshing the history tools and the title is enough.
    files->onSaved = [this] { ShowHistory(); };
    files->showStatus = [this](const StatusText& text) { statusBar->ShowMessage(text); };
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
    // One binding for the nine consecutive ids of the recent files.
    Bind(wxEVT_MENU, &FileCommands::OnRecentFile, files.get(), wxID_FILE1, wxID_FILE9);
    Bind(wxEVT_MENU, &FileCommands::OnCheckUnit, files.get(), ID_MENU_CHECK_UNIT);
    Bind(wxEVT_MENU, &FileCommands::OnExportPalette, files.get(), ID_MENU_EXPORT_PALETTE);

    changes = std::make_unique<PictureChanges>(*this, state, *view, game, settings);
    changes->onChanged = [this] { FinishChange(); };
    changes->onRefit = [this] {
        FitUnit();
        ShowZoom();
    };
    changes->onSettingsChanged = [this] { SaveSettings(); };
    changes->showStatus = [this](const StatusText& text) { statusBar->ShowMessage(text); };
    // The commands and the tools by their tables' ids.
    const int commands = static_cast<int>(kPictureCommandCount);
    // Bind keeps this bare pointer and owns nothing, so the object must not be replaced while the
    // window can still get events. The same goes for the other command objects.
    PictureChanges* c = changes.get();
    // Bind's range includes both ends, hence the minus one: five commands starting at id 100 would
    // take 100 to 104. The ids therefore have to stay consecutive.
    Bind(wxEVT_MENU, &PictureChanges::OnPictureCommand, c, kFirstCommandMenuId, kFirstCommandMenuId + commands - 1);
    Bind(wxEVT_MENU, &PictureChanges::OnPictureCommand, c, kFirstCommandToolId, kFirstCommandToolId + commands - 1);
    for (int id : {ID_MENU_UNDO, ID_TOOL_UNDO})
        Bind(wxEVT_MENU, &PictureChanges::OnUndo, c, id);
    for (int id : {ID_MENU_REDO, ID_TOOL_REDO})
        Bind(wxEVT_MENU, &PictureChanges::OnRedo, c, id);
    Bind(wxEVT_MENU, &PictureChanges::OnCompareReductions, c, ID_MENU_COMPARE_REDUCTIONS);
    Bind(EVT_PICTURE_STROKE, &PictureChanges::OnStroke, c, ID_PICTURE_VIEW);

    palettePanel = new PalettePanel(this);
    // The preview above the palette, beside the view.
    preview = new PreviewPanel(this, view);
    // Hidden until LoadSettings applies the remembered toggle.
    preview->Hide();
    palette =
        std::make_unique<PaletteCommands>(*this, game, state, *view, *palettePanel, *commandBar.GetToolBar(), settings);
    // PaletteCommands calls this and onGameFolder without testing them, so both are set as soon as
    // it is made.
    palette->showStatus = [this](const StatusText& text) { statusBar->ShowMessage(text); };
    palette->onGameFolder = [this] { files->SetPictureFolder(game.PictureFolder()); };
    PaletteCommands* p = palette.get();
    Bind(wxEVT_MENU, &PaletteCommands::OnChooseTool, p, kFirstToolMenuId, kFirstToolMenuId + kToolKindCount - 1);
    Bind(wxEVT_MENU, &PaletteCommands::OnChooseTool, p, kFirstToolButtonId, kFirstToolButtonId + kToolKindCount - 1);
    Bind(wxEVT_MENU, &PaletteCommands::OnChooseGameFolder, p, ID_MENU_GAME_FOLDER);
    Bind(wxEVT_MENU, &PaletteCommands::OnReservedEntries, p, ID_MENU_RESERVED_ENTRIES);
    Bind(EVT_PICTURE_PICK, &PaletteCommands::OnPick, p, ID_PICTURE_VIEW);

    touchUps = std::make_unique<TouchUpCommands>(state, *view, game, *palettePanel, *changes, *files);
    touchUps->showStatus = [this](const StatusText& text) { statusBar->ShowMessage(text); };
    palettePanel->onReplace = [this](int index) { touchUps->ReplaceEntry(index); };
    Bind(wxEVT_MENU, &TouchUpCommands::OnPaste, touchUps.get(), wxID_PASTE);
    Bind(EVT_PICTURE_FILL, &TouchUpCommands::OnFill, touchUps.get(), ID_PICTURE_VIEW);
    Bind(EVT_PICTURE_MOVE, &TouchUpCommands::OnMovePixels, touchUps.get(), ID_PICTURE_VIEW);
    // The view takes all spare width, as the side column has proportion 0. Within the column the
    // preview keeps its own height and the palette gets the rest.
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(preview, 0, wxEXPAND);
    side->Add(palettePanel, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(view, 1, wxEXPAND);
    sizer->Add(side, 0, wxEXPAND);
    SetSizer(sizer);
    // Left to the end because it reaches the panel, the toolbar and the view, and picks the first
    // drawing entry.
    palette->ShowPalette();
}

// ---------------------------------------------------------------------------
// Picture state, undo and redo, view and zoom

void Pictorn::ShowHistory()
{
    // Opening, saving and every finished change come through here, so the title is refreshed here
    // too.
    commandBar.ShowHistory(state.UndoName(), state.RedoName());
    files->ShowTitle();
    const int dropped = state.GetDroppedSteps();
    if (dropped > 0)
        statusBar->ShowMessage(status::HistoryFull(dropped));
}

// A picture that is not of a standard size keeps the zoom the view already has. Only the view is
// changed, so callers follow with ShowZoom to bring the status bar into line.
void Pictorn::FitUnit()
{
    const wxImage& picture = state.GetPicture();
    if (IsStandardSize(picture.GetWidth(), picture.GetHeight()))
        view->SetZoom(view->FitZoom());
}

void Pictorn::ShowZoom()
{
    statusBar->ShowZoom(view->GetZoom());
}

// Unlike onOpened, this goes through ShowPicture and does not refit, so a change to the picture
// does not call for a new zoom here. Without a valid picture it leaves the display as it is.
void Pictorn::RefreshDisplay()
{
    const wxImage& picture = state.GetPicture();
    if (!picture.IsOk())
        return;
    view->ShowPicture(picture);
    palettePanel->SetPicture(picture);
    statusBar->ShowSize(picture.GetSize());
    // A picture cut down to a small one zooms further.
    ShowZoom();
}

// A menu item and its button share a case. The event table sends only one other id,
// ID_MENU_ACTUAL_SIZE, and that one takes the default branch; a new zoom id would land there too
// unless it gets its own case.
void Pictorn::OnZoom(wxCommandEvent& event)
{
    bool zoomed = false;
    switch (event.GetId())
    {
    case ID_MENU_ZOOM_IN:
    case ID_TOOL_ZOOM_IN: zoomed = view->ZoomIn(); break;
    case ID_MENU_ZOOM_OUT:
    case ID_TOOL_ZOOM_OUT: zoomed = view->ZoomOut(); break;
    case ID_MENU_FIT_TO_WINDOW: zoomed = view->SetZoom(view->FitZoom()); break;
    default: zoomed = view->SetZoom(100); // Actual size
    }
    if (zoomed)
        ShowZoom();
}

// Each case flips the setting first and then applies the new value, so the display and the check
// mark that OnUpdateUI draws from the setting agree. An unknown id returns before anything is laid
// out or saved.
void Pictorn::OnViewToggle(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case ID_MENU_PIXEL_GRID: view->ShowGrid(settings.pixelGrid = !settings.pixelGrid); break;
    case ID_MENU_NOT_IN_PALETTE:
        settings.notInPalette = !settings.notInPalette;
        // A null palette turns the marking off. The setting stays on even when the palette is
        // unusable; UseGameFolder then hands the view a palette once one is loaded.
        view->ShowNotInPalette(settings.notInPalette ? &game.Palette() : nullptr);
        if (settings.notInPalette && !game.Palette().IsOk())
            statusBar->ShowMessage(status::NoPalette());
        break;
    case ID_MENU_PALETTE_PANEL: palettePanel->Show(settings.palettePanel = !settings.palettePanel); break;
    case ID_MENU_PREVIEW: preview->Show(settings.preview = !settings.preview); break;
    default: return;
    }
    // Showing or hiding a child does not rerun the sizer by itself; this gives the freed width to
    // the view or takes it back.
    Layout();
    SaveSettings();
}

void Pictorn::OnViewWheel(wxMouseEvent& event)
{
    // Ctrl with the wheel zooms, one step a notch, about the picture pixel
    // under the pointer; the plain wheel scrolls.
    if (!event.ControlDown() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
    {
        // The view's own handling runs only if the event is skipped; without this the plain wheel
        // would do nothing.
        event.Skip();
        return;
    }
    // Rotation is positive when the wheel turns away from the user, and that zooms in.
    const bool zoomed =
        event.GetWheelRotation() > 0 ? view->ZoomInAt(event.GetPosition()) : view->ZoomOutAt(event.GetPosition());
    if (zoomed)
        ShowZoom();
}

// Answers for every id in three stages: the picture commands, then the tools, then the fixed ids
// in the switch. The first stage that knows the id ends the search, so an id in the command or
// tool tables never reaches the switch.
void Pictorn::OnUpdateUI(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    const wxImage& picture = state.GetPicture();
    // Read only after CommandOf has matched the id; the same holds for the tool below.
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
        if (InfoOf(tool).NeedsPalette())
            event.Enable(game.Palette().IsOk());
        // Menu item and button both compare with the view's current tool, so a refused choice
        // shows the old tool as checked again.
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
    case ID_MENU_PREVIEW: event.Check(settings.preview); break;
    // Ids unknown here are passed on, so that another handler may set their state.
    default: event.Skip();
    }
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
    // The empty text clears the figures of a selection that is gone.
    statusBar->ShowMessage(view->HasSelection() ? status::Selection(view->GetSelection()) : StatusText());
}

void Pictorn::OnPointerMoved(wxCommandEvent&)
{
    // While a selection is dragged the status bar shows the selection.
    if (view->IsSelecting())
        return;
    wxPoint pixel;
    const wxImage& picture = state.GetPicture();
    // GetPointerPixel comes first because it fills in the pixel, and the bounds test guards the
    // colour reads below. In a picture of 100 by 80, x from 0 to 99 and y from 0 to 79 pass; x =
    // 100 counts as outside and clears the readout.
    if (!view->GetPointerPixel(pixel) || !picture.IsOk() || !wxRect(picture.GetSize()).Contains(pixel))
    {
        palettePanel->SetPointerEntry(-1);
        statusBar->ShowMessage(StatusText());
        return;
    }
    const unsigned char r = picture.GetRed(pixel.x, pixel.y);
    const unsigned char g = picture.GetGreen(pixel.x, pixel.y);
    const unsigned char b = picture.GetBlue(pixel.x, pixel.y);
    // ExactIndex gives a negative index for a colour that is not in the palette. It is passed on
    // as it is, which has the same effect as the -1 above.
    if (game.Palette().IsOk())
        palettePanel->SetPointerEntry(game.Palette().ExactIndex(r, g, b));
    statusBar->ShowMessage(status::Pointer(pixel, r, g, b, game.Palette()));
}

// ---------------------------------------------------------------------------
// Closing

void Pictorn::OnExitCommand(wxCommandEvent&)
{
    // Calls CloseNow and not Close(), whose close event would lead to OnCloseWindow and ask the
    // same question again.
    if (files->MayDiscardChanges())
        CloseNow();
}

void Pictorn::OnCloseWindow(wxCloseEvent& event)
{
    // The close box must not throw away unsaved work without asking.
    if (event.CanVeto() && !files->MayDiscardChanges())
    {
        event.Veto();
        return;
    }
    CloseNow();
}

void Pictorn::CloseNow()
{
    // The place is read while the window still stands. Destroy puts off deleting a frame until
    // pending events are done, so the handler that called can return normally.
    SaveWindowPlace();
    Destroy();
}

// ---------------------------------------------------------------------------
// Remembered settings

void Pictorn::LoadSettings()
{
    // The palette is shown at first when there is one to show.
    settings.palettePanel = game.Palette().IsOk();
    // Read over the defaults set so far; with no config object those defaults stand.
    if (wxConfigBase* config = wxConfigBase::Get())
        ReadSettings(*config, settings);
    // Placed before it is maximised, so that restoring the window returns it to the remembered
    // place.
    PlaceWindow(*this, settings.place);
    if (settings.maximized)
        Maximize();
    // Applied directly, since going through OnViewToggle would flip each setting and save it
    // again.
    view->ShowGrid(settings.pixelGrid);
    view->ShowNotInPalette(settings.notInPalette ? &game.Palette() : nullptr);
    palettePanel->Show(settings.palettePanel);
    preview->Show(settings.preview);
    Layout();
}

void Pictorn::SaveSettings()
{
    // Writes the choices only. The place and the maximised state are groups of their own, written
    // on closing by SaveWindowPlace.
    if (wxConfigBase* config = wxConfigBase::Get())
        WriteSettings(*config, settings, RememberedGroup::Choices);
}

void Pictorn::SaveWindowPlace()
{
    wxConfigBase* config = wxConfigBase::Get();
    // A minimised window has no useful place, so whatever was stored before is kept.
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

// ---------------------------------------------------------------------------
// Settings, clipboard and About

void Pictorn::OnPreferences(wxCommandEvent&)
{
    // Nothing is written when the dialog returns false.
    if (RunPreferencesDialog(this, settings.jpegQuality, settings.reduce))
        SaveSettings();
}

void Pictorn::OnAbout(wxCommandEvent&)
{
    wxAboutBox(GetAboutInfo(game.Folder()), this);
}

// Static and given the folder, so the fields can be filled without a window. An empty folder is
// shown as "none".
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

// ---------------------------------------------------------------------------
// Unit check and palette export

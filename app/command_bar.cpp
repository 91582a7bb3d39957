/*
 * Puts the frame's menus, toolbar and shortcut keys together and turns ids back into tools and
 * picture commands. Build does the work in one pass: accelerators and the key hook first, then the
 * menu bar, then the toolbar. Much of what it shows comes from the tables kToolInfo and
 * kPictureCommands, and menu and toolbar entries get ids from separate ranges. ToolOf and
 * CommandOf undo that numbering for code that receives an id. ShowHistory relabels Undo and Redo
 * and needs the menu bar that Build has put on the frame. RecentFiles lets the toolkit update its
 * history menus first and then overwrites their labels.
 */
#include "app/command_bar.h"

#include <exception>
#include <initializer_list>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/textentry.h>

#include "app/ids.h"
#include "app/tools.h"
#include "icons/images.h"

namespace {

// A menu item that shows only the help text it is given: for an empty one
// of a stock command the toolkit would put in its own ("Quit this program").
class MenuItem : public wxMenuItem
{
public:
    MenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help)
        : wxMenuItem(menu, id, label, help, wxITEM_NORMAL)
    {
        // Set after the base constructor has run, so it replaces whatever help text that
        // constructor settled on, and an empty string stays empty.
        m_help = help;
    }
};

// One row of a menu table. The strings are untranslated; MakeMenu translates label and help. Help
// and icon may be null, and a row whose id is wxID_SEPARATOR needs no strings at all.
struct MenuEntry
{
    int id;
    const char* label;
    const char* help;
    const char* icon;
};

// The menu owns the item once it is appended. The bitmap goes on before that, since a port may
// build the native item at the moment of appending. An empty icon name leaves the item without a
// picture.
void Append(wxMenu* menu, int id, const wxString& label, const wxString& help, const wxString& icon)
{
    auto* item = new MenuItem(menu, id, label, help);
    if (!icon.empty())
        item->SetBitmap(GetBitmapBundle(icon));
    menu->Append(item);
}

// The caller receives a menu that nothing owns yet and must hand it to a menu bar. A null help
// becomes an empty string, which MenuItem then keeps blank even for stock ids.
wxMenu* MakeMenu(std::initializer_list<MenuEntry> entries)
{
    auto* menu = new wxMenu;
    for (const MenuEntry& e : entries)
    {
        // Tested before the label is read, because separator rows carry a null label.
        if (e.id == wxID_SEPARATOR)
            menu->AppendSeparator();
        else
            Append(menu, e.id, wxGetTranslation(e.label), e.help ? wxGetTranslation(e.help) : wxString(),
                   e.icon ? wxString(e.icon) : wxString());
    }
    return menu;
}

// Takes a name without extension: "crop" gives "crop.xpm", or "crop_disabled.xpm" when disabled is
// true. The images in kToolInfo are passed on as they are and do not go through here.
wxString ImageFile(const char* image, bool disabled)
{
    return wxString(image) + (disabled ? "_disabled.xpm" : ".xpm");
}

} // namespace

// A new file goes to the top and shifts the others, and the toolkit rewrites its labels as it does
// so. Relabel therefore has to come second, as in the other overrides.
void RecentFiles::AddFileToHistory(const wxString& file)
{
    wxFileHistory::AddFileToHistory(file);
    Relabel();
}

void RecentFiles::RemoveFileFromHistory(size_t i)
{
    wxFileHistory::RemoveFileFromHistory(i);
    Relabel();
}

void RecentFiles::AddFilesToMenu()
{
    wxFileHistory::AddFilesToMenu();
    Relabel();
}

void RecentFiles::AddFilesToMenu(wxMenu* menu)
{
    wxFileHistory::AddFilesToMenu(menu);
    Relabel();
}

// Goes through each menu registered with the history and finds the items by id: the file at index
// i has the id GetBaseId() + i. Index 0 becomes "&1 " followed by the path, so the digit is also
// the mnemonic.
void RecentFiles::Relabel()
{
    for (wxList::compatibility_iterator node = GetMenus().GetFirst(); node; node = node->GetNext())
    {
        auto* menu = static_cast<wxMenu*>(node->GetData());
        for (size_t i = 0; i < GetCount(); ++i)
        {
            const int id = GetBaseId() + static_cast<int>(i);
            wxString path = GetHistoryFile(i);
            // A single ampersand in a label marks a mnemonic and would vanish from the path;
            // doubled, "a&b.png" shows as written.
            path.Replace("&", "&&");
            // A registered menu need not hold an item for each file yet, and SetLabel must not be
            // called for an id the menu lacks.
            if (menu->FindItem(id))
                menu->SetLabel(id, wxString::Format("&%d %s", static_cast<int>(i + 1), path));
        }
    }
}

// Either range starts at its own first id and follows the order of ToolKind, so kFirstToolButtonId
// + 2 yields the kind with value 2, as does kFirstToolMenuId + 2. When the result is false, tool
// is left untouched.
bool CommandBar::ToolOf(int id, ToolKind& tool)
{
    for (int first : {kFirstToolMenuId, kFirstToolButtonId})
        if (id >= first && id < first + kToolKindCount)
        {
            tool = static_cast<ToolKind>(id - first);
            return true;
        }
    return false;
}

// Works like ToolOf and relies on PictureCommand counting up from zero without gaps. On false,
// command keeps its old value.
bool CommandBar::CommandOf(int id, PictureCommand& command)
{
    const int count = static_cast<int>(kPictureCommandCount);
    for (int first : {kFirstCommandMenuId, kFirstCommandToolId})
        if (id >= first && id < first + count)
        {
            command = static_cast<PictureCommand>(id - first);
            return true;
        }
    return false;
}

void CommandBar::Build(wxFrame* owner, wxFileHistory& history)
{
    frame = owner;
    // The first six are the program's own; the rest are the keys other
    // picture programs have taught people (plus and minus with or without
    // Shift and on the number pad, Ctrl+Q, Ctrl+Shift+S, Ctrl+V and F1).
    wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL, 'C', wxID_COPY},
        {wxACCEL_CTRL, 'X', wxID_EXIT},
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'A', wxID_SAVEAS},
        {wxACCEL_CTRL, 'S', wxID_SAVE},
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
        {wxACCEL_CTRL, '0', ID_MENU_FIT_TO_WINDOW},
        {wxACCEL_CTRL, '1', ID_MENU_ACTUAL_SIZE},
        {wxACCEL_CTRL, 'Q', wxID_EXIT},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', wxID_SAVEAS},
        {wxACCEL_CTRL, 'V', wxID_PASTE},
        {wxACCEL_NORMAL, WXK_F1, ID_MENU_HELP},
    };
    frame->SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(keys), keys));
    // The tools' letters, shown in the Tools menu, have no modifier: GTK
    // gives such a key to the window that has the focus before the menus
    // see it, so they are taken here first. A text field keeps its letters.
    frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Requiring no modifier leaves Shift+A to About and Ctrl+O to Open. The hook reports
        // letters in upper case, so the keys in kToolInfo must be upper case too. With no focused
        // window the cast gives null and the letter still picks a tool. The handler captures this,
        // so the CommandBar must live as long as the frame can receive keys.
        if (event.GetModifiers() == wxMOD_NONE && !dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()))
            for (const ToolInfo& t : kToolInfo)
                if (event.GetKeyCode() == t.key[0])
                {
                    // The key is turned into the same event that the Tools menu item sends, so one
                    // handler serves both. Returning without Skip consumes the key.
                    wxCommandEvent command(wxEVT_MENU, ToolMenuId(t.kind));
                    command.SetEventObject(frame);
                    frame->ProcessWindowEvent(command);
                    return;
                }
        event.Skip();
    });

    auto* menuBar = new wxMenuBar;
    wxMenu* fileMenu = MakeMenu({
        {wxID_OPEN, "Open...\tCtrl+O", "Open an image file", "folder_image.xpm"},
        {wxID_SAVE, "Save\tCtrl+S", "Save again to the same file", nullptr},
        {wxID_SAVEAS, "Save as...\tCtrl+A", nullptr, "picture_save.xpm"},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
        {ID_MENU_GAME_FOLDER, "Game folder...", "Choose the Warbrace folder", nullptr},
        {ID_MENU_EXPORT_PALETTE, "Export palette...", "Save the palette for painting", nullptr},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
        {wxID_EXIT, "Exit\tCtrl+X", nullptr, "door_out.xpm"},
    });
    // The recently opened files go at the bottom, below Exit.
    history.UseMenu(fileMenu);
    // UseMenu only registers the menu; files already in the history are not listed until
    // AddFilesToMenu is called.
    menuBar->Append(fileMenu, _("&File"));
    menuBar->Append(MakeMenu({
                        {ID_MENU_UNDO, "Undo\tCtrl+Z", "Undo last image modification", "arrow_undo.xpm"},
                        {ID_MENU_REDO, "Redo\tCtrl+Y", "Redo last image modification", "arrow_redo.xpm"},
                        {wxID_COPY, "Copy\tCtrl+C", nullptr, "page_copy.xpm"},
                        {wxID_PASTE, "Paste\tCtrl+V", "Paste from the clipboard", nullptr},
                        {ID_MENU_SELECT_ALL, "Select all", "Select the whole image", nullptr},
                        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
                        {ID_MENU_PREFERENCES, "Preferences...", "Change the settings", nullptr},
                    }),
                    _("&Edit"));
    // The rows end with a separator because the check items that follow cannot be described by a
    // MenuEntry and are appended by hand.
    wxMenu* viewMenu = MakeMenu({
        {ID_MENU_ZOOM_IN, "Zoom in\tCtrl++", "Magnify image", "zoom_in.xpm"},
        {ID_MENU_ZOOM_OUT, "Zoom out\tCtrl+-", "Reduce displayed image size", "zoom_out.xpm"},
        {ID_MENU_FIT_TO_WINDOW, "Fit to window\tCtrl+0", "Show the whole image", nullptr},
        {ID_MENU_ACTUAL_SIZE, "Actual size\tCtrl+1", "Show the image at 100%", nullptr},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
    });
    viewMenu->AppendCheckItem(ID_MENU_PIXEL_GRID, _("Pixel grid"), _("Pixel edges from 400% up"));
    viewMenu->AppendCheckItem(ID_MENU_NOT_IN_PALETTE, _("Show pixels not in palette"),
                              _("Mark pixels not in the palette"));
    viewMenu->AppendCheckItem(ID_MENU_PALETTE_PANEL, _("Palette"), _("Show the game palette"));
    viewMenu->AppendCheckItem(ID_MENU_PREVIEW, _("Preview"), _("Whole picture at game size"));
    menuBar->Append(viewMenu, _("&View"));
    wxMenu* toolsMenu = new wxMenu;
    // What a press on the image does; the letters choose them without Ctrl.
    for (const ToolInfo& t : kToolInfo)
        toolsMenu->AppendRadioItem(ToolMenuId(t.kind), wxGetTranslation(t.label) + "\t" + t.key,
                                   wxGetTranslation(t.help));
    // Adjacent radio items form one group, and the separator closes the tools' group.
    toolsMenu->AppendSeparator();
    for (size_t i = 0; i < kPictureCommandCount; ++i)
    {
        const PictureCommandInfo& info = kPictureCommands[i];
        wxString label = wxGetTranslation(info.label);
        // The text after the tab is what the toolkit reads as the shortcut; a command without one
        // has a null accelerator.
        if (info.accelerator)
            label += wxString("\t") + info.accelerator;
        Append(toolsMenu, CommandMenuId(info.command), label, wxGetTranslation(info.help),
               ImageFile(info.image, false));
    }
    Append(toolsMenu, ID_MENU_COMPARE_REDUCTIONS, _("Compare reductions..."),
           _("Compare every reduction"), wxString());
    toolsMenu->AppendSeparator();
    Append(toolsMenu, ID_MENU_CHECK_UNIT, _("Check unit"), _("Check as the game reads it"), wxString());
    Append(toolsMenu, ID_MENU_RESERVED_ENTRIES, _("Reserved entries..."), _("Entries Reduce must not use"), wxString());
    menuBar->Append(toolsMenu, _("&Tools"));
    menuBar->Append(MakeMenu({
                        {ID_MENU_HELP, "Help\tF1", "Display program help", "help.xpm"},
                        {wxID_ABOUT, "About...\tShift+A", nullptr, nullptr},
                    }),
                    _("&Help"));
    frame->SetMenuBar(menuBar);
    // Comes after SetMenuBar because it fetches the menu bar from the frame. The toolbar does not
    // exist yet, so only the menu labels are set here.
    ShowHistory(wxString(), wxString());

    toolBar = frame->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, ID_TOOLBAR, "toolbar");
    // The images come as bundles, from which the toolbar takes the size the
    // screen's density asks for (16 pixels at 96 DPI, 24 at 144, 32 at 192).
    // Which buttons are enabled the window's update-UI handler decides.
    auto addTool = [&](int id, const char* tooltip, const wxString& image, const wxString& disabledImage,
                       wxItemKind kind = wxITEM_NORMAL) {
        // Without a disabled image an empty bundle is passed and the toolkit makes its own greyed
        // picture. The tooltip is translated here, so callers pass the plain text.
        toolBar->AddTool(id, wxEmptyString, GetBitmapBundle(image),
                         disabledImage.empty() ? wxBitmapBundle() : GetBitmapBundle(disabledImage), kind,
                         wxGetTranslation(tooltip), wxEmptyString);
    };
    addTool(ID_TOOL_OPEN, "Load image from disk", "folder_image.xpm", wxString());
    addTool(ID_TOOL_SAVE, "Save image to disk", "picture_save.xpm", "picture_save_disabled.xpm");
    toolBar->AddSeparator();
    addTool(ID_TOOL_UNDO, "Undo last image change", "arrow_undo.xpm", "arrow_undo_disabled.xpm");
    addTool(ID_TOOL_REDO, "Redo last image change", "arrow_redo.xpm", "arrow_redo_disabled.xpm");
    toolBar->AddSeparator();
    addTool(ID_TOOL_COPY, "Copy image to clipboard", "page_copy.xpm", "page_copy_disabled.xpm");
    toolBar->AddSeparator();
    addTool(ID_TOOL_ZOOM_IN, "Zoom in", "zoom_in.xpm", "zoom_in_disabled.xpm");
    addTool(ID_TOOL_ZOOM_OUT, "Zoom out", "zoom_out.xpm", "zoom_out_disabled.xpm");
    // The picture commands in their groups, in table order.
    int group = 0;
    for (size_t i = 0; i < kPictureCommandCount; ++i)
    {
        const PictureCommandInfo& info = kPictureCommands[i];
        // Group 0 keeps a command in the menu only.
        if (info.toolGroup == 0)
            continue;
        // For groups 0, 1, 1, 2 the first row is skipped, a separator precedes the first 1, none
        // the second, and another precedes the 2. Commands of one group must stand together in the
        // table, or the group is split.
        if (info.toolGroup != group)
            toolBar->AddSeparator();
        group = info.toolGroup;
        addTool(CommandToolId(info.command), info.tooltip, ImageFile(info.image, false), ImageFile(info.image, true));
    }
    toolBar->AddSeparator();
    for (const ToolInfo& t : kToolInfo)
        addTool(ToolButtonId(t.kind), t.tooltip, t.image, t.disabledImage ? wxString(t.disabledImage) : wxString(),
                wxITEM_RADIO);
    toolBar->AddSeparator();
    addTool(ID_TOOL_HELP, "Display program help", "help.xpm", wxString());
    // Must follow the last AddTool: it lays the buttons out, and the width measured below depends
    // on that.
    toolBar->Realize();
#ifdef __WXMSW__
    // Windows' buttons are wider than GTK's (whose toolbar fits the
    // 480-pixel window and has an overflow arrow besides), and its toolbars
    // have no overflow menu: the window is made as wide as every button
    // needs, at whatever size the screen's density gives them.
    const int missing = toolBar->GetBestSize().x - frame->GetClientSize().x;
    // The window only ever grows. With a best width of 700 and a client width of 480, 220 is added
    // to the outer width, which leaves the borders as they were; -1 keeps the height.
    if (missing > 0)
        frame->SetSize(frame->GetSize().x + missing, -1);
#endif
}

// With undoName "Crop to selection" the menu item reads "Undo Crop to selection" and the button's
// tooltip says the same. With an empty name the item is "Undo" and the tooltip "Undo last image
// change".
void CommandBar::ShowHistory(const wxString& undoName, const wxString& redoName)
{
    const struct
    {
        int menu, tool;
        const char* word;
        const char* key;
        const char* tooltip;
        // Refers to the caller's string without copying it, which is enough because the table
        // lives only for this call.
        const wxString& name;
    } steps[] = {
        {ID_MENU_UNDO, ID_TOOL_UNDO, "Undo", "\tCtrl+Z", "Undo last image change", undoName},
        {ID_MENU_REDO, ID_TOOL_REDO, "Redo", "\tCtrl+Y", "Redo last image change", redoName},
    };
    wxMenuBar* menuBar = frame->GetMenuBar();
    for (const auto& step : steps)
    {
        const wxString named = step.name.empty() ? wxGetTranslation(step.word)
                                                 : wxString::Format("%s %s", wxGetTranslation(step.word), step.name);
        // SetLabel replaces the whole label, so the shortcut has to be added again each time.
        menuBar->SetLabel(step.menu, named + step.key);
        // Null during the call that Build makes before it creates the toolbar.
        if (toolBar)
            toolBar->SetToolShortHelp(step.tool, step.name.empty() ? wxGetTranslation(step.tooltip) : named);
    }
}

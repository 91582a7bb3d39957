#include "app/pictorn_app.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <wx/filename.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/cshelp.h>
#include <wx/stdpaths.h>
#include <wx/config.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#ifdef __WXMSW__
#include <wx/msw/helpchm.h>
#include <wx/msw/wrapwin.h>
#endif
#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include "game/game.h"
#include "app/main_window.h"
#include "picture_files/handlers.h"

wxIMPLEMENT_CLASS(PictornApp, wxApp);

wxBEGIN_EVENT_TABLE(PictornApp, wxApp)
    EVT_MENU(ID_MENU_HELP, PictornApp::OnHelp)
    EVT_MENU(ID_TOOL_HELP, PictornApp::OnHelp)
wxEND_EVENT_TABLE()

namespace {

// What the toolkit logs is shown in a box titled like every other box of
// the program, not "pictorn Error".
class PictornLog : public wxLogGui
{
private:
    void DoShowSingleLogMessage(const wxString& message, const wxString&, int style) override
    {
        wxMessageBox(message, "Pictorn", wxOK | style);
    }
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt&, const wxArrayLong&,
                                   const wxString&, int style) override
    {
        wxMessageBox(wxJoin(messages, '\n', '\0'), "Pictorn", wxOK | style);
    }
};

// The default GTK theme pads toolbar buttons so generously that the
// fifteen 16-pixel tools do not fit a 480-pixel window; tighten them. It
// also hides menu images, which our menus use to match the toolbar.
void AdjustGtkLook()
{
#ifdef __WXGTK3__
    g_object_set(gtk_settings_get_default(), "gtk-menu-images", TRUE, nullptr);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "toolbar { padding: 1px; }"
                                    "toolbar button { padding: 2px; min-width: 0; min-height: 0; }"
                                    "toolbar separator { margin-left: 2px; margin-right: 2px; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
#endif
}

// The help window builds its Index page at a 20 by 20 pixel size and first
// shows it hidden behind the Contents page; GTK then lays out the page's
// list in a negative height and complains on standard error. Giving the page
// its real size before the window shows keeps GTK quiet.
class HelpController : public wxHtmlHelpController
{
public:
    HelpController() : wxHtmlHelpController(wxHF_DEFAULT_STYLE) {}

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override
    {
        wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
        if (wxWindow* list = frame->FindWindow(wxID_HTML_INDEXLIST))
        {
            wxWindow* page = list->GetParent();
            page->SetSize(page->GetBestSize());
            page->Layout();
        }
        return frame;
    }
};

#ifdef __WXMSW__
// Whether the system's help viewer can show the help file's pages: it draws
// them with the system's web engine, mshtml.dll, which Wine can be without
// (the DLL switched off, or its Gecko engine not installed), and then shows
// blank pages. Real Windows always has it.
bool SystemHelpShowsPages()
{
    HMODULE engine = LoadLibraryW(L"mshtml.dll");
    if (!engine)
        return false;
    FreeLibrary(engine);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        return true;
    // Wine: its engine is Gecko, in the prefix or in Wine's shared folders.
    for (const char* folder : {"C:\\windows\\system32\\gecko", "Z:\\usr\\share\\wine\\gecko",
                               "Z:\\opt\\wine\\gecko"})
        if (wxDirExists(folder))
            return true;
    return false;
}

// The help viewer to use: "system" (the CHM viewer) or "own" (the program's
// own, the one Linux uses) as the HelpViewer setting says; without the
// setting the system's where it can show the pages.
bool UseOwnHelpViewer()
{
    wxString viewer;
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Read("HelpViewer", &viewer);
    if (viewer == "own")
        return true;
    if (viewer == "system")
        return false;
    return !SystemHelpShowsPages();
}
#endif

} // namespace

PictornApp::PictornApp() : helpController(nullptr)
{
#ifdef __GLIBC__
    // A picture's buffers come from the system and go back to it when
    // freed. Left to itself the allocator raises these thresholds as large
    // blocks are freed, and then keeps what the workers of a reduction or
    // of Compare reductions used, in each thread's arena, for the life of
    // the process (six arenas of 25 MB after one comparison of a photograph).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
}

bool PictornApp::OnInit()
{
    QuietToolkitAssertsInRelease();
    // The settings a user changes in the window (the game folder, the recent
    // files) live where the desktop keeps settings: ~/.config/pictorn.conf.
    SetAppName("pictorn");
    delete wxLog::SetActiveTarget(new PictornLog);
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    // A new account may have no ~/.config yet; the settings file could not
    // be written there, and the first recent file would end in an error box.
    const wxString configDir = wxStandardPaths::Get().GetUserConfigDir();
    if (!wxDirExists(configDir))
        wxFileName::Mkdir(configDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A settings file damaged by hand is read as far as it goes and said in
    // one line, not a box line for every line of it set aside.
    if (!wxConfigBase::Get(false))
    {
        wxString problem;
        wxConfigBase::Set(OpenSettings(problem).release());
        if (!problem.empty())
            wxLogWarning("%s", problem);
    }
    // Reads the command line; a wrong one has been answered with the usage.
    if (!wxApp::OnInit())
        return false;

    AddStartupImageHandlers();
    RegisterAllImageHandlers();
    // The help book is a zip archive read through the virtual file system.
    wxFileSystem::AddHandler(new wxZipFSHandler);
    helpController = CreateHelpController();
    // Lets the Preferences dialog's context help show its texts.
    wxHelpProvider::Set(new wxSimpleHelpProvider);
    AdjustGtkLook();

    auto* frame =
        new Pictorn(nullptr, ID_MAIN_FRAME, _("Pictorn"), wxDefaultPosition, wxSize(480, 400), wxDEFAULT_FRAME_STYLE);
    frame->Show(true);
    if (!startFile.empty())
        frame->Files().OpenFile(startFile);
    return true;
}

void PictornApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    // The desktop passes every file the user chose; the window holds one
    // picture, so the first is opened.
    parser.AddParam("picture", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

bool PictornApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    startFile.clear();
    if (parser.GetParamCount() > 0)
    {
        wxFileName file(parser.GetParam(0));
        file.MakeAbsolute();
        startFile = file.GetFullPath();
    }
    return wxApp::OnCmdLineParsed(parser);
}

int PictornApp::OnExit()
{
    delete helpController;
    helpController = nullptr;
    return wxApp::OnExit();
}

wxString PictornApp::GetHelpFileName() const
{
    // The help book (Pictorn.htb, the program's own viewer) sits beside the
    // program in a build folder and on Windows, and in the data folder once
    // installed on Linux; the help file (Pictorn.chm, Windows' viewer) beside
    // the program, named with its folder, as the viewer looks for a bare
    // name in the current folder.
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
#ifdef __WXMSW__
    if (!UseOwnHelpViewer())
        return wxFileName(exe.GetPath(), "Pictorn.chm").GetFullPath();
#endif
    const wxString bookName = "Pictorn.htb";
    const wxFileName beside(exe.GetPath(), bookName);
    if (beside.FileExists())
        return beside.GetFullPath();
    const wxFileName installed(wxStandardPaths::Get().GetDataDir(), bookName);
    if (installed.FileExists())
        return installed.GetFullPath();
    return bookName;
}

wxHelpControllerBase* PictornApp::CreateHelpController()
{
    wxHelpControllerBase* controller = nullptr;
#ifdef __WXMSW__
    if (!UseOwnHelpViewer())
        controller = new wxCHMHelpController;
#endif
    if (!controller)
        controller = new HelpController;
    controller->Initialize(GetHelpFileName());
    return controller;
}

void PictornApp::OnHelp(wxCommandEvent&)
{
    ShowHelp(wxEmptyString);
}

bool PictornApp::ShowHelp(const wxString& topic)
{
    if (!helpController)
        return false;
    if (topic.empty())
        return helpController->DisplayContents();
    return helpController->DisplaySection(topic);
}

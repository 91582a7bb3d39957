// The main window driven as a user would: through its command table, its
// accelerators and its questions, on real files.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/main_window.h"
#include "app/pictorn_app.h"
#include "icons/images.h"
#include "picture_files/handlers.h"
#include "picture_files/lbm_handler.h"
#include "main_frame_fixture.h"
#include "test_support.h"

namespace {

using pictorn_test::MainFrameTest;
using pictorn_test::MakePicture;
using pictorn_test::ReadAll;
using pictorn_test::WriteAll;

const int kPictureTools[] = {
    ID_TOOL_SAVE,          ID_TOOL_COPY,     ID_TOOL_ZOOM_IN,       ID_TOOL_ZOOM_OUT,  ID_TOOL_FLIP_HORIZONTAL,
    ID_TOOL_FLIP_VERTICAL, ID_TOOL_CONTRAST, ID_TOOL_REDUCE_COLORS, ID_TOOL_GRAYSCALE, ID_TOOL_HIGHLIGHT_INVALID};

TEST_F(MainFrameTest, StartsEmptyWithOnlyOpenAndHelp)
{
    EXPECT_EQ(frame->GetTitle(), "Pictorn");
    EXPECT_EQ(frame->GetSize(), wxSize(480, 400));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_OPEN));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_HELP));
    for (int id : kPictureTools)
        EXPECT_FALSE(ToolEnabled(id)) << id;
    EXPECT_FALSE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_RESIZE));
    for (int field = 0; field < 3; ++field)
        EXPECT_EQ(Status(field), "");

    const wxMenuBar* menus = Menus();
    ASSERT_EQ(menus->GetMenuCount(), 5u);
    EXPECT_EQ(menus->GetMenuLabelText(0), "File");
    EXPECT_EQ(menus->GetMenuLabelText(1), "Edit");
    EXPECT_EQ(menus->GetMenuLabelText(2), "View");
    EXPECT_EQ(menus->GetMenuLabelText(4), "Help");
    // Nothing to undo yet: plain and dimmed.
    EXPECT_EQ(menus->FindItem(ID_MENU_UNDO)->GetItemLabelText(), "Undo");
    EXPECT_FALSE(menus->IsEnabled(ID_MENU_UNDO));
    EXPECT_EQ(menus->GetHelpString(ID_MENU_REDUCE_COLORS), "Limit colors to the palette");
    EXPECT_EQ(frame->GetToolBar()->GetToolShortHelp(ID_TOOL_SAVE), "Save image to disk");

    // The program's own reader is first in the handler list, and alone of its type.
    const wxList& handlers = wxImage::GetHandlers();
    ASSERT_FALSE(handlers.empty());
    EXPECT_TRUE(handlers.GetFirst()->GetData()->IsKindOf(wxCLASSINFO(LBMHandler)));
    int iffHandlers = 0;
    for (auto node = handlers.GetFirst(); node; node = node->GetNext())
        if (static_cast<wxImageHandler*>(node->GetData())->GetType() == wxBITMAP_TYPE_IFF)
            ++iffHandlers;
    EXPECT_EQ(iffHandlers, 1);

    // The commands that need a picture do nothing without one.
    for (int id :
         std::initializer_list<int>{ID_MENU_UNDO, ID_MENU_REDO, ID_MENU_ZOOM_IN, ID_MENU_ZOOM_OUT, ID_MENU_FIT_TO_WINDOW,
                                    ID_MENU_ACTUAL_SIZE,
                                    ID_MENU_FLIP_HORIZONTAL, ID_MENU_RESIZE, ID_MENU_CONTRAST, ID_MENU_REDUCE_COLORS,
                                    ID_MENU_GRAYSCALE, ID_MENU_HIGHLIGHT_INVALID, static_cast<int>(wxID_SAVEAS)})
        Command(id);
    EXPECT_FALSE(frame->GetPicture().IsOk());
    EXPECT_FALSE(ToolEnabled(ID_TOOL_UNDO));
}

TEST_F(MainFrameTest, BuiltInImages)
{
    for (const char* name : {"folder_image.xpm", "help.xpm", "monitor_error_disabled.xpm", "zoom_out.xpm"})
    {
        const wxBitmap bitmap = GetBitmapResource(name);
        ASSERT_TRUE(bitmap.IsOk()) << name;
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << name;
        // A transparent background: the corners are see-through.
        wxImage image = bitmap.ConvertToImage();
        EXPECT_TRUE(image.HasMask() || image.HasAlpha()) << name;
    }
    EXPECT_FALSE(GetBitmapResource("cog.xpm").IsOk());
    EXPECT_TRUE(GetIconResource("cog.xpm").IsOk());
    EXPECT_FALSE(GetIconResource("help.xpm").IsOk());
}

TEST_F(MainFrameTest, LoadShowsThePictureAndEnablesTools)
{
    Open(200, 100, "tank.unit.png");
    EXPECT_EQ(frame->GetTitle(), "Pictorn: tank.unit.png");
    EXPECT_EQ(Status(1), "Size: 200 x 100");
    EXPECT_EQ(Status(2), "Zoom: 100%");
    EXPECT_EQ(frame->GetBaseName(), "tank.unit");
    EXPECT_EQ(frame->GetDisplaySize(), wxSize(200, 100));
    for (int id : kPictureTools)
        EXPECT_TRUE(ToolEnabled(id)) << id;
    EXPECT_TRUE(ToolEnabled(ID_TOOL_RESIZE));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));

    Open(160, 80, "unit.png");
    EXPECT_FALSE(ToolEnabled(ID_TOOL_RESIZE));
}

TEST_F(MainFrameTest, OpenFilterAppendsLbmToNamesWithoutExtension)
{
    WritePicture("pic", 10, 10);
    frame->Files().OpenChosenFile(PathOf("pic"), 0);
    EXPECT_EQ(Status(0), PathOf("pic.lbm") + " not found");
    EXPECT_FALSE(frame->GetPicture().IsOk());
    EXPECT_EQ(frame->GetPictureFolder(), dir);

    frame->Files().OpenChosenFile(PathOf("pic"), 1);
    EXPECT_TRUE(frame->GetPicture().IsOk());
    EXPECT_EQ(Status(0), "");

    WritePicture("photo.jpeg", 10, 10);
    frame->Files().OpenChosenFile(PathOf("photo.jpeg"), 0);
    EXPECT_EQ(Status(0), PathOf("photo.jpeg.lbm") + " not found");
}

TEST_F(MainFrameTest, FailedLoadChangesNothing)
{
    Open(200, 100);
    Command(ID_MENU_ZOOM_IN);
    Command(ID_MENU_FLIP_HORIZONTAL);
    const wxImage before = frame->GetPicture();

    // A PNG signature followed by garbage: a handler claims it, then fails.
    WriteAll(PathOf("broken.png"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x'));
    wxString caption, message;
    wxTEST_DIALOG(frame->Files().LoadPicture(PathOf("broken.png")), pictorn_test::ExpectBox(caption, message));
    EXPECT_TRUE(message.StartsWith("Cannot open " + PathOf("broken.png") + ": PNG: ")) << message;
    EXPECT_EQ(frame->GetTitle(), "Pictorn: picture.png *");
    EXPECT_EQ(frame->GetPicture().GetData(), before.GetData());
    EXPECT_EQ(frame->GetZoom(), 200);
    EXPECT_EQ(Status(2), "Zoom: 200%");
    EXPECT_TRUE(frame->IsModified());
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));

    // An LBM header claiming 60000 x 60000 pixels: refused before anything
    // is allocated, with the reader's message in the box and nothing in the
    // log.
    const unsigned char huge[] = {'F', 'O', 'R', 'M', 0, 0,  0,    32,   'I',  'L',  'B', 'M', 'B', 'M',
                                  'H', 'D', 0,   0,   0, 20, 0xEA, 0x60, 0xEA, 0x60, 0,   0,   0,   0,
                                  8,   0,   1,   0,   0, 0,  1,    1,    1,    64,   0,   200};
    WriteAll(PathOf("huge.lbm"), std::string(reinterpret_cast<const char*>(huge), sizeof huge));
    {
        pictorn_test::LogCapture log;
        wxTEST_DIALOG(frame->Files().LoadPicture(PathOf("huge.lbm")), pictorn_test::ExpectBox(caption, message));
        // Said once, without the toolkit's follow-ups.
        EXPECT_EQ(message, "Cannot open " + PathOf("huge.lbm") + ": picture too large: 60000 x 60000");
        EXPECT_TRUE(log.all.empty());
    }
    // The same for a file of another format refused before decoding.
    const unsigned char hugePng[] = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                     1,    0x86, 0xA0, 0,   1,    0x86, 0xA0, 8,    2, 0, 0, 0,  0,   0,   0,   0};
    WriteAll(PathOf("huge.png"), std::string(reinterpret_cast<const char*>(hugePng), sizeof hugePng));
    {
        pictorn_test::LogCapture log;
        wxTEST_DIALOG(frame->Files().LoadPicture(PathOf("huge.png")), pictorn_test::ExpectBox(caption, message));
        EXPECT_EQ(message, "Cannot open " + PathOf("huge.png") + ": PNG: picture too large: 100000 x 100000");
        EXPECT_TRUE(log.all.empty());
    }
    EXPECT_EQ(frame->GetTitle(), "Pictorn: picture.png *");
    EXPECT_EQ(frame->GetPicture().GetData(), before.GetData());

    // Something no handler reads: said, and nothing else happens.
    WriteAll(PathOf("notes.txt"), "just some text\n");
    wxTEST_DIALOG(frame->Files().LoadPicture(PathOf("notes.txt")), pictorn_test::ExpectBox(caption, message));
    EXPECT_EQ(message, "Cannot open " + PathOf("notes.txt") + ": not a picture format I can read");
    EXPECT_EQ(Status(0), "");
    EXPECT_EQ(frame->GetPicture().GetData(), before.GetData());
}

TEST_F(MainFrameTest, ZoomStepsAndLimits)
{
    Open(160, 80);
    Command(ID_MENU_ZOOM_IN);
    Command(ID_TOOL_ZOOM_IN);
    Command(ID_MENU_ZOOM_IN);
    EXPECT_EQ(frame->GetZoom(), 800);
    EXPECT_EQ(Status(2), "Zoom: 800%");
    EXPECT_EQ(Status(1), "Size: 160 x 80");
    EXPECT_EQ(frame->GetDisplaySize(), wxSize(1280, 640));
    // A unit is small: it goes on to 3200 percent.
    Command(ID_MENU_ZOOM_IN);
    Command(ID_TOOL_ZOOM_IN);
    EXPECT_EQ(frame->GetZoom(), 3200);
    EXPECT_EQ(Status(2), "Zoom: 3200%");
    EXPECT_EQ(frame->GetDisplaySize(), wxSize(5120, 2560));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_ZOOM_IN));
    EXPECT_FALSE(Menus()->IsEnabled(ID_MENU_ZOOM_IN));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_ZOOM_OUT));
    Command(ID_MENU_ZOOM_IN);
    EXPECT_EQ(frame->GetZoom(), 3200);

    // Actual size and back; Fit to window chooses the largest step that
    // shows all of it.
    Command(ID_MENU_ACTUAL_SIZE);
    EXPECT_EQ(frame->GetZoom(), 100);
    Command(ID_MENU_FIT_TO_WINDOW);
    const wxSize room = frame->GetView()->GetClientSize();
    EXPECT_LE(frame->GetDisplaySize().x, room.x);
    EXPECT_LE(frame->GetDisplaySize().y, room.y);
    EXPECT_TRUE(frame->GetDisplaySize().x * 2 > room.x || frame->GetDisplaySize().y * 2 > room.y)
        << frame->GetZoom();
    EXPECT_EQ(Status(2), wxString::Format("Zoom: %d%%", frame->GetZoom()));

    for (int i = 0; i < 8; ++i)
        Command(ID_MENU_ZOOM_OUT);
    EXPECT_EQ(frame->GetZoom(), 25);
    EXPECT_EQ(frame->GetDisplaySize(), wxSize(40, 20));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_ZOOM_OUT));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_ZOOM_IN));

    // A change keeps the zoom; a new load goes back to 100 percent.
    Command(ID_MENU_FLIP_VERTICAL);
    EXPECT_EQ(frame->GetDisplaySize(), wxSize(40, 20));
    frame->Files().LoadPicture(PathOf("picture.png"));
    EXPECT_EQ(frame->GetZoom(), 100);
}

// The view makes bitmaps of what it shows only, so every picture zooms to
// 800 percent, and a picture longer than the display system's 32,767 pixels
// a side is shown and scrolled without a fault. Only a small one goes on.
TEST_F(MainFrameTest, AnyPictureZoomsTo800AndScrolls)
{
    for (const wxSize size : {wxSize(4000, 3000), wxSize(2048, 2048), wxSize(513, 10), wxSize(32768, 2),
                              wxSize(1, 40000), wxSize(40000, 1)})
    {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        Open(size.x, size.y);
        for (int i = 0; i < 3; ++i)
            Command(ID_MENU_ZOOM_IN);
        EXPECT_EQ(frame->GetZoom(), 800);
        EXPECT_FALSE(ToolEnabled(ID_TOOL_ZOOM_IN));
        EXPECT_EQ(frame->GetDisplaySize(), wxSize(size.x * 8, size.y * 8));
        PictureView* view = frame->GetView();
        view->Scroll(view->GetScrollRange(wxHORIZONTAL), view->GetScrollRange(wxVERTICAL));
        view->Update();
        wxYield();
        // Copy takes the picture's own pixels, whatever the zoom; a side
        // longer than the display system takes is refused, which it says.
        Command(wxID_COPY);
        const bool tooLarge = size.x > 32767 || size.y > 32767;
        EXPECT_EQ(Status(0), tooLarge ? "Image not copied" : "Image copied to clipboard");
        for (int i = 0; i < 5; ++i)
            Command(ID_MENU_ZOOM_OUT);
        EXPECT_EQ(frame->GetZoom(), 25);
        view->Update();
        wxYield();
    }
}

TEST_F(MainFrameTest, UndoRedoFollowTheStateTable)
{
    Open(20, 10);
    const wxImage loaded = frame->GetPicture().Copy();
    auto same = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() &&
               memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
    };

    // Change, Undo: the loaded picture, not modified.
    Command(ID_TOOL_FLIP_HORIZONTAL);
    EXPECT_TRUE(frame->IsModified());
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));
    EXPECT_FALSE(same(frame->GetPicture(), loaded));
    Command(ID_MENU_UNDO);
    EXPECT_TRUE(same(frame->GetPicture(), loaded));
    EXPECT_FALSE(frame->IsModified());
    EXPECT_FALSE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_REDO));
    Command(ID_MENU_UNDO); // nothing further back
    EXPECT_TRUE(same(frame->GetPicture(), loaded));

    // Redo brings the change back as modified.
    Command(ID_TOOL_REDO);
    EXPECT_TRUE(frame->IsModified());
    EXPECT_FALSE(same(frame->GetPicture(), loaded));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));

    // Change, change, Undo: still modified.
    Command(ID_MENU_FLIP_VERTICAL);
    Command(ID_MENU_UNDO);
    EXPECT_TRUE(frame->IsModified());

    // Undo, new change: the redo copy is gone.
    Command(ID_MENU_GRAYSCALE);
    const wxImage gray = frame->GetPicture().Copy();
    Command(ID_MENU_REDO);
    EXPECT_TRUE(same(frame->GetPicture(), gray));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));
}

TEST_F(MainFrameTest, UndoRestoresTheMarginsOfThePictureItBringsBack)
{
    Open(100, 50);
    Command(ID_MENU_RESIZE);
    EXPECT_EQ(frame->GetPicture().GetSize(), wxSize(160, 80));
    EXPECT_EQ(frame->GetMarginX(), 30);
    EXPECT_EQ(frame->GetMarginY(), 15);
    EXPECT_EQ(Status(1), "Size: 160 x 80");
    EXPECT_FALSE(ToolEnabled(ID_TOOL_RESIZE));
    Command(ID_MENU_UNDO);
    EXPECT_EQ(frame->GetMarginX(), 0);
    EXPECT_EQ(frame->GetMarginY(), 0);
    EXPECT_TRUE(ToolEnabled(ID_TOOL_RESIZE));
    Command(ID_MENU_REDO);
    EXPECT_EQ(frame->GetMarginX(), 30);
    EXPECT_EQ(frame->GetMarginY(), 15);
}

TEST_F(MainFrameTest, ReduceAndHighlightUseTheGamePalette)
{
    ASSERT_TRUE(frame->GetGamePalette().IsOk()) << "the sample game folder has a palette";
    Open(40, 20);
    Command(ID_TOOL_HIGHLIGHT_INVALID);
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));
    Command(ID_MENU_UNDO);

    Command(ID_TOOL_REDUCE_COLORS);
    const wxImage& reduced = frame->GetPicture();
    ASSERT_TRUE(reduced.HasPalette());
    EXPECT_TRUE(frame->IsModified());
    // Every pixel now is a palette colour, so the highlight marks nothing.
    const wxImage copy = reduced.Copy();
    Command(ID_MENU_HIGHLIGHT_INVALID);
    EXPECT_EQ(memcmp(copy.GetData(), frame->GetPicture().GetData(), 40 * 20 * 3), 0);
}

struct SaveCase
{
    int filter;
    const char* chosen;
    const char* written;
    wxBitmapType type;
};

TEST_F(MainFrameTest, SaveFormatsFollowTheTypedExtensionElseTheFilter)
{
    Open(160, 80);
    const SaveCase cases[] = {
        {1, "unit", "unit.bmp", wxBITMAP_TYPE_BMP},
        {2, "unit", "unit.png", wxBITMAP_TYPE_PNG},
        {1, "unit.lbm", "unit.lbm", wxBITMAP_TYPE_IFF}, // a typed extension decides, not the filter
        {0, "trap.png", "trap.png", wxBITMAP_TYPE_PNG},
        {3, "unit.jpeg", "unit.jpeg.jpg", wxBITMAP_TYPE_JPEG},
        {4, "unit", "unit.tif", wxBITMAP_TYPE_TIF},
        {0, "unit", "unit.lbm", wxBITMAP_TYPE_IFF},
    };
    for (const SaveCase& c : cases)
    {
        // An LBM file holds at most 256 colours: reduce to the palette first.
        Command(c.type == wxBITMAP_TYPE_IFF ? ID_MENU_REDUCE_COLORS : ID_MENU_FLIP_HORIZONTAL);
        ASSERT_TRUE(frame->IsModified());
        frame->Files().SaveChosenFile(PathOf(c.chosen), c.filter);
        ASSERT_TRUE(wxFileExists(PathOf(c.written))) << c.written;
        wxImage back;
        wxLogNull quiet;
        EXPECT_TRUE(back.LoadFile(PathOf(c.written), c.type)) << c.written;
        EXPECT_EQ(back.GetSize(), wxSize(160, 80)) << c.written;
        // The picture keeps the JPEG quality it was saved with.
        if (c.type == wxBITMAP_TYPE_JPEG)
        {
            EXPECT_EQ(frame->GetPicture().GetOptionInt(wxIMAGE_OPTION_QUALITY), 85);
        }
        // A successful save keeps the history; the saved picture is not
        // modified.
        EXPECT_FALSE(frame->IsModified());
        EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));
        wxRemoveFile(PathOf(c.written));
    }
}

TEST_F(MainFrameTest, LbmOfAnotherSizeAsksFirst)
{
    Open(161, 80);
    wxTEST_DIALOG(frame->Files().SaveChosenFile(PathOf("odd"), 0),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("size question, No"));
    EXPECT_FALSE(wxFileExists(PathOf("odd.lbm")));
    // Only Yes saves: Escape and the close box end the question with
    // Cancel, which must not count as Yes. Reduced, so that Yes can save.
    Command(ID_MENU_REDUCE_COLORS);
    const struct
    {
        const char* name;
        int answer;
        bool saves;
    } answers[] = {{"Cancel", wxID_CANCEL, false}, {"No", wxID_NO, false}, {"Yes", wxID_YES, true}};
    for (const auto& a : answers)
    {
        const wxString name = wxString("odd-") + a.name;
        wxTEST_DIALOG(frame->Files().SaveChosenFile(PathOf(name), 0), wxExpectModal<wxMessageDialog>(a.answer).Describe(a.name));
        EXPECT_EQ(wxFileExists(PathOf(name + ".lbm")), a.saves) << a.name;
    }

    // Other formats never ask.
    frame->Files().SaveChosenFile(PathOf("odd"), 2);
    EXPECT_TRUE(wxFileExists(PathOf("odd.png")));

    // Unknown filter index.
    wxTEST_DIALOG(frame->Files().SaveChosenFile(PathOf("odd"), 5),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unknown file type!"));
}

TEST_F(MainFrameTest, FailedSaveKeepsTheOldFileAndTheHistory)
{
    // A picture of more than 256 colours without a palette cannot be an LBM file.
    Open(160, 80);
    Command(ID_MENU_FLIP_HORIZONTAL);
    const wxString target = PathOf("unit.lbm");
    WriteAll(target, "the old file");
    chmod(target.fn_str(), 0640);
    {
        wxString caption, message;
        wxTEST_DIALOG(frame->Files().SaveChosenFile(target, 0), pictorn_test::ExpectBox(caption, message));
        EXPECT_EQ(message, "Cannot save unit.lbm: too many colors (maximum is 256): use Tools > Reduce colors first");
    }
    EXPECT_EQ(ReadAll(target), "the old file");
    EXPECT_TRUE(frame->IsModified());
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));
    wxArrayString left;
    wxDir::GetAllFiles(dir, &left, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 2u) << "no temporary file is left behind";

    // A successful replacement keeps the file's permissions.
    Command(ID_MENU_REDUCE_COLORS);
    frame->Files().SaveChosenFile(target, 2 /* the name's extension decides: LBM */);
    struct stat st;
    ASSERT_EQ(stat(target.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(ReadAll(target), "the old file");
}

// A named pipe, or a link to one, where the picture is saved: refused with the
// reason in the box, and never replaced by a regular file.
TEST_F(MainFrameTest, SavingOverANamedPipeIsRefused)
{
    Open(160, 80);
    Command(ID_MENU_FLIP_HORIZONTAL);
    const wxString pipe = PathOf("pipe.png"), link = PathOf("link.png");
    ASSERT_EQ(mkfifo(pipe.fn_str(), 0644), 0);
    ASSERT_EQ(symlink("pipe.png", link.fn_str()), 0);
    const struct
    {
        wxString path;
        std::string said;
    } cases[] = {
        {pipe, "Cannot save pipe.png: it is a named pipe, not a regular file"},
        {link, "Cannot save link.png: it leads to " + pipe.ToStdString() + ", a named pipe, not a regular file"},
    };
    for (const auto& c : cases)
    {
        pictorn_test::LogCapture log;
        wxString caption, message;
        wxTEST_DIALOG(frame->Files().SaveChosenFile(c.path, 2), pictorn_test::ExpectBox(caption, message));
        EXPECT_EQ(message.ToStdString(), c.said);
        EXPECT_TRUE(log.all.empty());
    }
    struct stat st;
    ASSERT_EQ(lstat(pipe.fn_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(link.fn_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(frame->IsModified());
    wxArrayString left;
    wxDir::GetAllFiles(dir, &left, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    for (const wxString& name : left)
        EXPECT_FALSE(name.Contains(".pictorn-")) << name << ": a temporary file left behind";
}

TEST_F(MainFrameTest, FullDiskKeepsTheOldFile)
{
    const wxString mountPoint = PathOf("small");
    wxMkdir(mountPoint);
    const std::string mount = "mount -t tmpfs -o size=64k tmpfs '" + mountPoint.ToStdString() + "' 2>/dev/null";
    if (geteuid() != 0 || system(mount.c_str()) != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    const wxString target = mountPoint + "/big.bmp";
    WriteAll(target, "old");
    Open(400, 400); // about 480 KB as BMP: more than the disk holds
    {
        wxString caption, message;
        wxTEST_DIALOG(frame->Files().SaveChosenFile(target, 1), pictorn_test::ExpectBox(caption, message));
        EXPECT_EQ(message, "Cannot save big.bmp: the disk is full");
    }
    EXPECT_EQ(ReadAll(target), "old");
    wxArrayString left;
    wxDir::GetAllFiles(mountPoint, &left, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 1u);
    system(("umount '" + mountPoint.ToStdString() + "'").c_str());
}

TEST_F(MainFrameTest, DiscardQuestionGuardsModifiedPictures)
{
    Open(20, 10);
    Command(ID_MENU_FLIP_HORIZONTAL);

    // Exit, answered No: the window stays.
    wxTEST_DIALOG(Command(wxID_EXIT), wxExpectModal<wxMessageDialog>(wxID_NO).Describe("discard, No"));
    EXPECT_FALSE(wxPendingDelete.Member(frame));

    // The close box asks too.
    wxTEST_DIALOG(frame->Close(), wxExpectModal<wxMessageDialog>(wxID_NO).Describe("close box, No"));
    EXPECT_FALSE(wxPendingDelete.Member(frame));

    // Open, answered No: no file dialog at all.
    wxTEST_DIALOG(Command(wxID_OPEN), wxExpectModal<wxMessageDialog>(wxID_NO).Describe("open, No"));

    // Undo back to the loaded picture: nothing to lose, nothing asked.
    Command(ID_MENU_UNDO);
    EXPECT_FALSE(frame->IsModified());
    frame->Close();
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    wxTheApp->ProcessIdle();
    frame = nullptr;
}

TEST_F(MainFrameTest, CloseBoxYesCloses)
{
    Open(20, 10);
    Command(ID_MENU_GRAYSCALE);
    wxTEST_DIALOG(frame->Close(), wxExpectModal<wxMessageDialog>(wxID_YES).Describe("close box, Yes"));
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    wxTheApp->ProcessIdle();
    frame = nullptr;
}

// The selection, or else the whole picture, at its own pixels: the zoom
// makes no difference.
TEST_F(MainFrameTest, CopyPutsThePictureOrTheSelectionOnTheClipboard)
{
    Command(wxID_COPY);
    EXPECT_EQ(Status(0), "Image not copied");

    Open(160, 80);
    const wxImage& picture = frame->GetPicture();
    const wxRect area(10, 20, 30, 15);
    for (int zoomIns : {0, 1, 3})
        for (bool selected : {false, true})
        {
            SCOPED_TRACE(testing::Message() << zoomIns << " zoom steps, selection " << selected);
            Command(ID_MENU_ACTUAL_SIZE);
            for (int i = 0; i < zoomIns; ++i)
                Command(ID_MENU_ZOOM_IN);
            frame->GetView()->SetSelection(selected ? area : wxRect());
            Command(ID_TOOL_COPY);
            EXPECT_EQ(Status(0), "Image copied to clipboard");
            ASSERT_TRUE(wxTheClipboard->Open());
            wxBitmapDataObject data;
            ASSERT_TRUE(wxTheClipboard->GetData(data));
            wxTheClipboard->Close();
            const wxImage copied = data.GetBitmap().ConvertToImage();
            const wxRect from = selected ? area : wxRect(picture.GetSize());
            ASSERT_EQ(copied.GetSize(), from.GetSize());
            for (const wxPoint p : {wxPoint(0, 0), wxPoint(from.width - 1, from.height - 1), wxPoint(7, 3)})
            {
                EXPECT_EQ(copied.GetRed(p.x, p.y), picture.GetRed(from.x + p.x, from.y + p.y));
                EXPECT_EQ(copied.GetGreen(p.x, p.y), picture.GetGreen(from.x + p.x, from.y + p.y));
                EXPECT_EQ(copied.GetBlue(p.x, p.y), picture.GetBlue(from.x + p.x, from.y + p.y));
            }
        }
}

TEST_F(MainFrameTest, AcceleratorsReachTheirCommands)
{
    frame->Raise();
    frame->GetView()->SetFocus();
    wxYield();
    wxUIActionSimulator sim;
    auto waitFor = [](auto condition) {
        for (int i = 0; i < 100 && !condition(); ++i)
        {
            wxMilliSleep(20);
            wxYield();
        }
        return condition();
    };

    sim.Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(waitFor([&] { return Status(0) == "Image not copied"; }));

    Open(20, 10);
    Command(ID_MENU_FLIP_HORIZONTAL);
    frame->GetView()->SetFocus();
    wxYield();
    // Ctrl+X asks before it exits; No keeps the window. The question is
    // answered while the events are processed, within the wait.
    wxTEST_DIALOG(
        {
            sim.Char('x', wxMOD_CONTROL);
            waitFor([] { return false; });
        },
        wxExpectModal<wxMessageDialog>(wxID_NO).Describe("Ctrl+X question"));
    EXPECT_FALSE(wxPendingDelete.Member(frame));
}

TEST(AboutBox, HasTheProgramsFieldsIconAndGameFolder)
{
    const wxAboutDialogInfo info = Pictorn::GetAboutInfo("/games/Warbrace");
    EXPECT_EQ(info.GetName(), "Pictorn");
    EXPECT_EQ(info.GetVersion(), "0.5 beta");
    EXPECT_EQ(info.GetDescription(), "This program handles Warbrace unit illustrations.\n\n"
                                     "This program comes with ABSOLUTELY NO WARRANTY.\n\n"
                                     "Game folder: /games/Warbrace");
    EXPECT_TRUE(Pictorn::GetAboutInfo("").GetDescription().EndsWith("Game folder: none"));
    EXPECT_TRUE(info.HasCopyright());
    // The program's own icon, not the toolkit's "missing image".
    ASSERT_TRUE(info.HasIcon());
    EXPECT_EQ(info.GetIcon().GetWidth(), 64);
    EXPECT_FALSE(info.HasLicence());
    EXPECT_FALSE(info.HasWebSite());
}

} // namespace

// The question of which frame to open, answered with a button.
template <>
class wxExpectModal<wxNumberEntryDialog> : public wxExpectModalBase<wxNumberEntryDialog>
{
public:
    explicit wxExpectModal(int button) : button(button) {}

protected:
    int OnInvoked(wxNumberEntryDialog*) const override { return button; }

private:
    int button;
};

namespace {

// An animation asks which frame to open; the chosen frame is the one the
// reader builds, and Cancel opens nothing.
TEST_F(MainFrameTest, AnAnimationOpensTheFrameAskedFor)
{
    const wxString anim = PICTORN_SOURCE_DIR "/fuzz/corpus/reader/anim.anim";
    const OpenedPicture opened = OpenPicture(anim);
    ASSERT_GT(opened.frames, 2);
    EXPECT_EQ(OpenPicture(PICTORN_SOURCE_DIR "/examples/warbrace/PIC/banner.png").frames, 1);
    const wxImage first = OpenPicture(anim, 0).picture, third = OpenPicture(anim, 2).picture;
    ASSERT_TRUE(first.IsOk());
    ASSERT_TRUE(third.IsOk());
    ASSERT_FALSE(
        std::equal(first.GetData(), first.GetData() + first.GetWidth() * first.GetHeight() * 3, third.GetData()))
        << "the fixture's frames differ";

    wxTEST_DIALOG(frame->Files().LoadPicture(anim), wxExpectModal<wxNumberEntryDialog>(wxID_CANCEL));
    EXPECT_FALSE(frame->GetPicture().IsOk());

    frame->Files().LoadPicture(anim, 2);
    ASSERT_TRUE(frame->GetPicture().IsOk());
    EXPECT_TRUE(std::equal(third.GetData(), third.GetData() + third.GetWidth() * third.GetHeight() * 3,
                           frame->GetPicture().GetData()));
}

TEST_F(MainFrameTest, ToolbarPageListsEveryButtonInOrderWithItsTip)
{
    // The help book's table of buttons, one row a button in toolbar order:
    // the second cell is the tip, the last when the button is dimmed.
    wxString page = wxString::FromUTF8(ReadAll(PICTORN_SOURCE_DIR "/help/toolbar.html"));
    page.Replace("&gt;", ">");
    page.Replace("&amp;", "&");
    std::vector<std::vector<wxString>> rows;
    for (size_t at = page.find("<tr><td align=\"center\">"); at != wxString::npos;
         at = page.find("<tr><td align=\"center\">", at + 1))
    {
        const size_t end = page.find("</tr>", at);
        ASSERT_NE(end, wxString::npos);
        std::vector<wxString> cells;
        for (size_t cell = page.find("<td", at); cell < end; cell = page.find("<td", cell + 1))
        {
            const size_t from = page.find('>', cell) + 1;
            cells.push_back(page.substr(from, page.find("</td>", from) - from));
        }
        rows.push_back(cells);
    }
    const wxToolBarBase* toolbar = frame->GetToolBar();
    size_t row = 0;
    for (size_t pos = 0; pos < toolbar->GetToolsCount(); ++pos)
    {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(pos));
        if (tool->IsSeparator())
            continue;
        ASSERT_LT(row, rows.size()) << "no row for " << tool->GetShortHelp();
        ASSERT_EQ(rows[row].size(), 4u) << row;
        EXPECT_TRUE(rows[row][1].StartsWith(tool->GetShortHelp())) << rows[row][1] << " | " << tool->GetShortHelp();
        // With no picture open, what is never dimmed is not.
        if (rows[row][3] == "never")
        {
            EXPECT_TRUE(tool->IsEnabled()) << tool->GetShortHelp();
        }
        else if (!rows[row][3].Contains("palette"))
        {
            EXPECT_FALSE(tool->IsEnabled()) << tool->GetShortHelp();
        }
        ++row;
    }
    EXPECT_EQ(row, rows.size()) << "rows for buttons that are not there";
}

} // namespace

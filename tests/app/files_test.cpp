// What the window says when a file cannot be opened or saved, File > Save,
// where the file dialogs start, and the status texts of a narrow window.
#include <sys/stat.h>
#include <algorithm>
#include <unistd.h>

#include <wx/menu.h>

#include "app/file_kinds.h"
#include "app/ids.h"
#include "main_frame_fixture.h"
#include "ops/reduce.h"

namespace {

using pictorn_test::ExpectBox;
using pictorn_test::MainFrameTest;
using pictorn_test::WriteAll;

// A JPEG file cut short: the reader keeps the rows it could decode.
std::string TruncatedJpeg(const wxString& path)
{
    wxImage photo = pictorn_test::MakePicture(64, 64);
    photo.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    EXPECT_TRUE(photo.SaveFile(path, wxBITMAP_TYPE_JPEG));
    const std::string bytes = pictorn_test::ReadAll(path);
    return bytes.substr(0, bytes.size() / 2);
}

TEST_F(MainFrameTest, AFileThatCannotBeOpenedIsToldInOneBox)
{
    Open(20, 10, "kept.png");
    const wxString kept = Status(1);
    WriteAll(PathOf("notpic.txt"), "just some words\n");
    WriteAll(PathOf("empty.png"), "");
    WriteAll(PathOf("text.jpg"), "not a photograph at all");
    wxFileName::Mkdir(PathOf("folder.png"));
    ASSERT_EQ(mkfifo(PathOf("pipe.png").fn_str(), 0644), 0);
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"notpic.txt", "not a picture format I can read"}, {"empty.png", "not a picture format I can read"},
        {"text.jpg", "not a picture format I can read"},   {"folder.png", "it is a folder"},
        {"pipe.png", "it is not a regular file"},
    };
    for (const auto& c : cases)
    {
        wxString caption, message;
        wxTEST_DIALOG(frame->Files().OpenChosenFile(PathOf(c.name), 1), ExpectBox(caption, message));
        EXPECT_EQ(caption, "Pictorn") << c.name;
        EXPECT_EQ(message, "Cannot open " + PathOf(c.name) + ": " + c.reason) << c.name;
        // The picture shown stays.
        EXPECT_EQ(frame->GetTitle(), "Pictorn: kept.png") << c.name;
        EXPECT_EQ(Status(1), kept) << c.name;
    }
}

TEST_F(MainFrameTest, ADamagedPictureOpensAndSaysSo)
{
    const std::string cut = TruncatedJpeg(PathOf("whole.jpg"));
    WriteAll(PathOf("cut.jpg"), cut);
    wxString caption, message;
    wxTEST_DIALOG(frame->Files().OpenChosenFile(PathOf("cut.jpg"), 1), ExpectBox(caption, message));
    EXPECT_EQ(caption, "Pictorn");
    EXPECT_TRUE(message.StartsWith("cut.jpg is damaged: JPEG: ")) << message;
    EXPECT_TRUE(message.Contains("the part after the damage is missing")) << message;
    ASSERT_TRUE(frame->GetPicture().IsOk());
    EXPECT_EQ(frame->GetTitle(), "Pictorn: cut.jpg");
}

TEST_F(MainFrameTest, SaveFailuresAreOneBoxSayingWhy)
{
    // More colours than an LBM file holds: the box says what to do.
    Open(160, 80);
    {
        wxString caption, message;
        wxTEST_DIALOG(frame->Files().SaveChosenFile(PathOf("unit"), 0), ExpectBox(caption, message));
        EXPECT_EQ(caption, "Pictorn");
        EXPECT_EQ(message, "Cannot save unit.lbm: too many colors (maximum is 256): use Tools > Reduce colors first");
        EXPECT_TRUE(frame->IsModified() || !frame->GetState().CanUndo());
    }
    // A folder that is not there, and a name longer than the system allows.
    const struct
    {
        wxString path;
        wxString message;
    } cases[] = {
        {PathOf("gone/unit.png"), "Cannot save unit.png: the folder " + PathOf("gone") + " does not exist"},
        {PathOf(wxString('n', 300) + ".png"), "Cannot save " + wxString('n', 300) + ".png: the name is too long"},
    };
    for (const auto& c : cases)
    {
        wxString caption, message;
        wxTEST_DIALOG(frame->Files().SaveChosenFile(c.path, 2), ExpectBox(caption, message));
        EXPECT_EQ(caption, "Pictorn");
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(MainFrameTest, SaveWritesAgainWhereSaveAsWrote)
{
    Open(20, 10, "photo.png");
    // Save As names the window after the saved file and puts it first in
    // the recent files.
    frame->Files().SaveChosenFile(PathOf("copy.bmp"), 2);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: copy.bmp");
    EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), PathOf("copy.bmp"));
    EXPECT_EQ(frame->GetBaseName(), "copy");
    // The typed extension chose BMP; Save writes BMP there again, with no
    // dialog.
    Command(ID_MENU_FLIP_HORIZONTAL);
    ASSERT_TRUE(frame->IsModified());
    Command(wxID_SAVE);
    EXPECT_FALSE(frame->IsModified());
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(PathOf("copy.bmp"), wxBITMAP_TYPE_BMP));
    ASSERT_EQ(saved.GetSize(), frame->GetPicture().GetSize());
    EXPECT_TRUE(std::equal(saved.GetData(), saved.GetData() + 3 * 20 * 10, frame->GetPicture().GetData()));
    // Ctrl+S is Save; Ctrl+A stays Save As.
    const wxMenuItem* save = frame->GetMenuBar()->FindItem(wxID_SAVE);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->GetItemLabel().EndsWith("\tCtrl+S"));
    EXPECT_TRUE(frame->GetMenuBar()->FindItem(wxID_SAVEAS)->GetItemLabel().EndsWith("\tCtrl+A"));
}

TEST_F(MainFrameTest, SaveOfAFormatNotWrittenAsksForANameFirst)
{
    ASSERT_TRUE(pictorn_test::MakePicture(8, 8).SaveFile(PathOf("old.ppm"), wxBITMAP_TYPE_PNM));
    frame->Files().LoadPicture(PathOf("old.ppm"));
    ASSERT_TRUE(frame->GetPicture().IsOk());
    wxTEST_DIALOG(Command(wxID_SAVE), pictorn_test::ExpectSaveAs(dir, "old.lbm").Describe("Save As"));
}

// Save replaces a file only with one of the same kind: a frame of an
// animation or an ACBM goes to Save As under an .lbm name, and the file
// stays as it was; a plain ILBM is written again in place.
TEST_F(MainFrameTest, SaveKeepsTheFilesKind)
{
    const struct
    {
        const char* fixture;
        const char* name;
        int frame;
        const char* proposed; // null: saved in place, no dialog
    } cases[] = {
        {"anim.anim", "walk.anim", 1, "walk.lbm"},
        {"anim.anim", "march.lbm", 0, "march.lbm"},
        {"acbm.iff", "tank.acbm", -1, "tank.lbm"},
        {"ilbm8_br1.lbm", "unit.lbm", -1, nullptr},
    };
    for (const auto& c : cases)
    {
        const std::string bytes = pictorn_test::ReadAll(PICTORN_SOURCE_DIR "/fuzz/corpus/reader/" + wxString(c.fixture));
        ASSERT_FALSE(bytes.empty()) << c.fixture;
        WriteAll(PathOf(c.name), bytes);
        frame->Files().LoadPicture(PathOf(c.name), c.frame);
        ASSERT_TRUE(frame->GetPicture().IsOk()) << c.name;
        Command(ID_MENU_FLIP_HORIZONTAL);
        if (c.proposed)
        {
            wxTEST_DIALOG(Command(wxID_SAVE), pictorn_test::ExpectSaveAs(dir, c.proposed).Describe(c.name));
            EXPECT_EQ(pictorn_test::ReadAll(PathOf(c.name)), bytes) << c.name;
            EXPECT_TRUE(frame->IsModified()) << c.name;
        }
        else
        {
            // Whatever the size, Save asks only the size question.
            if (frame->GetPicture().GetSize() == wxSize(160, 80))
                Command(wxID_SAVE);
            else
                wxTEST_DIALOG(Command(wxID_SAVE), wxExpectModal<wxMessageDialog>(wxID_YES).Describe("size"));
            EXPECT_NE(pictorn_test::ReadAll(PathOf(c.name)), bytes) << c.name;
            EXPECT_FALSE(frame->IsModified()) << c.name;
        }
    }
}

TEST_F(MainFrameTest, OpenAndSaveAsStartWhereTheWorkIs)
{
    wxFileName::Mkdir(PathOf("art"));
    wxFileName::Mkdir(PathOf("out"));
    frame->Files().OpenChosenFile(WritePicture("art/tank.png", 20, 10), 1);
    // Save As starts in the picture's folder until something is saved.
    wxTEST_DIALOG(Command(wxID_SAVEAS), pictorn_test::ExpectSaveAs(PathOf("art"), "tank.lbm").Describe("first"));
    frame->Files().SaveChosenFile(PathOf("out/tank.png"), 2);
    Reopen();
    // A new run: Open in the last folder under the last filter, Save As in
    // the folder last saved to.
    EXPECT_EQ(frame->GetPictureFolder(), PathOf("art"));
    frame->Files().OpenChosenFile(WritePicture("other.png", 20, 10), 1);
    wxTEST_DIALOG(Command(wxID_SAVEAS), pictorn_test::ExpectSaveAs(PathOf("out"), "other.lbm").Describe("later"));
}

// The longest texts status field 0 shows stand whole in a 480-pixel window
// with the largest size and zoom fields; the long form is the tooltip.
TEST_F(MainFrameTest, StatusAndMenuTextsFitTheNarrowWindow)
{
    frame->SetSize(480, 400);
    Open(4000, 3000);
    Command(ID_MENU_ZOOM_IN);
    frame->SetSize(480, 400);
    wxYield();
    wxStatusBar* bar = frame->GetStatusBar();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    auto fits = [&](const wxString& text) {
        const bool whole = bar->GetTextExtent(text).x + 8 <= field.width;
        if (!whole)
            ADD_FAILURE() << bar->GetTextExtent(text).x << " pixels wide, in " << field.width;
        return whole;
    };

    Command(ID_MENU_HIGHLIGHT_INVALID);
    EXPECT_TRUE(Status(0).StartsWith("Not in palette: ")) << Status(0);
    EXPECT_TRUE(fits(Status(0))) << Status(0);
    EXPECT_TRUE(bar->GetToolTipText().Contains("pixels are not in the game palette")) << bar->GetToolTipText();

    // The widest selection and pointer texts a picture of this size gives.
    for (const wxString& text : {wxString("Sel. 3888x2888 at 1888,2888"), wxString("3888,2888: 188 188 188 none"),
                                 wxString("3888,2888: 188 188 188 #188"), wxString("History full: 88 dropped"),
                                 wxString("Reduced: mean error 188.8")})
    {
        EXPECT_TRUE(fits(text)) << text;
    }

    // Every menu item's help text, shown in field 0 while the item is
    // highlighted.
    const wxMenuBar* menus = frame->GetMenuBar();
    for (size_t m = 0; m < menus->GetMenuCount(); ++m)
        for (const wxMenuItem* item : menus->GetMenu(m)->GetMenuItems())
            if (!item->IsSeparator() && !item->GetHelp().empty())
            {
                EXPECT_TRUE(fits(item->GetHelp())) << item->GetHelp();
            }
}

} // namespace

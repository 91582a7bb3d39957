// The file dialogs' filters and proposed names, without a window.
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>

#include "temp_dir.h"
#include "app/file_kinds.h"

namespace {

struct Filters
{
    wxArrayString descriptions;
    wxArrayString patterns;

    explicit Filters(const wxString& wildcard) { wxParseCommonDialogsFilter(wildcard, descriptions, patterns); }

    // Whether a file name shows under filter i, as the file chooser matches.
    bool Shows(size_t i, const wxString& name) const
    {
        for (const wxString& pattern : wxSplit(patterns[i], ';'))
            if (wxMatchWild(pattern, name))
                return true;
        return false;
    }
};

TEST(OpenDialogWildcard, LbmFirstThenEveryPictureKindThenAllFiles)
{
    const Filters filters(OpenDialogWildcard());
    // LBM, all pictures, one per registered handler but LBM, all files.
    const size_t handlers = wxImage::GetHandlers().GetCount();
    ASSERT_EQ(filters.descriptions.size(), handlers + 2);
    EXPECT_EQ(filters.descriptions[0], "LBM files (*.lbm)");
    EXPECT_EQ(filters.descriptions[1], "All pictures");
    EXPECT_EQ(filters.descriptions.back(), "All files (*.*)");
    EXPECT_EQ(filters.patterns.back(), "*.*");

    for (const char* name : {"tank.lbm", "TANK.LBM"})
        EXPECT_TRUE(filters.Shows(0, name)) << name;
    EXPECT_EQ(filters.patterns[0], "*.lbm;*.LBM");
    EXPECT_FALSE(filters.Shows(0, "photo.jpg"));
    EXPECT_FALSE(filters.Shows(0, "walk.anim"));

    // Photographs show without switching to all files, whatever the case.
    for (const char* name : {"tank.lbm", "TANK.LBM", "photo.jpg", "PHOTO.JPG", "photo.jpeg", "scan.tiff", "shot.png",
                             "old.bmp", "frame.gif", "icon.ico", "x.pcx", "y.tga", "z.pnm",
                             // the names other IFF pictures carry
                             "tank.iff", "TANK.IFF", "tank.ilbm", "tank.acbm", "sky.deep", "walk.anim", "WALK.ANIM"})
        EXPECT_TRUE(filters.Shows(1, name)) << name;
    EXPECT_FALSE(filters.Shows(1, "notes.txt"));

    // Every handler has a filter of its own that shows its files.
    for (auto node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
    {
        const auto* handler = static_cast<const wxImageHandler*>(node->GetData());
        const wxString file = "picture." + handler->GetExtension();
        bool shown = false;
        for (size_t i = 0; i + 1 < filters.patterns.size(); ++i)
            if (i != 1 && filters.Shows(i, file) && filters.Shows(i, file.Upper()))
                shown = true;
        EXPECT_TRUE(shown) << handler->GetName();
    }
}

TEST(LbmFileFor, PrefersLowerCaseAndFindsUpperCase)
{
    pictorn_test::TempDir dir;
    const wxString base = dir.path + "/tank";
    EXPECT_EQ(LbmFileFor(base), base + ".lbm") << "neither exists: the name the not-found message shows";
    dir.Write("TANK.LBM", "x");
    dir.Write("tank.LBM", "x");
    EXPECT_EQ(LbmFileFor(base), base + ".LBM");
    dir.Write("tank.lbm", "x");
    EXPECT_EQ(LbmFileFor(base), base + ".lbm");
}

struct NameCase
{
    const char* name;
    int filter;
    const char* shown;
};

TEST(NameForSaveFilter, TheDialogsOwnExtensionFollowsTheFilter)
{
    const NameCase cases[] = {
        {"tank.lbm", 2, "tank.png"}, // the proposal GTK makes, then PNG picked
        {"tank.png", 0, "tank.lbm"},
        {"tank.lbm", 3, "tank.jpg"},
        {"tank.PNG", 4, "tank.tif"}, // any case of the dialog's own extensions
        {"my.unit.bmp", 1, "my.unit.bmp"},
        {"my.unit.bmp", 0, "my.unit.lbm"},
        {"tank", 2, "tank"},           // no extension: saving adds the filter's
        {"tank.jpeg", 2, "tank.jpeg"}, // typed by the user: kept, the format follows the filter
        {"notes.txt", 0, "notes.txt"},
        {".lbm", 2, ".lbm"},         // a hidden file's name, not an extension
        {"tank.lbm", 5, "tank.lbm"}, // no such filter
        {"tank.lbm", -1, "tank.lbm"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(NameForSaveFilter(c.name, c.filter), c.shown) << c.name << " filter " << c.filter;
}

TEST(SaveFilterForName, ATypedExtensionChoosesTheFormat)
{
    const struct
    {
        const char* name;
        int filter;
        int chosen;
    } cases[] = {
        {"trap2.lbm", 2, 0}, // under the PNG filter: still an LBM file
        {"trap.png", 0, 2},  // under the LBM filter: a PNG file
        {"/pics/UNIT.TIF", 1, 4},
        {"unit.jpg", 0, 3},
        {"unit", 3, 3},         // no extension: the filter's, which saving adds
        {"unit.jpeg", 2, 2},    // not one of the five: the filter decides
        {"notes.txt", 1, 1},
        {"/pics/.png", 0, 0},   // a hidden file's name, not an extension
        {"my.lbm.bmp", 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveFilterForName(c.name, c.filter), c.chosen) << c.name << " filter " << c.filter;
}

TEST(InPlaceSaveFormat, OnlyAKindSaveWritesAsItWasRead)
{
    const pictorn_test::TempDir dir;
    // The first twelve bytes of each IFF file decide; the rest is not read.
    const auto iff = [](const char* form, const char* kind) { return std::string(form) + std::string("\0\0\0\x04", 4) + kind; };
    const struct
    {
        const char* name;
        std::string bytes;
        wxBitmapType type;
        const char* saved; // the extension Save writes in place; null: Save As
    } cases[] = {
        {"unit.lbm", iff("FORM", "ILBM"), wxBITMAP_TYPE_IFF, ".lbm"},
        {"walk.lbm", iff("FORM", "ANIM"), wxBITMAP_TYPE_IFF, nullptr}, // a frame of an animation
        {"tank.acbm", iff("FORM", "ACBM"), wxBITMAP_TYPE_IFF, nullptr},
        {"tank.lbm", iff("FORM", "PBM "), wxBITMAP_TYPE_IFF, nullptr},
        {"deep.lbm", iff("FORM", "DEEP"), wxBITMAP_TYPE_IFF, nullptr},
        {"list.lbm", iff("LIST", "ILBM"), wxBITMAP_TYPE_IFF, nullptr},
        {"cat.lbm", iff("CAT ", "ILBM"), wxBITMAP_TYPE_IFF, nullptr},
        {"short.lbm", "FORM", wxBITMAP_TYPE_IFF, nullptr},
        {"photo.png", "any", wxBITMAP_TYPE_PNG, ".png"},
        {"photo.jpg", "any", wxBITMAP_TYPE_JPEG, ".jpg"},
        {"icon.gif", "any", wxBITMAP_TYPE_GIF, nullptr}, // not written at all
    };
    for (const auto& c : cases)
    {
        const wxString path = dir.Write(c.name, c.bytes);
        const SaveFormat* format = InPlaceSaveFormat(path, c.type);
        EXPECT_STREQ(format ? format->extension : nullptr, c.saved) << c.name;
    }
    EXPECT_EQ(InPlaceSaveFormat(dir.path + "/gone.lbm", wxBITMAP_TYPE_IFF), nullptr);
}

TEST(SaveFormats, MatchTheSaveWildcard)
{
    const Filters filters(kSaveWildcard);
    ASSERT_EQ(filters.patterns.size(), kSaveFormatCount);
    for (size_t i = 0; i < kSaveFormatCount; ++i)
        EXPECT_EQ(filters.patterns[i], wxString("*") + kSaveFormats[i].extension);
}

} // namespace

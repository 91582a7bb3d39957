// LBMHandler as the toolkit sees it: its identity and place in the handler
// list, the format test, and loading through wxImage with the reader's
// errors in the toolkit's log.
#include <wx/image.h>
#include <wx/mstream.h>

#include "picture_files/lbm_handler.h"
#include "reader_test_support.h"
#include "test_support.h"

using namespace reader_test;
using iff::chunk;
using iff::form;

namespace {

TEST(LBMHandler, IdentityAndRegistration)
{
    wxImageHandler* h = wxImage::FindHandler(wxBITMAP_TYPE_IFF);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsKindOf(wxCLASSINFO(LBMHandler)));
    EXPECT_EQ(h->GetName(), "LBM file");
    EXPECT_EQ(h->GetExtension(), "lbm");
    EXPECT_EQ(h->GetType(), 28);
    EXPECT_EQ(h->GetMimeType(), "image/x-iff");
    // The names other IFF pictures carry, for the Open dialog's all pictures.
    const wxArrayString alt = h->GetAltExtensions();
    EXPECT_EQ(std::vector<wxString>(alt.begin(), alt.end()),
              (std::vector<wxString>{"iff", "ilbm", "acbm", "deep", "anim"}));
    EXPECT_EQ(wxImage::FindHandler("IFF file"), nullptr);
    EXPECT_EQ(wxImage::GetHandlers().GetFirst()->GetData(), h);
    // The toolkit can make one by its class name.
    wxObject* made = wxCreateDynamicObject("LBMHandler");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(wxCLASSINFO(wxImageHandler)));
    delete made;
}

TEST(LBMHandler, CanReadLooksAtIdAndType)
{
    struct
    {
        Bytes head;
        bool expected;
    } cases[] = {
        {{'F', 'O', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xFF, 'P', 'B', 'M', ' ', 1, 2}, true},  // size not looked at
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, true},                    // exactly 12 bytes
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'R', 'G', 'B', 'N', 0}, true},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'R', 'G', 'B', '8', 0}, true},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'C', 'B', 'M', 0}, true},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'D', 'E', 'E', 'P', 0}, true},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'T', 'V', 'P', 'P', 0}, true},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'N', 'I', 'M', 0}, true},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F', 0}, false}, // a sound
        {{'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'L', 'B', 'M', 0}, true},
        {{'C', 'A', 'T', ' ', 0, 0, 0, 4, ' ', ' ', ' ', ' ', 0}, true},  // FORMs of several types
        {{'C', 'A', 'T', ' ', 0, 0, 0, 4, '8', 'S', 'V', 'X', 0}, false},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B'}, false}, // 11 bytes
    };
    wxImageHandler* h = wxImage::FindHandler(wxBITMAP_TYPE_IFF);
    for (const auto& c : cases)
    {
        wxMemoryInputStream in(c.head.data(), c.head.size());
        EXPECT_EQ(h->CanRead(in), c.expected) << std::string(c.head.begin(), c.head.end());
        EXPECT_EQ(in.TellI(), 0);
    }
}

TEST(LBMHandler, LoadsRgbWithoutExtrasAndLogsErrors)
{
    // 2 x 1, 1 plane: pixel 0 uses colour 1, pixel 1 colour 0; a second CMAP
    // too short to hold a colour is reported and changes nothing.
    Bytes file = form("ILBM", {iff::bmhd(hdr(2, 1, 1)), cmap({{10, 20, 30}, {200, 100, 50}}), chunk("CMAP", {1}),
                               chunk("BODY", {0x80, 0x00})});
    pictorn_test::LogCapture log;
    wxMemoryInputStream in(file.data(), file.size());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(in, wxBITMAP_TYPE_IFF));
    EXPECT_EQ(log.errors, std::vector<std::string>{"warning - empty CMAP colormap"});
    ASSERT_EQ(image.GetWidth(), 2);
    ASSERT_EQ(image.GetHeight(), 1);
    EXPECT_EQ(image.GetRed(0, 0), 200);
    EXPECT_EQ(image.GetGreen(0, 0), 100);
    EXPECT_EQ(image.GetBlue(0, 0), 50);
    EXPECT_EQ(image.GetRed(1, 0), 10);
    EXPECT_EQ(image.GetBlue(1, 0), 30);
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_FALSE(image.HasMask());
#if wxUSE_PALETTE
    EXPECT_FALSE(image.HasPalette());
#endif
}

TEST(LBMHandler, FailedLoadReportsAndReturnsFalse)
{
    pictorn_test::LogCapture log;
    Bytes noBody = form("ILBM", {iff::bmhd(hdr(2, 1, 8)), cmap({{1, 2, 3}})});
    wxMemoryInputStream in(noBody.data(), noBody.size());
    wxImage image;
    wxImageHandler* h = wxImage::FindHandler(wxBITMAP_TYPE_IFF);
    EXPECT_FALSE(h->LoadFile(&image, in));
    EXPECT_EQ(log.errors, std::vector<std::string>{"no BODY or CMAP chunk found"});

    log.errors.clear();
    Bytes huge = form("ILBM", {iff::bmhd(hdr(60000, 60000, 8)), chunk("BODY", {})});
    wxMemoryInputStream in2(huge.data(), huge.size());
    EXPECT_FALSE(h->LoadFile(&image, in2));
    EXPECT_EQ(log.errors, std::vector<std::string>{"picture too large: 60000 x 60000"});
}

} // namespace

// Opens the built help book with the toolkit's own help data reader and
// follows every contents entry, index entry, link and picture in it, so that
// a page renamed or an anchor mistyped shows up here rather than as an empty
// page in the help window.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpdata.h>
#include <wx/stream.h>

#include "ops/reduce_settings.h"
#include "picture_files/image_files.h"

#ifndef PICTORN_HELP_BOOK
#error PICTORN_HELP_BOOK must name the built help book
#endif

namespace {

const wxString kBook = PICTORN_HELP_BOOK;

void EnsureZipHandler()
{
    static bool added = false;
    if (!added)
    {
        wxFileSystem::AddHandler(new wxZipFSHandler);
        added = true;
    }
}

// Reads a file of the book (a location such as "book.htb#zip:page.html");
// false when it cannot be opened.
bool ReadBookFile(const wxString& location, std::string& text)
{
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(location));
    if (!file || !file->GetStream())
        return false;
    text.clear();
    char buffer[4096];
    wxInputStream* in = file->GetStream();
    while (!in->Eof())
    {
        in->Read(buffer, sizeof buffer);
        const size_t n = in->LastRead();
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    return true;
}

// "page.html#anchor" -> page and anchor (anchor empty when there is none).
void SplitTarget(const wxString& target, wxString& page, wxString& anchor)
{
    page = target.BeforeFirst('#', &anchor);
}

bool HasAnchor(const std::string& html, const std::string& anchor)
{
    return html.find("name=\"" + anchor + "\"") != std::string::npos;
}

std::string Location(const wxString& page)
{
    return (kBook + "#zip:" + page).ToStdString();
}

class HelpBook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureZipHandler();
        ASSERT_TRUE(wxFileExists(kBook)) << kBook;
        ASSERT_TRUE(data.AddBook(kBook));
        ASSERT_EQ(data.GetBookRecArray().size(), 1u);
    }

    // Every page of the book, read once.
    const std::map<wxString, std::string>& Pages()
    {
        if (pages.empty())
        {
            wxFileSystem fs;
            for (wxString f = fs.FindFirst(kBook + "#zip:*.html", wxFILE); !f.empty(); f = fs.FindNext())
            {
                std::string text;
                EXPECT_TRUE(ReadBookFile(f, text)) << f;
                pages[f.AfterLast(':')] = text;
            }
        }
        return pages;
    }

    // Checks that a target of the form "page.html#anchor" names a page of
    // the book and, if it has one, an anchor on that page.
    void ExpectTarget(const wxString& target, const std::string& where)
    {
        wxString page, anchor;
        SplitTarget(target, page, anchor);
        const auto found = Pages().find(page);
        ASSERT_NE(found, Pages().end()) << where << ": no page " << page;
        if (!anchor.empty())
        {
            EXPECT_TRUE(HasAnchor(found->second, anchor.ToStdString()))
                << where << ": no anchor " << anchor << " on " << page;
        }
    }

    wxHtmlHelpData data;
    std::map<wxString, std::string> pages;
};

TEST_F(HelpBook, OpensWithTitleAndStartPage)
{
    const wxHtmlBookRecord& book = data.GetBookRecArray()[0];
    EXPECT_EQ(book.GetTitle(), "Pictorn Help");
    EXPECT_EQ(book.GetStart(), "index.html");
    std::string text;
    EXPECT_TRUE(ReadBookFile(book.GetFullPath(book.GetStart()), text));
    EXPECT_NE(text.find("<title>Pictorn</title>"), std::string::npos);
}

TEST_F(HelpBook, ContentsEntriesLeadToPagesAndAnchors)
{
    const wxHtmlHelpDataItems& contents = data.GetContentsArray();
    // The book itself, the top page and the chapters below it.
    ASSERT_GE(contents.size(), 30u);
    std::set<wxString> chapters;
    for (size_t i = 0; i < contents.size(); ++i)
    {
        const wxHtmlHelpDataItem& item = contents[i];
        EXPECT_FALSE(item.name.empty());
        ExpectTarget(item.page, "contents entry \"" + item.name.ToStdString() + "\"");
        std::string text;
        EXPECT_TRUE(ReadBookFile(item.GetFullPath(), text)) << item.GetFullPath();
        if (item.level == 2)
            chapters.insert(item.name);
    }
    // A few chapters that must not drop out of the contents.
    for (const char* chapter :
         {"From a photograph to a unit picture", "Menu commands", "Toolbar buttons", "Preferences",
          "The game folder and the palette file", "LBM files", "Messages", "pictorn-convert"})
        EXPECT_EQ(chapters.count(chapter), 1u) << chapter;
}

TEST_F(HelpBook, IndexEntriesLeadToPagesAndAnchors)
{
    const wxHtmlHelpDataItems& index = data.GetIndexArray();
    ASSERT_GE(index.size(), 40u);
    for (size_t i = 0; i < index.size(); ++i)
    {
        const wxHtmlHelpDataItem& item = index[i];
        EXPECT_FALSE(item.name.empty());
        ExpectTarget(item.page, "index entry \"" + item.name.ToStdString() + "\"");
    }
    // The toolkit finds a page by an index keyword, as a help topic would.
    EXPECT_TRUE(data.FindPageByName("warbrace.pal").Contains("gamefolder.html"));
}

TEST_F(HelpBook, EveryPageIsInTheContents)
{
    std::set<wxString> listed;
    const wxHtmlHelpDataItems& contents = data.GetContentsArray();
    for (size_t i = 0; i < contents.size(); ++i)
        listed.insert(contents[i].page.BeforeFirst('#'));
    ASSERT_GE(Pages().size(), 10u);
    for (const auto& page : Pages())
        EXPECT_EQ(listed.count(page.first), 1u) << page.first << " is not reachable from the contents";
}

TEST_F(HelpBook, LinksAndPicturesInsidePagesResolve)
{
    const std::regex href("href=\"([^\"]*)\"");
    const std::regex src("src=\"([^\"]*)\"");
    int links = 0, pictures = 0;
    for (const auto& page : Pages())
    {
        const std::string& html = page.second;
        for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it)
        {
            wxString target = (*it)[1].str();
            if (target.StartsWith("#"))
                target = page.first + target;
            ExpectTarget(target, "link on " + page.first.ToStdString());
            ++links;
        }
        for (std::sregex_iterator it(html.begin(), html.end(), src), end; it != end; ++it)
        {
            std::string picture;
            EXPECT_TRUE(ReadBookFile(Location((*it)[1].str()), picture))
                << page.first << ": no picture " << (*it)[1].str();
            EXPECT_EQ(picture.compare(0, 4, "\x89PNG"), 0) << (*it)[1].str();
            ++pictures;
        }
    }
    EXPECT_GT(links, 50);
    EXPECT_GT(pictures, 20);
}

// The settings page marks the defaults the program starts with.
TEST_F(HelpBook, SettingsPageNamesTheDefaults)
{
    std::string html;
    ASSERT_TRUE(ReadBookFile(Location("settings.html"), html));
    const char* const matching = kDefaultColorMatching == kMatchLuv ? "CIELUV" : "RGB";
    const char* const dither = kDefaultDitherMethod == kDitherStucki           ? "Stucki"
                               : kDefaultDitherMethod == kDitherFloydSteinberg ? "Floyd-Steinberg"
                                                                               : "None";
    for (const char* label : {matching, dither})
        EXPECT_NE(html.find(std::string("<b>") + label + "</b> (default)"), std::string::npos) << label;
    for (const int number : {kDefaultJpegQuality, kDefaultDitherAmount})
        EXPECT_NE(html.find("Default: <b>" + std::to_string(number) + "</b>"), std::string::npos) << number;
    EXPECT_NE(html.find(ReduceSettings().keepExact ? "on by default" : "off by default"), std::string::npos);
    size_t marks = 0;
    for (size_t at = html.find("(default)"); at != std::string::npos; at = html.find("(default)", at + 1))
        ++marks;
    EXPECT_EQ(marks, 2u) << "one default for each choice";
}

} // namespace

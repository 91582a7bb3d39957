// The desktop entry offers Pictorn for exactly the kinds of picture it reads
// and passes the chosen files on its command line.
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>

namespace {

// Maps each key to the text after the first '=', so a value may hold further '=' signs. Group
// headers are not tracked: a key repeated in a later group replaces the earlier value. A file that
// cannot be opened gives an empty map.
std::map<std::string, std::string> ReadEntry(const std::string& path)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line[0] != '#')
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// Splits at semicolons and drops empty items, so "a;;b;" gives a and b.
std::set<std::string> SplitList(const std::string& list)
{
    std::set<std::string> items;
    size_t start = 0;
    for (size_t semi; (semi = list.find(';', start)) != std::string::npos; start = semi + 1)
        if (semi > start)
            items.insert(list.substr(start, semi - start));
    // An item after the last semicolon counts too, so the list need not end with one.
    if (start < list.size())
        items.insert(list.substr(start));
    return items;
}

// The shared MIME database's "type:*.ext" lines (globs2: "weight:type:glob").
std::map<std::string, std::string> ReadGlobs(const std::string& path)
{
    std::map<std::string, std::string> byExtension;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string glob = line.substr(second + 1);
        // Only plain "*.ext" globs count, and the first line for an extension wins. From
        // "50:image/png:*.png" the colons at 2 and 12 give the key "png" and the 9 characters
        // "image/png".
        if (glob.rfind("*.", 0) == 0 && glob.find_first_of("*?[", 2) == std::string::npos &&
            !byExtension.count(glob.substr(2)))
            byExtension[glob.substr(2)] = line.substr(first + 1, second - first - 1);
    }
    return byExtension;
}

TEST(DesktopEntry, OpensFilesOfEveryKindPictornReads)
{
    const auto entry = ReadEntry(PICTORN_SOURCE_DIR "/data/pictorn.desktop");
    ASSERT_TRUE(entry.count("Exec"));
    EXPECT_EQ(entry.at("Exec"), "pictorn %F");
    ASSERT_TRUE(entry.count("MimeType"));
    const std::set<std::string> listed = SplitList(entry.at("MimeType"));

    const auto globs = ReadGlobs("/usr/share/mime/globs2");
    // A file that is missing or has no usable line ends the test here as skipped; the Exec and
    // MimeType checks above have already run.
    if (globs.empty())
        GTEST_SKIP() << "no shared MIME database on this machine";

    // Each extension of each handler maps to a listed type...
    std::set<std::string> needed;
    for (auto node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
    {
        const auto* handler = static_cast<const wxImageHandler*>(node->GetData());
        // A copy, so adding the main extension leaves the handler's own list alone.
        wxArrayString extensions = handler->GetAltExtensions();
        extensions.push_back(handler->GetExtension());
        for (const wxString& ext : extensions)
        {
            const auto type = globs.find(ext.Lower().ToStdString());
            // An extension the database does not know asks for no type.
            if (type == globs.end())
                continue;
            needed.insert(type->second);
            EXPECT_TRUE(listed.count(type->second)) << type->second << " for *." << ext;
        }
    }
    // ...and nothing is listed that no handler reads (older names of the
    // same types aside).
    const std::map<std::string, std::string> olderNames = {{"image/x-iff", "image/x-ilbm"}};
    for (const std::string& type : listed)
    {
        // An older name passes when its newer type is needed: image/x-iff is looked up as
        // image/x-ilbm.
        const auto older = olderNames.find(type);
        EXPECT_TRUE(needed.count(older == olderNames.end() ? type : older->second)) << type;
    }
}

} // namespace

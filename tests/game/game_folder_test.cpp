/*
 * Checks how the game's folder is found and how names inside it become paths, in two sets of tests
 * of which a build takes one. Away from Windows, a temporary Wine prefix is given a system.reg and
 * drive links, and the lookup has to find the key, decode its value and turn the drive letter into
 * a path through dosdevices. On Windows the tests write to the real machine registry and remove
 * what they wrote. Environment variables belong to the whole process, so tests that set them clear
 * them again before later lookups run.
 */
#include <gtest/gtest.h>

#ifndef __WXMSW__

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <unistd.h>

#include "game/game_folder.h"
#include "game/wine_registry.h"
#include "temp_dir.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The registry file writes a backslash twice and C++ doubles it again: four in these sources are
// two in system.reg and one in the decoded name or value.
const char* const kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

// A Wine prefix whose C: drive is drive_c, as Wine sets it up.
class WinePrefixTest : public ::testing::Test
{
protected:
    // The link's target is relative to dosdevices, the folder that holds the link, hence the
    // "../".
    void SetUp() override
    {
        driveC = prefix.Mkdir("drive_c");
        prefix.Mkdir("dosdevices");
        fs::create_directory_symlink("../drive_c", fs::path(prefix.path) / "dosdevices" / "c:");
    }
    void Registry(const std::string& body) { prefix.Write("system.reg", kHeader + body); }
    // Expected paths go through the drive link and not through drive_c, because the lookup returns
    // them in that form: "/WB" becomes <prefix>/dosdevices/c:/WB.
    std::string ViaC(const std::string& rest) const { return prefix.path + "/dosdevices/c:" + rest; }
    wxString Lookup() const { return FindGameFolderInWinePrefix(prefix.path); }

    pictorn_test::TempDir prefix;
    std::string driveC;
};

// Where the registry says nothing about the game, the answer is C:\Velmora\Warbrace, mapped like
// any other value. That folder is not created here, so the lookup does not depend on its being
// there.
TEST_F(WinePrefixTest, MissingKeyOrValueGivesTheDefaultFolder)
{
    const struct
    {
        const char* name;
        const char* registry; // nullptr: no system.reg at all
    } cases[] = {
        {"no registry file", nullptr},
        {"no key", "[Software\\\\Other\\\\Game] 1700000000\n\"Installed to\"=\"D:\\\\X\"\n"},
        {"key without the value",
         "[Software\\\\Velmora\\\\Warbrace] 1700000000\n#time=1da\n\"Version\"=\"1.2\"\n"
         // a value of the same name in a subkey is not the key's own
         "[Software\\\\Velmora\\\\Warbrace\\\\Patches] 1700000000\n\"Installed to\"=\"D:\\\\X\"\n"},
    };
    for (const auto& c : cases)
    {
        // The case without a file has to come first: each later one leaves its system.reg in the
        // prefix.
        if (c.registry)
            Registry(c.registry);
        EXPECT_EQ(Lookup(), ViaC("/Velmora/Warbrace")) << c.name;
    }
}

// Drive d: leads to a second temporary folder. The result keeps the link's path and does not
// resolve it to the folder behind it.
TEST_F(WinePrefixTest, ValueIsMappedThroughTheDriveLinks)
{
    pictorn_test::TempDir games;
    fs::create_directory_symlink(games.path, fs::path(prefix.path) / "dosdevices" / "d:");
    games.Mkdir("Games/WB");
    Registry("[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"D:\\\\Games\\\\WB\"\n");
    const wxString folder = Lookup();
    EXPECT_EQ(folder, prefix.path + "/dosdevices/d:/Games/WB");
    games.Write("Games/WB/warbrace.pal", "x");
    EXPECT_TRUE(fs::exists(GameFolderEntry(folder, "warbrace.pal").ToStdString()));
}

// Where a name differs from the registry only in case, the result takes the spelling on disk. The
// test needs a file system that tells "pic" from "PIC", since both exist side by side further
// down.
TEST_F(WinePrefixTest, NamesAreMatchedWithoutRegardToCase)
{
    prefix.Mkdir("drive_c/Program Files/velmora/WARBRACE");
    prefix.Mkdir("drive_c/Program Files/velmora/WARBRACE/pic");
    prefix.Write("drive_c/Program Files/velmora/WARBRACE/WarBrace.Pal", "x");
    // Key, value name and path all in other cases than on disk.
    Registry("[software\\\\VELMORA\\\\warbrace] 1700000000\n\"INSTALLED TO\"=\"c:\\\\program "
             "files\\\\Velmora\\\\Warbrace\"\n");
    const wxString folder = Lookup();
    EXPECT_EQ(folder, ViaC("/Program Files/velmora/WARBRACE"));
    // Only "pic" exists at this point, so it is the match; once "PIC" is made too, the same call
    // has to give that one.
    EXPECT_EQ(GameFolderEntry(folder, "PIC"), folder + "/pic");
    EXPECT_EQ(GameFolderEntry(folder, "warbrace.pal"), folder + "/WarBrace.Pal");
    // An exact name wins over one that differs in case.
    prefix.Mkdir("drive_c/Program Files/velmora/WARBRACE/PIC");
    EXPECT_EQ(GameFolderEntry(folder, "PIC"), folder + "/PIC");
    // Nothing that matches: the name as asked for.
    EXPECT_EQ(GameFolderEntry(folder, "missing"), folder + "/missing");
    // With no folder the entry is empty as well; a plain join would give "/PIC", a path at the
    // root.
    EXPECT_EQ(GameFolderEntry("", "PIC"), "");
}

TEST_F(WinePrefixTest, ThirtyTwoBitKeyIsTheFallback)
{
    Registry("[Software\\\\Wow6432Node\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"C:\\\\WB32\"\n");
    EXPECT_EQ(Lookup(), ViaC("/WB32"));
    // The native key, when present, comes first.
    Registry("[Software\\\\Wow6432Node\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"C:\\\\WB32\"\n"
             "[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"C:\\\\WB64\"\n");
    // The native key stands second in the file, so it wins by its name and not by its position.
    EXPECT_EQ(Lookup(), ViaC("/WB64"));
}

// Unlike a missing key or value, one that is there but unusable gives an empty result and not the
// default folder.
TEST_F(WinePrefixTest, UnreadableRegistryOrMalformedValueGivesNoFolder)
{
    const struct
    {
        const char* name;
        const char* value;
    } cases[] = {
        {"a number", "dword:00000001"},           {"binary", "hex:43,3a,5c"},
        {"unterminated string", "\"C:\\\\Games"}, {"no drive letter", "\"\\\\Games\\\\WB\""},
        {"too long for the buffer", nullptr},
    };
    for (const auto& c : cases)
    {
        // The null case is built here: "C:\" and 253 more characters make 256 once decoded, one
        // above the longest accepted value.
        const std::string value = c.value ? c.value : "\"C:\\\\" + std::string(253, 'x') + "\"";
        Registry("[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=" + value + "\n");
        EXPECT_EQ(Lookup(), "") << c.name;
    }
    // 255 characters still fit.
    Registry("[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"C:\\\\" + std::string(252, 'x') +
             "\"\n");
    EXPECT_EQ(Lookup(), ViaC("/" + std::string(252, 'x')));

    // A file that exists but cannot be read. Permissions stop nothing for
    // root, so there a folder of that name stands in for the file.
    if (::geteuid() != 0)
    {
        fs::permissions(fs::path(prefix.path) / "system.reg", fs::perms::none);
        EXPECT_EQ(Lookup(), "") << "permission denied";
    }
    // Removing the file works although it cannot be read, because that depends on the rights to
    // its folder and not on its own.
    fs::remove(fs::path(prefix.path) / "system.reg");
    prefix.Mkdir("system.reg");
    EXPECT_EQ(Lookup(), "");
}

// Reading a FIFO that nobody writes to would block, and /dev/zero has no end, so a lookup that
// simply read the file would hang here or run on without limit.
TEST_F(WinePrefixTest, OnlyARegularRegistryFileOfAPrefixsSizeIsRead)
{
    const fs::path reg = fs::path(prefix.path) / "system.reg";
    const struct
    {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer. A failed ASSERT
        // inside one returns from that lambda alone; the loop goes on.
        void (*make)(const fs::path&);
        const char* error;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
        {"a file beyond the bound",
         [](const fs::path& p) {
             // The file starts with a well-formed key and value, so its size is the only ground
             // for refusing it.
             std::ofstream(p) << kHeader << "[Software\\\\Velmora\\\\Warbrace] 1\n\"Installed to\"=\"D:\\\\WB\"\n";
             fs::resize_file(p, kMaxRegistryBytes + 1); // sparse: takes no room
         },
         "larger than 256 MB"},
    };
    for (const auto& c : cases)
    {
        // Removes a link itself and not its target, and does no harm in the first round, when
        // there is nothing to remove.
        fs::remove(reg);
        c.make(reg);
        // A fresh capture for each case, opened after the file is made, so that the comparison
        // sees exactly one error and it comes from this lookup.
        pictorn_test::LogCapture log;
        EXPECT_EQ(Lookup(), "") << c.name;
        EXPECT_EQ(log.errors,
                  std::vector<std::string>{"cannot read the Wine registry \"" + reg.string() + "\": " + c.error})
            << c.name;
    }
}

// A line above kMaxRegistryLine is dropped without giving up the file: what follows it is still
// read. An overlong section header must nevertheless close the section before it, or the value
// after it would be taken for the game's.
TEST_F(WinePrefixTest, OverlongLinesAreSkipped)
{
    const std::string longLine(kMaxRegistryLine + 1, 'x');
    const struct
    {
        const char* name;
        std::string body;
        std::string folder;
    } cases[] = {
        {"a long value elsewhere",
         "[Software\\\\Other] 1\n\"Blob\"=\"" + longLine +
             "\"\n"
             "[Software\\\\Velmora\\\\Warbrace] 1\n\"Installed to\"=\"C:\\\\WB\"\n",
         ViaC("/WB")},
        {"a long line inside the key",
         "[Software\\\\Velmora\\\\Warbrace] 1\n\"Notes\"=\"" + longLine + "\"\n\"Installed to\"=\"C:\\\\WB\"\n",
         ViaC("/WB")},
        {"a long section name still ends the key's section",
         "[Software\\\\Velmora\\\\Warbrace] 1\n\"Version\"=\"1\"\n[" + longLine +
             "] 1\n"
             "\"Installed to\"=\"C:\\\\Elsewhere\"\n",
         ViaC("/Velmora/Warbrace")},
    };
    for (const auto& c : cases)
    {
        Registry(c.body);
        EXPECT_EQ(Lookup(), c.folder) << c.name;
    }
}

// An \x escape takes up to four hexadecimal digits, so \x1F600 is U+1F60 followed by "0". Octal
// works likewise: \101 is 64 + 1 = 65, "A". An unknown escape stands for its own character, and
// text after the closing quote is ignored.
TEST(WineRegistry, StringEscapes)
{
    const struct
    {
        const char* raw;
        std::wstring decoded;
    } cases[] = {
        {"\"C:\\\\Games\\\\WB\"", L"C:\\Games\\WB"},
        {"\"say \\\"hi\\\"\"", L"say \"hi\""},
        {"\"W\\xe4rbrace\"", L"W\u00e4rbrace"},
        {"\"\\x00e4b\"", L"\u00e4b"}, // four digits at most
        {"\"\\x1F600\"", L"\u1F60"
                         L"0"},
        {"\"\\xd83d\\xde00\"", L"\U0001F600"}, // a surrogate pair
        {"\"a\\tb\\nc\\101\\7\"", L"a\tb\nc"
                                  L"A\a"},
        {"\"\\q\"", L"q"},
        {"\"trailing\" junk", L"trailing"},
    };
    for (const auto& c : cases)
    {
        wxString decoded;
        ASSERT_TRUE(DecodeWineRegString(c.raw, decoded)) << c.raw;
        EXPECT_EQ(decoded.ToStdWstring(), c.decoded) << c.raw;
    }
    wxString ignored;
    // Refused are a string without its closing quote, one that stops right after a backslash, and
    // a value that does not open with a quote.
    EXPECT_FALSE(DecodeWineRegString("\"open", ignored));
    EXPECT_FALSE(DecodeWineRegString("\"ends in escape\\", ignored));
    EXPECT_FALSE(DecodeWineRegString("dword:1", ignored));
}

// Puts the steps together: a value with a str(2) type before the quote, escapes for a letter and
// for quotes, and a trailing backslash, which the result drops. The escape \xe4 has to match the
// two UTF-8 bytes C3 A4 of the name on disk.
TEST_F(WinePrefixTest, EscapedValueEndToEnd)
{
    prefix.Mkdir("drive_c/Spiele/W\xC3\xA4rbrace \"Gold\"");
    Registry("[Software\\\\Velmora\\\\Warbrace] 1700000000\n"
             "\"Installed to\"=str(2):\"C:\\\\Spiele\\\\W\\xe4rbrace \\\"Gold\\\"\\\\\"\n");
    EXPECT_EQ(Lookup(), wxString::FromUTF8(ViaC("/Spiele/W\xC3\xA4rbrace \"Gold\"")));
}

// A chosen folder replaces both the default and the empty result of a malformed value, and comes
// back as given. Only a usable value in the registry goes before it.
TEST_F(WinePrefixTest, ChosenFolderStandsInWhenTheRegistryNamesNoGame)
{
    const wxString chosen = "/home/artist/Warbrace";
    const struct
    {
        const char* name;
        const char* registry;
        bool named;
    } cases[] = {
        {"no key", "[Software\\\\Other] 1700000000\n", false},
        {"key without the value", "[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Version\"=\"1\"\n", false},
        {"malformed value", "[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=dword:00000001\n", false},
        {"value without drive", "[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"\\\\WB\"\n", false},
        {"value naming the game", "[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"C:\\\\WB\"\n",
         true},
    };
    // The case that names the game has to stay last: the lookup after the loop, with nothing
    // chosen, reads the registry it leaves behind.
    for (const auto& c : cases)
    {
        Registry(c.registry);
        EXPECT_EQ(FindGameFolderInWinePrefix(prefix.path, chosen), c.named ? wxString(ViaC("/WB")) : chosen) << c.name;
    }
    // Nothing chosen: as before.
    EXPECT_EQ(FindGameFolderInWinePrefix(prefix.path, wxString()), ViaC("/WB"));

    // The environment still comes first.
    ::setenv("PICTORN_GAME_FOLDER", "/from/environment", 1);
    EXPECT_EQ(FindGameFolder(chosen), "/from/environment");
    ::unsetenv("PICTORN_GAME_FOLDER");
}

// PICTORN_GAME_FOLDER goes before the registry, and WINEPREFIX says which prefix is read. The
// first is cleared at the start, as the shell running the tests may have set it.
TEST_F(WinePrefixTest, EnvironmentChoosesTheFolderOrThePrefix)
{
    Registry("[Software\\\\Velmora\\\\Warbrace] 1700000000\n\"Installed to\"=\"C:\\\\FromWine\"\n");
    ::unsetenv("PICTORN_GAME_FOLDER");
    ::setenv("WINEPREFIX", prefix.path.c_str(), 1);
    EXPECT_EQ(FindGameFolder(), ViaC("/FromWine"));
    ::setenv("PICTORN_GAME_FOLDER", "", 1); // empty: as if unset
    EXPECT_EQ(FindGameFolder(), ViaC("/FromWine"));
    ::setenv("PICTORN_GAME_FOLDER", "/somewhere/else", 1);
    EXPECT_EQ(FindGameFolder(), "/somewhere/else");
    ::unsetenv("PICTORN_GAME_FOLDER");
    ::unsetenv("WINEPREFIX");
}

} // namespace

#endif

#ifdef __WXMSW__

#include <wx/msw/wrapwin.h>

#include <cstring>
#include <string>

#include "game/game_folder.h"

namespace {

const char* const kGameKey = "SOFTWARE\\Velmora\\Warbrace";

// Writes the game's key into the machine registry for one test and removes
// it again; needs the rights an installer has (Wine gives them).
class RegistryTest : public ::testing::Test
{
protected:
    // A key found in either view skips the test before anything is written. TearDown still runs
    // after a skip, but written is 0 then, so an installed game's key stays.
    void SetUp() override
    {
        _putenv("PICTORN_GAME_FOLDER=");
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        {
            HKEY key;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ | view, &key) == ERROR_SUCCESS)
            {
                // The handle is closed first because GTEST_SKIP returns from SetUp.
                RegCloseKey(key);
                GTEST_SKIP() << "the game is installed here; its key is left alone";
            }
        }
    }
    void TearDown() override
    {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        {
            // The two view flags are separate bits, so written can hold both. The inner key goes
            // first, since a key with subkeys cannot be deleted; for the same reason the outer one
            // stays if it holds anything else.
            if (written & view)
            {
                RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kGameKey, view, 0);
                RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora", view, 0);
            }
        }
    }
    // Creates the key in one view, with the value "Installed to" unless it
    // is null.
    bool Write(REGSAM view, const char* installedTo)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        // Noted as soon as the key exists, before the value is set, so that TearDown also removes
        // a key whose value could not be written.
        written |= view;
        LONG set = ERROR_SUCCESS;
        // The size given for a REG_SZ value includes the terminating null, hence the + 1 below.
        if (installedTo)
            set = RegSetValueExA(key, "Installed to", 0, REG_SZ, reinterpret_cast<const BYTE*>(installedTo),
                                 static_cast<DWORD>(std::strlen(installedTo) + 1));
        RegCloseKey(key);
        return set == ERROR_SUCCESS;
    }

    REGSAM written = 0;
};

// The key's presence decides the view, not the value's: a 64-bit key without the value gives the
// default folder even when the 32-bit view names one.
TEST_F(RegistryTest, SixtyFourBitViewThenThirtyTwoBitViewThenTheDefault)
{
    const struct
    {
        const char* in64; // "-" for no key, nullptr for a key without the value
        const char* in32;
        const char* expected;
    } cases[] = {
        {"-", "-", "C:\\Velmora\\Warbrace"},
        {"D:\\Games\\WB", "-", "D:\\Games\\WB"},
        {"-", "E:\\WB32", "E:\\WB32"},
        {"D:\\Games\\WB", "E:\\WB32", "D:\\Games\\WB"},
        {nullptr, "E:\\WB32", "C:\\Velmora\\Warbrace"},
        {"-", nullptr, "C:\\Velmora\\Warbrace"},
        {"D:\\Games\\WB\\", "-", "D:\\Games\\WB\\"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.in64 ? c.in64 : "(no value)") + " / " + (c.in32 ? c.in32 : "(no value)"));
        // Clears the previous case's keys by hand, since the fixture does so only after the whole
        // test; the reset of written then starts the next case with no views noted.
        TearDown();
        written = 0;
        // Null is tested first because a std::string cannot be built from it. It goes on to Write,
        // which then makes the key without a value.
        if (!c.in64 || std::string(c.in64) != "-")
        {
            ASSERT_TRUE(Write(KEY_WOW64_64KEY, c.in64));
        }
        if (!c.in32 || std::string(c.in32) != "-")
        {
            ASSERT_TRUE(Write(KEY_WOW64_32KEY, c.in32));
        }
        EXPECT_EQ(FindGameFolder(), c.expected);
    }
}

// A trailing backslash in the value is kept here, unlike in the Wine lookup, and joining adds
// another: "D:\Games\WB\" and "PIC" have two between them.
TEST_F(RegistryTest, EntriesAreJoinedWithABackslashAsStored)
{
    ASSERT_TRUE(Write(KEY_WOW64_64KEY, "D:\\Games\\WB\\"));
    const wxString folder = FindGameFolder();
    EXPECT_EQ(GameFolderEntry(folder, "PIC"), "D:\\Games\\WB\\\\PIC");
    EXPECT_EQ(GameFolderEntry(folder, "warbrace.pal"), "D:\\Games\\WB\\\\warbrace.pal");
    EXPECT_EQ(GameFolderEntry("", "PIC"), "");
}

} // namespace

#endif

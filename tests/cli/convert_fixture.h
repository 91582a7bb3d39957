// pictorn-convert run as a program in a scratch folder with a game palette
// of four colours: what every test of the converter starts from.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "temp_dir.h"

namespace convert_test {

namespace fs = std::filesystem;
using pictorn_test::TempDir;

struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Single quotes for the shell, so any byte of a name passes unchanged.
inline std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The arguments as one line, for failure messages.
inline std::string CommandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args)
        line += a + " ";
    return line;
}

class ConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        // Four colours; the game folder holds nothing else.
        gameFolder = dir.Mkdir("game");
        dir.Write("game/warbrace.pal", "JASC-PAL\n0100\n4\n0 0 0\n255 255 255\n200 30 40\n20 140 60\n");
    }

    // Runs pictorn-convert in the test's folder, with a UTF-8 locale unless
    // another environment is given.
    Outcome Run(const std::vector<std::string>& args, const std::string& env = "LC_ALL=C.UTF-8") const
    {
        // The window's settings are those of the test's own folder.
        std::string command = "cd " + Quote(dir.path) + " && env XDG_CONFIG_HOME=" + Quote(dir.path + "/config") + " " +
                              env + " " + Quote(PICTORN_CONVERT);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        const std::string out = dir.path + "/.stdout", err = dir.path + "/.stderr";
        command += " >" + Quote(out) + " 2>" + Quote(err);
        const int raw = std::system(command.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = ReadFile(out);
        o.err = ReadFile(err);
        fs::remove(out);
        fs::remove(err);
        return o;
    }
    Outcome RunWithPalette(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--game-folder", gameFolder});
        return Run(args);
    }

    // A picture of the given size whose pixels tell their position apart
    // (as LBM, where 256 colours are all there is room for, within 16 by 16).
    // In PNG only its top left pixel is a palette colour, black.
    std::string Picture(const std::string& name, int w, int h, wxBitmapType type = wxBITMAP_TYPE_PNG) const
    {
        wxImage image(w, h, false);
        const bool lbm = type == wxBITMAP_TYPE_IFF;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (lbm)
                    image.SetRGB(x, y, static_cast<unsigned char>(x % 16 * 16), static_cast<unsigned char>(y % 16 * 16),
                                 0);
                else
                    image.SetRGB(x, y, static_cast<unsigned char>(x * 7 + y), static_cast<unsigned char>(y * 13 + x),
                                 static_cast<unsigned char>((x ^ y) * 5));
        const std::string path = dir.path + "/" + name;
        EXPECT_TRUE(image.SaveFile(path, type));
        return path;
    }

    static wxImage Load(const std::string& path)
    {
        wxImage image;
        image.LoadFile(path);
        return image;
    }

    static bool SamePixels(const wxImage& a, const wxImage& b)
    {
        return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    }

    // Files in a folder, hidden ones (temporary files) included.
    static std::vector<std::string> Listing(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    std::string gameFolder;
};

} // namespace convert_test

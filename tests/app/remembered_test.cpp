// The values the window remembers, read and written without a window.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "app/remembered.h"

namespace {

// A config held in memory, starting from the text of a config file.
std::unique_ptr<wxFileConfig> ConfigOf(const char* text)
{
    // wxFileConfig parses the stream to its end in the constructor, so the config keeps nothing of
    // this local stream and can outlive it.
    wxStringInputStream in(text);
    return std::make_unique<wxFileConfig>(in);
}

TEST(Remembered, WhatIsWrittenIsReadBack)
{
    // The settings are written from one object and read into another, so a value can reach the
    // second only through the config.
    WindowSettings chosen;
    chosen.place = wxRect(10, 20, 640, 480);
    chosen.maximized = true;
    chosen.jpegQuality = 42;
    chosen.reduce.matching = kMatchRgb;
    chosen.reduce.dither = kDitherFloydSteinberg;
    chosen.reduce.ditherAmount = 37;
    chosen.reduce.keepExact = true;
    chosen.pixelGrid = true;
    chosen.notInPalette = true;
    chosen.palettePanel = false;
    const auto config = ConfigOf("");
    // Writing a group leaves the other groups' keys alone, so all three writes must come before
    // one read can bring back every field.
    for (RememberedGroup group : {RememberedGroup::Place, RememberedGroup::Maximized, RememberedGroup::Choices})
        WriteSettings(*config, chosen, group);

    WindowSettings read;
    ReadSettings(*config, read);
    EXPECT_EQ(read.place, chosen.place);
    EXPECT_TRUE(read.maximized);
    EXPECT_EQ(read.jpegQuality, 42);
    EXPECT_EQ(read.reduce.matching, kMatchRgb);
    EXPECT_EQ(read.reduce.dither, kDitherFloydSteinberg);
    EXPECT_EQ(read.reduce.ditherAmount, 37);
    EXPECT_TRUE(read.reduce.keepExact);
    EXPECT_TRUE(read.pixelGrid);
    EXPECT_TRUE(read.notInPalette);
    EXPECT_FALSE(read.palettePanel);
}

TEST(Remembered, AValueOutOfRangeOrUnknownLeavesTheDefault)
{
    // Both numbers lie one step outside the accepted range of 0 to 100: 101 just above it, -1 just
    // below. No colour matching goes by the name cmyk.
    const auto config = ConfigOf("[Preferences]\nJpegQuality=101\nDiffusionAmount=-1\nColorMatching=cmyk\n"
                                 "DitherMethod=\n");
    WindowSettings read;
    read.palettePanel = false; // a default the window chose: nothing remembered changes it
    ReadSettings(*config, read);
    const WindowSettings defaults;
    EXPECT_EQ(read.jpegQuality, defaults.jpegQuality);
    EXPECT_EQ(read.reduce.ditherAmount, defaults.reduce.ditherAmount);
    EXPECT_EQ(read.reduce.matching, defaults.reduce.matching);
    EXPECT_EQ(read.reduce.dither, defaults.reduce.dither);
    EXPECT_FALSE(read.palettePanel);

    // The two ends of the range are accepted. The same object is read into again, so a value that
    // is present replaces what the first read left there.
    const auto edges = ConfigOf("[Preferences]\nJpegQuality=0\nDiffusionAmount=100\n");
    ReadSettings(*edges, read);
    EXPECT_EQ(read.jpegQuality, 0);
    EXPECT_EQ(read.reduce.ditherAmount, 100);
}

TEST(Remembered, EachGroupWritesItsOwnKeysOnly)
{
    std::set<std::string> keys;
    // insert() gives false in second for a key already in the set, so a key used twice is reported
    // by name, and the loop goes on to find others.
    for (size_t i = 0; i < kRememberedValueCount; ++i)
        EXPECT_TRUE(keys.insert(kRememberedValues[i].key).second) << "two values share " << kRememberedValues[i].key;

    // The place is written at closing, without the choices, and the other
    // way round.
    const auto config = ConfigOf("");
    // Default settings are enough here, since only the presence of entries is checked. It also
    // shows that a group is written when nothing differs from the defaults.
    WriteSettings(*config, WindowSettings(), RememberedGroup::Place);
    EXPECT_TRUE(config->HasEntry("/Window/Width"));
    EXPECT_FALSE(config->HasEntry("/Window/Maximized"));
    EXPECT_FALSE(config->HasEntry("/Preferences/JpegQuality"));
    // The same config is written to again, so Maximized being still absent shows that neither
    // group writes it.
    WriteSettings(*config, WindowSettings(), RememberedGroup::Choices);
    EXPECT_TRUE(config->HasEntry("/View/PixelGrid"));
    EXPECT_FALSE(config->HasEntry("/Window/Maximized"));
}

} // namespace

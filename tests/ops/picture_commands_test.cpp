// The one apply function of the picture commands: what each needs, and what
// it does to the border margins.
#include <gtest/gtest.h>

#include <vector>

#include "ops/picture_commands.h"
#include "palette_of.h"

namespace {

struct Rgb
{
    int r, g, b;
    Rgb(int r, int g, int b) : r(r), g(g), b(b) {}
    Rgb(const wxImage& image, int x, int y) : r(image.GetRed(x, y)), g(image.GetGreen(x, y)), b(image.GetBlue(x, y)) {}
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

GamePalette BlackAndWhite()
{
    GamePaletteEntries entries;
    entries.count = 2;
    entries.red[1] = entries.green[1] = entries.blue[1] = 255;
    return GamePalette(entries);
}

wxImage Gradient(int w, int h)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, x * 255 / w, y * 255 / h, 90);
    return image;
}

TEST(PictureCommands, RefuseWhatTheyCannotWorkWith)
{
    const GamePalette palette = BlackAndWhite();
    CommandContext withPalette;
    withPalette.palette = &palette;
    const struct
    {
        PictureCommand command;
        wxImage picture;
        CommandContext context;
        CommandOutcome expected;
    } cases[] = {
        {PictureCommand::FlipHorizontal, wxImage(), withPalette, CommandOutcome::NoPicture},
        {PictureCommand::Reduce, Gradient(20, 10), CommandContext(), CommandOutcome::NoPalette},
        {PictureCommand::HighlightInvalid, Gradient(20, 10), CommandContext(), CommandOutcome::NoPalette},
        {PictureCommand::Crop, Gradient(20, 10), withPalette, CommandOutcome::NoArea},
        {PictureCommand::Resize, Gradient(160, 80), CommandContext(), CommandOutcome::Unchanged},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CommandInfo(c.command).key);
        const CommandResult result = ApplyPictureCommand(c.command, c.picture, 0, 0, c.context);
        EXPECT_EQ(result.outcome, c.expected);
    }
    CommandContext outside;
    outside.area = wxRect(15, 5, 6, 5);
    EXPECT_EQ(ApplyPictureCommand(PictureCommand::Crop, Gradient(20, 10), 0, 0, outside).outcome,
              CommandOutcome::AreaOutside);
    // Margins of a picture since undone that leave nothing inside.
    EXPECT_EQ(ApplyPictureCommand(PictureCommand::Reduce, Gradient(20, 10), 10, 0, withPalette).outcome,
              CommandOutcome::Unchanged);
}

TEST(PictureCommands, MarginsFollowTheirRule)
{
    const GamePalette palette = BlackAndWhite();
    CommandContext context;
    context.palette = &palette;
    context.area = wxRect(2, 3, 40, 20);
    const wxImage bordered = Gradient(160, 80);
    for (size_t i = 0; i < kPictureCommandCount; ++i)
    {
        const PictureCommandInfo& info = kPictureCommands[i];
        SCOPED_TRACE(info.key);
        const CommandResult result = ApplyPictureCommand(info.command, bordered, 7, 11, context);
        switch (info.margins)
        {
        case MarginRule::Keep:
            EXPECT_EQ(result.outcome, CommandOutcome::Changed);
            EXPECT_EQ(result.picture.GetSize(), bordered.GetSize());
            EXPECT_EQ(wxPoint(result.marginX, result.marginY), wxPoint(7, 11));
            break;
        case MarginRule::Clear:
            EXPECT_EQ(result.picture.GetSize(), wxSize(40, 20));
            EXPECT_EQ(wxPoint(result.marginX, result.marginY), wxPoint(0, 0));
            break;
        case MarginRule::Swap:
            EXPECT_EQ(result.picture.GetSize(), wxSize(80, 160));
            EXPECT_EQ(wxPoint(result.marginX, result.marginY), wxPoint(11, 7));
            break;
        case MarginRule::Border:
        {
            // Already the standard size: left alone. Smaller: a new border.
            EXPECT_EQ(result.outcome, CommandOutcome::Unchanged);
            const CommandResult small = ApplyPictureCommand(info.command, Gradient(100, 40), 7, 11, context);
            EXPECT_EQ(small.outcome, CommandOutcome::Changed);
            EXPECT_EQ(wxPoint(small.marginX, small.marginY), wxPoint(30, 20));
            // Scaled to exactly the standard size: no border, margins kept.
            const CommandResult exact = ApplyPictureCommand(info.command, Gradient(320, 160), 7, 11, context);
            EXPECT_EQ(exact.picture.GetSize(), wxSize(160, 80));
            EXPECT_EQ(wxPoint(exact.marginX, exact.marginY), wxPoint(7, 11));
            break;
        }
        }
    }
}

// Resize, a quarter turn or none, then Reduce: the unit keeps its border at
// its full size, and a border colour that is reserved gives way to the free
// entry nearest to it, so that the unit passes its own check.
TEST(PictureCommands, ReduceRebuildsTheBorderOfAUnit)
{
    const struct
    {
        const char* name;
        PictureCommand turn; // Resize again for none
        wxSize size;
        std::vector<int> reserved;
        Rgb border;
    } cases[] = {
        {"as it is", PictureCommand::Resize, {160, 80}, {}, {0, 0, 0}},
        {"turned clockwise", PictureCommand::RotateClockwise, {80, 160}, {}, {0, 0, 0}},
        {"turned counter-clockwise", PictureCommand::RotateCounterClockwise, {80, 160}, {}, {0, 0, 0}},
        {"black reserved", PictureCommand::Resize, {160, 80}, {0}, {40, 40, 40}},
        {"black reserved, turned", PictureCommand::RotateClockwise, {80, 160}, {0}, {40, 40, 40}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GamePalette palette = PaletteOf(std::vector<Rgb>{{0, 0, 0}, {200, 30, 30}, {40, 40, 40}, {255, 255, 255}});
        for (int e : c.reserved)
            palette.reserved.set(static_cast<size_t>(e));
        CommandContext context;
        context.palette = &palette;
        // 400 x 100: fitted to 160 x 40 on a black border 20 rows high.
        wxImage picture(400, 100);
        picture.SetRGB(wxRect(0, 0, 400, 100), 200, 30, 30);
        CommandResult step = ApplyPictureCommand(PictureCommand::Resize, picture, 0, 0, context);
        ASSERT_EQ(step.marginY, 20);
        if (c.turn != PictureCommand::Resize)
            step = ApplyPictureCommand(c.turn, step.picture, step.marginX, step.marginY, context);
        const CommandResult reduced =
            ApplyPictureCommand(PictureCommand::Reduce, step.picture, step.marginX, step.marginY, context);
        ASSERT_EQ(reduced.outcome, CommandOutcome::Changed);
        EXPECT_EQ(reduced.picture.GetSize(), c.size);
        const wxImage& out = reduced.picture;
        EXPECT_EQ(Rgb(out, 0, 0), c.border);
        EXPECT_EQ(Rgb(out, out.GetWidth() - 1, out.GetHeight() - 1), c.border);
        EXPECT_EQ(Rgb(out, out.GetWidth() / 2, out.GetHeight() / 2), (Rgb{200, 30, 30}));
        EXPECT_EQ(CountInvalid(out, palette).Total(), 0);
    }
}

// A rectangle short of the whole picture is reduced as a picture of its
// own: the diffusion's error stays inside, the pixels outside stay exactly
// as they were, and the margins are kept. The whole picture as rectangle is
// the reduction without one, border rule and all.
TEST(PictureCommands, ReduceWorksInsideTheAreaAlone)
{
    const GamePalette palette = BlackAndWhite();
    const wxImage picture = Gradient(40, 20);
    const wxRect area(10, 5, 12, 6);
    for (const DitherMethod dither : {kDitherNone, kDitherFloydSteinberg, kDitherStucki})
    {
        SCOPED_TRACE(dither);
        CommandContext context;
        context.palette = &palette;
        context.reduce.dither = dither;
        context.area = area;
        const CommandResult result = ApplyPictureCommand(PictureCommand::Reduce, picture, 2, 3, context);
        ASSERT_EQ(result.outcome, CommandOutcome::Changed);
        EXPECT_EQ(result.marginX, 2);
        EXPECT_EQ(result.marginY, 3);
        const wxImage alone = ReduceColors(picture.GetSubImage(area), palette, context.reduce, 0, 0);
        int outside = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
            {
                if (area.Contains(x, y))
                    EXPECT_EQ(Rgb(result.picture, x, y), Rgb(alone, x - area.x, y - area.y)) << x << "," << y;
                else if (!(Rgb(result.picture, x, y) == Rgb(picture, x, y)))
                    ++outside;
            }
        EXPECT_EQ(outside, 0) << "pixels changed outside the area";
        EXPECT_EQ(CountInvalid(result.picture.GetSubImage(area), palette).Total(), 0);

        context.area = wxRect(0, 0, 40, 20);
        const CommandResult whole = ApplyPictureCommand(PictureCommand::Reduce, picture, 0, 0, context);
        context.area = wxRect();
        const CommandResult none = ApplyPictureCommand(PictureCommand::Reduce, picture, 0, 0, context);
        EXPECT_EQ(std::vector<unsigned char>(whole.picture.GetData(), whole.picture.GetData() + 40 * 20 * 3),
                  std::vector<unsigned char>(none.picture.GetData(), none.picture.GetData() + 40 * 20 * 3));

        context.area = wxRect(50, 0, 4, 4);
        EXPECT_EQ(ApplyPictureCommand(PictureCommand::Reduce, picture, 0, 0, context).outcome,
                  CommandOutcome::Unchanged);
    }
}

TEST(PictureCommands, TurnsKeepTheAttachedPaletteAndGoRoundInFour)
{
    wxImage picture = Gradient(30, 17);
    picture.SetPalette(BlackAndWhite().ToPalette());
    wxImage turned = picture;
    for (int k = 0; k < 4; ++k)
    {
        const CommandResult result = ApplyPictureCommand(PictureCommand::RotateCounterClockwise, turned, 0, 0, {});
        ASSERT_EQ(result.outcome, CommandOutcome::Changed);
        turned = result.picture;
        EXPECT_TRUE(turned.HasPalette());
        EXPECT_EQ(turned.GetSize(), k % 2 ? wxSize(30, 17) : wxSize(17, 30));
    }
    EXPECT_TRUE(std::equal(picture.GetData(), picture.GetData() + 30 * 17 * 3, turned.GetData()));
    // A quarter turn clockwise takes the bottom-left corner to the top left.
    const wxImage once = ApplyPictureCommand(PictureCommand::RotateClockwise, picture, 0, 0, {}).picture;
    EXPECT_EQ(once.GetGreen(0, 0), picture.GetGreen(0, 16));
    EXPECT_EQ(once.GetRed(16, 29), picture.GetRed(29, 0));
}

// The picture handed to a command is never changed where another image
// shares its pixels.
TEST(PictureCommands, LeaveSharedPixelsAlone)
{
    const GamePalette palette = BlackAndWhite();
    CommandContext context;
    context.palette = &palette;
    const wxImage original = Gradient(24, 12);
    const wxImage kept = original.Copy();
    for (PictureCommand command : {PictureCommand::Contrast, PictureCommand::HighlightInvalid})
    {
        const CommandResult result = ApplyPictureCommand(command, original, 0, 0, context);
        EXPECT_EQ(result.outcome, CommandOutcome::Changed);
        EXPECT_TRUE(std::equal(kept.GetData(), kept.GetData() + 24 * 12 * 3, original.GetData()));
    }
}

} // namespace

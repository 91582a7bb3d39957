#include "ops/reduce.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ops/diffusion.h"
#include "ops/large_buffer.h"
#include "ops/nearest_color.h"

unsigned char ClampToByte(int value)
{
    return ClampedByte(value);
}

int FindNearestLuv(unsigned char red, unsigned char green, unsigned char blue,
                   const LuvColor* paletteLuv, int paletteLuvCount)
{
    LuvColor c;
    RgbToLuv(red, green, blue, c);
    double best = 1e30;
    int index = -1;
    for (int i = 0; i < paletteLuvCount; ++i)
    {
        const double d = LuvDistance(paletteLuv[i], c);
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    return index;
}


namespace {

// From this many pixels on a picture is large: the nearest entries found are
// kept (the grid's answered cells, or the memo of colours) rather than
// computed for each pixel, which would cost more than it saves below.
constexpr size_t kLargeMinPixels = 65536;

} // namespace

void DiffuseFloydSteinberg(wxImage& work, int y, int x, int er, int eg, int eb)
{
    work.UnShare();  // the buffer is written directly
    DiffuseAt<kFloydSteinbergKernel>(work.GetData(), work.GetWidth(), work.GetHeight(), y, x, er, eg, eb);
}

void DiffuseStucki(wxImage& work, int y, int x, int er, int eg, int eb)
{
    work.UnShare();
    DiffuseAt<kStuckiKernel>(work.GetData(), work.GetWidth(), work.GetHeight(), y, x, er, eg, eb);
}

wxImage ReduceColors(const wxImage& picture, const wxPalette& palette,
                     const LuvColor* paletteLuv, int paletteLuvCount,
                     int colorMatching, int ditherMethod, int marginX, int marginY)
{
    if (!palette.IsOk() || !picture.IsOk())
        return wxImage();
    const bool matchLuv = colorMatching == kMatchLuv;
    if (matchLuv && (paletteLuv == nullptr || paletteLuvCount <= 0))
        return wxImage();

    const int pictureWidth = picture.GetWidth();
    const int pictureHeight = picture.GetHeight();
    const int w = pictureWidth - 2 * marginX;
    const int h = pictureHeight - 2 * marginY;
    // Margins left over from a picture that has since been undone can leave
    // nothing inside; there is then nothing to reduce.
    if (marginX < 0 || marginY < 0 || w <= 0 || h <= 0)
        return wxImage();

    // The inner rectangle is copied into the result's own buffer and reduced
    // there: a pixel is read once, before its palette colour replaces it, and
    // the error goes only to pixels not yet read.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    unsigned char* const pixels = static_cast<unsigned char*>(NewLargeBuffer(rowBytes * h));
    if (!pixels)
        return wxImage();
    const unsigned char* source = picture.GetData();
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels + rowBytes * y, source + (static_cast<size_t>(y + marginY) * pictureWidth + marginX) * 3,
                    rowBytes);
    wxImage result;
    if (!result.Create(w, h, pixels))  // the image frees the buffer
    {
        std::free(pixels);
        return wxImage();
    }

    // Entry colours, as GetRGB gives them; an index it refuses reads as black.
    const int entryCount = std::max(palette.GetColoursCount(), matchLuv ? paletteLuvCount : 0);
    std::vector<unsigned char> entries(static_cast<size_t>(std::max(entryCount, 1)) * 3, 0);
    for (int i = 0; i < entryCount; ++i)
    {
        unsigned char r = 0, g = 0, b = 0;
        if (palette.GetRGB(i, &r, &g, &b))
        {
            entries[static_cast<size_t>(i) * 3] = r;
            entries[static_cast<size_t>(i) * 3 + 1] = g;
            entries[static_cast<size_t>(i) * 3 + 2] = b;
        }
    }

    // Palettes have at most 256 entries; a larger one would not fit the
    // grid's lists, and has its entries searched one by one.
    const int gridCount = matchLuv ? paletteLuvCount : palette.GetColoursCount();
    const bool useGrid = gridCount <= 256;
    const bool large = static_cast<size_t>(w) * static_cast<size_t>(h) >= kLargeMinPixels;
    std::unique_ptr<PaletteGrid> grid;
    if (useGrid)
        grid.reset(new PaletteGrid(entries.data(), matchLuv ? paletteLuv : nullptr, gridCount, large));
    LuvNearest nearest(paletteLuv, matchLuv && !useGrid ? paletteLuvCount : 0);
    ColorIndexMemo memo(!useGrid && large);
    unsigned char* in = pixels;
    unsigned char* out = pixels;

    // One pixel: its palette colour replaces it, and its error goes on.
    // Inlined, as the plain loop was: a call per pixel costs much here.
    auto step = [&](int y, int x) PICTORN_ALWAYS_INLINE {
        const size_t at = (static_cast<size_t>(y) * w + x) * 3;
        const unsigned char r = in[at], g = in[at + 1], b = in[at + 2];
        const int index = grid ? grid->Find(r, g, b) : memo.Get(r, g, b, [&]() {
            if (matchLuv)
            {
                LuvColor c;
                RgbToLuv(r, g, b, c);
                return nearest.Find(c);
            }
            return PaletteGrid::ScanRgb(entries.data(), gridCount, r, g, b);
        });
        unsigned char pr = 0, pg = 0, pb = 0;
        if (index >= 0 && index < entryCount)
        {
            pr = entries[static_cast<size_t>(index) * 3];
            pg = entries[static_cast<size_t>(index) * 3 + 1];
            pb = entries[static_cast<size_t>(index) * 3 + 2];
        }
        out[at] = pr;
        out[at + 1] = pg;
        out[at + 2] = pb;
        // An error of 0 spreads nothing; it is not tested for, since
        // whether a pixel has one cannot be foreseen.
        const int er = r - pr, eg = g - pg, eb = b - pb;
        if (ditherMethod == kDitherFloydSteinberg)
            Diffuse<kFloydSteinbergKernel>(in, w, h, y, x, er, eg, eb);
        else if (ditherMethod == kDitherStucki)
            Diffuse<kStuckiKernel>(in, w, h, y, x, er, eg, eb);
    };

    // With diffusion each pixel waits for the error of the one before it,
    // and finding a palette entry takes long: the processor would mostly
    // wait. So two rows are worked on side by side, the lower one `lag`
    // pixels behind, which gives it two independent chains to overlap. The
    // lag keeps every addition to every pixel in the order of the plain
    // row-by-row pass; the rows below both come later.
    const int lag = ditherMethod == kDitherStucki           ? RowLag(kStuckiKernel)
                    : ditherMethod == kDitherFloydSteinberg ? RowLag(kFloydSteinbergKernel)
                                                            : 0;
    for (int y = 0; y < h; ++y)
    {
        const bool pair = lag > 0 && y + 1 < h && w > lag;
        const int end = pair ? w + lag : w;
        for (int x = 0; x < end; ++x)
        {
            if (x < w)
                step(y, x);
            if (pair && x >= lag)
                step(y + 1, x - lag);
        }
        if (pair)
            ++y;
    }

    if (pictureWidth == kStandardWidth && pictureHeight == kStandardHeight)
    {
        auto white = [&](int x, int y) {
            return result.GetRed(x, y) == 255 && result.GetGreen(x, y) == 255 && result.GetBlue(x, y) == 255;
        };
        const unsigned char border =
            white(0, 0) && white(w - 1, 0) && white(0, h - 1) && white(w - 1, h - 1) ? 255 : 0;
        result.Resize(wxSize(kStandardWidth, kStandardHeight), wxPoint(marginX, marginY), border, border, border);
    }
    result.SetPalette(palette);
    return result;
}

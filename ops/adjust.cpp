#include "ops/adjust.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <wx/colour.h>

#include "ops/color_space.h"
#include "ops/unit_size.h"

namespace {

// The picture with its pixels moved by move(). Moving pixels changes no
// colour: a picture reduced to the game palette must keep it, or the LBM
// writer would write a colour map of the picture's own colours in some
// other order.
template <typename Move>
wxImage MovePixels(const wxImage& picture, Move move)
{
    if (!picture.IsOk())
        return wxImage();
    wxImage moved = move(picture);
    if (moved.IsOk() && picture.HasPalette())
        moved.SetPalette(picture.GetPalette());
    return moved;
}

} // namespace

wxImage FlipPicture(const wxImage& picture, bool horizontally)
{
    return MovePixels(picture, [&](const wxImage& p) { return p.Mirror(horizontally); });
}

wxImage RotatePicture(const wxImage& picture, bool clockwise)
{
    return MovePixels(picture, [&](const wxImage& p) { return p.Rotate90(clockwise); });
}

wxImage GrayscalePicture(const wxImage& picture)
{
    if (!picture.IsOk())
        return wxImage();
    // The toolkit's ConvertToGreyscale writes into its new image without
    // checking that it got the memory; this is the same conversion, pixel by
    // pixel through the same wxColour::MakeGrey, on memory that was checked.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    wxImage gray(w, h, false);
    if (!gray.IsOk())
        return wxImage();
    if (picture.HasAlpha())
    {
        unsigned char* alpha = static_cast<unsigned char*>(malloc(size));
        if (!alpha)
            return wxImage();
        memcpy(alpha, picture.GetAlpha(), size);
        gray.SetAlpha(alpha); // the image frees it
    }
    const bool hasMask = picture.HasMask();
    const unsigned char maskR = picture.GetMaskRed(), maskG = picture.GetMaskGreen(), maskB = picture.GetMaskBlue();
    if (hasMask)
        gray.SetMaskColour(maskR, maskG, maskB);
    const unsigned char* src = picture.GetData();
    unsigned char* dst = gray.GetData();
    for (size_t k = 0; k < size; ++k, src += 3, dst += 3)
    {
        unsigned char r = src[0], g = src[1], b = src[2];
        if (!hasMask || r != maskR || g != maskG || b != maskB)
            wxColour::MakeGrey(&r, &g, &b, 0.299, 0.587, 0.114);
        dst[0] = r;
        dst[1] = g;
        dst[2] = b;
    }
    // The greys are not the game palette's colours: a palette carried over
    // would make the LBM writer map them onto it.
    return gray;
}

wxImage CropPicture(const wxImage& picture, const wxRect& area)
{
    if (!picture.IsOk() || area.IsEmpty() || !wxRect(picture.GetSize()).Contains(area))
        return wxImage();
    wxImage part = picture.GetSubImage(area);
    if (!part.IsOk())
        return wxImage();
    if (picture.HasPalette())
        part.SetPalette(picture.GetPalette());
    return part;
}

wxSize FittedSize(int width, int height)
{
    if (width <= kStandardWidth && height <= kStandardHeight)
        return wxSize(width, height); // a smaller picture is never enlarged
    const double sx = static_cast<double>(kStandardWidth) / width;
    const double sy = static_cast<double>(kStandardHeight) / height;
    // A product is truncated, except that one which falls short of the whole
    // side by no more than its rounding (1276 x 638: 159.99999999999997) is
    // that side: a picture of exactly the standard shape fills the unit.
    // Any other shape falls short by at least 80 / height, far more than
    // this; 183 x 122 still gives 119 (just below 120, not near 160).
    auto fit = [](double product, int side) {
        return product >= side - 1e-9 ? side : std::max(1, static_cast<int>(product));
    };
    if (sy > sx)
        return wxSize(kStandardWidth, fit(height * sx, kStandardHeight));
    return wxSize(fit(width * sy, kStandardWidth), kStandardHeight);
}

ResizeResult ResizeToStandard(const wxImage& picture)
{
    ResizeResult out;
    if (!picture.IsOk())
        return out;
    const wxSize size = FittedSize(picture.GetWidth(), picture.GetHeight());
    // Sharing a smaller picture's pixels is safe: bordering below builds a
    // new image rather than writing into it.
    wxImage fitted =
        size == picture.GetSize() ? picture : picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    if (!fitted.IsOk())
        return ResizeResult();

    const int w = fitted.GetWidth();
    const int h = fitted.GetHeight();
    if (w != kStandardWidth || h != kStandardHeight)
    {
        out.bordered = true;
        out.marginX = (kStandardWidth - w) / 2;
        out.marginY = (kStandardHeight - h) / 2;
        auto white = [&](int x, int y) {
            return fitted.GetRed(x, y) == 255 && fitted.GetGreen(x, y) == 255 && fitted.GetBlue(x, y) == 255;
        };
        const unsigned char border = white(0, 0) && white(w - 1, 0) && white(0, h - 1) && white(w - 1, h - 1) ? 255 : 0;
        fitted.Resize(wxSize(kStandardWidth, kStandardHeight), wxPoint(out.marginX, out.marginY), border, border,
                      border);
    }
    out.picture = fitted;
    return out;
}

bool IncreaseContrast(wxImage& picture)
{
    if (!picture.IsOk())
        return false;
    const size_t count = static_cast<size_t>(picture.GetWidth()) * static_cast<size_t>(picture.GetHeight());
    XyzColor* xyz = new (std::nothrow) XyzColor[count];
    if (!xyz)
        return false;
    // Another image may share the pixels (an undo copy); write to our own.
    picture.UnShare();
    unsigned char* data = picture.GetData();

    double maxY = -100;
    double minY = 100;
    for (size_t k = 0; k < count; ++k)
    {
        RgbToXyz(data[k * 3], data[k * 3 + 1], data[k * 3 + 2], xyz[k]);
        const double y = xyz[k].Y;
        if (maxY < y)
            maxY = y;
        if (y < minY)
            minY = y;
    }
    const double range = maxY - minY;
    const double scale = range == 0 ? 1 : 1 / range;

    for (size_t k = 0; k < count; ++k)
    {
        const XyzColor& c = xyz[k];
        const double s = (c.X + c.Y) + c.Z;
        if (s == 0)
        {
            // Only black sums to 0; it has no chromaticity and stays black.
            data[k * 3] = data[k * 3 + 1] = data[k * 3 + 2] = 0;
            continue;
        }
        const double x = c.X / s;
        const double y = c.Y / s;
        XyzColor stretched;
        stretched.Y = (c.Y - minY) * scale;
        stretched.X = (stretched.Y * x) / y;
        stretched.Z = (((1 - x) - y) * stretched.Y) / y;
        XyzToRgb(stretched, data[k * 3], data[k * 3 + 1], data[k * 3 + 2]);
    }
    delete[] xyz;
    return true;
}

namespace {

// The colours of a palette as a small hash set: open addressing in a table
// at most a quarter full, so a lookup mostly costs one probe.
class ColourSet
{
public:
    // The colours of the entries whose reserved flag is `reserved`.
    ColourSet(const GamePalette& palette, bool reserved)
    {
        const size_t n = static_cast<size_t>(std::max(palette.Count(), 0));
        while ((size_t{1} << bits) < 4 * n)
            ++bits;
        slots.assign(size_t{1} << bits, 0);
        for (int i = 0; i < palette.Count(); ++i)
        {
            if (palette.IsReserved(i) != reserved)
                continue;
            const unsigned char r = palette.colors.red[i], g = palette.colors.green[i], b = palette.colors.blue[i];
            const uint32_t key = (uint32_t{r} << 16 | uint32_t{g} << 8 | b) | kPresent;
            size_t at = Slot(key);
            while (slots[at] != 0 && slots[at] != key)
                at = (at + 1) & (slots.size() - 1);
            slots[at] = key;
        }
    }
    bool Contains(uint32_t colour) const
    {
        const uint32_t key = colour | kPresent;
        for (size_t at = Slot(key);; at = (at + 1) & (slots.size() - 1))
        {
            if (slots[at] == key)
                return true;
            if (slots[at] == 0)
                return false;
        }
    }

private:
    static constexpr uint32_t kPresent = 1u << 24; // so that a used slot is never 0
    size_t Slot(uint32_t key) const { return (key * 0x9E3779B1u) >> (32 - bits); }
    int bits = 8;
    std::vector<uint32_t> slots;
};

// Runs visit(pixel) for every pixel whose colour is not exactly the colour
// of a free palette entry.
template <typename Visit>
InvalidPixels ForEachInvalid(const wxImage& picture, const GamePalette& palette, Visit visit)
{
    InvalidPixels invalid;
    if (!picture.IsOk() || !palette.IsOk())
        return invalid;
    const ColourSet free(palette, false);
    const bool anyReserved = palette.reserved.any();
    const ColourSet reserved(palette, true);
    const unsigned char* data = picture.GetData();
    const size_t count = static_cast<size_t>(picture.GetWidth()) * static_cast<size_t>(picture.GetHeight());
    uint32_t lastValid = 0xFFFFFFFF; // runs of one colour are common
    for (size_t k = 0; k < count; ++k)
    {
        const uint32_t key = uint32_t{data[k * 3]} << 16 | uint32_t{data[k * 3 + 1]} << 8 | data[k * 3 + 2];
        if (key == lastValid)
            continue;
        if (free.Contains(key))
            lastValid = key;
        else
        {
            ++(anyReserved && reserved.Contains(key) ? invalid.onReserved : invalid.notInPalette);
            visit(k);
        }
    }
    return invalid;
}

} // namespace

InvalidPixels HighlightInvalid(wxImage& picture, const GamePalette& palette)
{
    if (!picture.IsOk() || !palette.IsOk())
        return InvalidPixels();
    picture.UnShare();
    unsigned char* data = picture.GetData();
    return ForEachInvalid(picture, palette, [data](size_t k) {
        data[k * 3] = 255;
        data[k * 3 + 1] = 63;
        data[k * 3 + 2] = 255;
    });
}

InvalidPixels CountInvalid(const wxImage& picture, const GamePalette& palette)
{
    return ForEachInvalid(picture, palette, [](size_t) {});
}

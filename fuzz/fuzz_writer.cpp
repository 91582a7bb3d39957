// libFuzzer target: the ILBM writer, fed pictures made from arbitrary input
// (or decoded from it when it is an IFF file), with the written file read
// back by the program's own reader. A picture that fits in 256 colours must
// come back as the same picture; one on a palette as its nearest palette
// colours; anything else must be refused with the right message and no bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/palette.h>

#include "iff/ilbm_reader.h"
#include "picture_files/lbm_handler.h"

namespace {

// Keeps the writer's and reader's messages out of the fuzzer's output, and
// the errors at hand for the checks.
class ErrorCapture : public wxLog
{
public:
    ErrorCapture() : previous(wxLog::SetActiveTarget(this)) {}
    ~ErrorCapture() override { wxLog::SetActiveTarget(previous); }
    std::vector<std::string> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            errors.push_back(msg.ToStdString());
    }

private:
    wxLog* previous;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "writer check failed: %s\n", what);
    std::abort();
}

// Reads the input as an endless tape, so every input makes some picture.
class Tape
{
public:
    Tape(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint8_t next() { return size ? data[pos++ % size] : 0; }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

struct Color
{
    uint8_t r, g, b;
    bool operator<(const Color& o) const { return std::memcmp(this, &o, 3) < 0; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
};

Color PixelAt(const wxImage& image, int x, int y)
{
    return Color{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Layout of a made picture: mode, width - 1, height - 1, the number of
// colours it draws from, the palette size (with mode bit 1 adding 256),
// then palette entries, colours and pixel choices, all from the tape.
bool MakePicture(const uint8_t* data, size_t size, wxImage& image, std::vector<Color>& palette)
{
    Tape tape(data, size);
    const uint8_t mode = tape.next();
    const int width = 1 + tape.next();
    const int height = 1 + tape.next() % 64;
    const int colors = 1 + tape.next() + (mode & 4 ? tape.next() : 0);
    const bool hasPalette = mode & 1;
    const int paletteSize = tape.next() + (mode & 2 ? 256 : 0);

    if (hasPalette)
        for (int i = 0; i < paletteSize; ++i)
            palette.push_back(Color{tape.next(), tape.next(), tape.next()});
    std::vector<Color> drawn;
    for (int i = 0; i < colors; ++i)
    {
        // Mode bit 3 draws mostly from the palette, so exact matches occur.
        if (mode & 8 && !palette.empty() && tape.next() % 4)
            drawn.push_back(palette[tape.next() % palette.size()]);
        else
            drawn.push_back(Color{tape.next(), tape.next(), tape.next()});
    }

    image.Create(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned choice = tape.next();
            // Mode bit 4 favours runs, which ByteRun1 treats differently.
            Color c;
            if (mode & 16 && x > 0 && choice < 160)
                c = PixelAt(image, x - 1, y);
            else
                c = drawn[(colors > 256 ? choice << 8 | tape.next() : choice) % drawn.size()];
            image.SetRGB(x, y, c.r, c.g, c.b);
        }
    if (hasPalette)
    {
        std::vector<unsigned char> r, g, b;
        for (const Color& c : palette)
        {
            r.push_back(c.r);
            g.push_back(c.g);
            b.push_back(c.b);
        }
        image.SetPalette(wxPalette(int(palette.size()), r.data(), g.data(), b.data()));
    }
    return true;
}

// An IFF input is decoded first, so the writer also meets the pictures the
// reader makes of hostile files. A small file may describe a huge picture
// that takes seconds to fill; the writer is linear in the pixels, so a
// smaller bound loses nothing here.
bool DecodePicture(const uint8_t* data, size_t size, wxImage& image)
{
    lbm::DecodeOptions options;
    options.maxPixels = uint64_t(1) << 16;
    lbm::DecodeResult result = lbm::decode_lbm(data, size, options);
    if (!result.ok || !result.picture.pixels || result.picture.width <= 0 || result.picture.height <= 0)
        return false;
    const int width = result.picture.width;
    const int height = result.picture.height;
    // The toolkit image takes over the malloc'ed pixels.
    image = wxImage(width, height, result.picture.release(), false);
    return image.IsOk();
}

Color Nearest(const std::vector<Color>& palette, Color c)
{
    long best = -1;
    Color found{};
    for (const Color& p : palette)
    {
        const long d = (c.r - p.r) * (c.r - p.r) + (c.g - p.g) * (c.g - p.g) + (c.b - p.b) * (c.b - p.b);
        if (best < 0 || d < best)
        {
            best = d;
            found = p;
        }
    }
    return found;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ErrorCapture log;
    wxImage picture;
    std::vector<Color> palette;
    if (size >= 12 && std::memcmp(data, "FORM", 4) == 0)
    {
        if (!DecodePicture(data, size, picture))
            return 0;
    }
    else
        MakePicture(data, size, picture, palette);

    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    std::set<Color> distinct;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            distinct.insert(PixelAt(picture, x, y));
    const bool usePalette = !palette.empty();
    const bool fits = usePalette ? palette.size() <= 256 : distinct.size() <= 256;

    LBMHandler writer;
    wxMemoryOutputStream out;
    const bool saved = writer.SaveFile(&picture, out);
    std::vector<uint8_t> file(out.GetLength());
    if (!file.empty())
        out.CopyTo(file.data(), file.size());

    if (!fits)
    {
        if (saved || !file.empty())
            Fail("a picture beyond 256 colours was written");
        if (log.errors != std::vector<std::string>{"too many colors (maximum is 256)"})
            Fail("wrong message for too many colours");
        return 0;
    }
    if (!saved || !log.errors.empty())
        Fail("a picture within 256 colours was refused");
    if (file.size() < 12 || Be32(file, 4) + size_t(8) != file.size())
        Fail("FORM size does not match the file");

    wxImage back;
    wxMemoryInputStream in(file.data(), file.size());
    if (!writer.LoadFile(&back, in) || !back.IsOk())
        Fail("the written file does not load");
    if (!log.errors.empty())
        Fail("reading the written file reports an error");
    if (back.GetWidth() != width || back.GetHeight() != height)
        Fail("the size changed");

    std::map<Color, Color> expected;
    for (const Color& c : distinct)
        expected[c] = usePalette ? Nearest(palette, c) : c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!(PixelAt(back, x, y) == expected[PixelAt(picture, x, y)]))
                Fail("a pixel changed");
    return 0;
}

/*
 * Turns the game palette into the bytes of a file in one of five formats and saves them. A file
 * name's extension picks the format through the table in PaletteFormats, and PaletteFileBytes then
 * builds the whole file in memory, leaving the picture format to SwatchPng. ExportPalette adds
 * only the saving, so the bytes can also be had without a file. Between calls only the table and
 * the PNG image handler stay.
 */
#include "game/palette_export.h"

#include <cstring>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "picture_files/image_files.h"

namespace {

void Append(std::vector<unsigned char>& bytes, const wxString& text)
{
    // The length comes from the buffer, so the terminating NUL is not appended.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    bytes.insert(bytes.end(), utf8.data(), utf8.data() + utf8.length());
}

// Cells of the swatch picture, in pixels a side.
constexpr int kSwatchCell = 16;

std::vector<unsigned char> SwatchPng(const GamePalette& palette)
{
    wxImage swatch(16 * kSwatchCell, 16 * kSwatchCell, true); // black where the palette has no entry
    // Entry 18 is column 18 % 16 = 2 of row 18 / 16 = 1, so its cell starts at pixel (32, 16).
    for (int i = 0; i < palette.Count(); ++i)
        swatch.SetRGB(wxRect(i % 16 * kSwatchCell, i / 16 * kSwatchCell, kSwatchCell, kSwatchCell),
                      palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]);
    // Saving needs a registered PNG handler. wxImage owns the handler it is given, and looking for
    // one first keeps repeated exports from adding more.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryOutputStream out;
    std::vector<unsigned char> bytes;
    // When saving fails, bytes stays empty, which ExportPalette reports as an error.
    if (swatch.SaveFile(out, wxBITMAP_TYPE_PNG))
    {
        bytes.resize(out.GetLength());
        out.CopyTo(bytes.data(), bytes.size());
    }
    return bytes;
}

} // namespace

const std::vector<PaletteFormatInfo>& PaletteFormats()
{
    // A new format needs an entry here and a case in PaletteFileBytes. Extensions must be in lower
    // case, because PaletteFormatForName lowers the file's extension before comparing.
    static const std::vector<PaletteFormatInfo> formats = {
        {PaletteFormat::Gpl, "gpl", "GIMP palette"},   {PaletteFormat::Act, "act", "Photoshop color table"},
        {PaletteFormat::Pal, "pal", "JASC palette"},   {PaletteFormat::Png, "png", "PNG swatches"},
        {PaletteFormat::Hex, "hex", "Hex color list"},
    };
    return formats;
}

bool PaletteFormatForName(const wxString& path, PaletteFormat& format)
{
    const wxString ext = wxFileName(path).GetExt().Lower();
    for (const PaletteFormatInfo& info : PaletteFormats())
        if (ext == info.extension)
        {
            // Set only on a match, so the caller's format is unchanged when the result is false.
            format = info.format;
            return true;
        }
    return false;
}

std::vector<unsigned char> PaletteFileBytes(const GamePalette& palette, PaletteFormat format)
{
    std::vector<unsigned char> bytes;
    const int n = palette.Count();
    const GamePaletteEntries& c = palette.colors;
    switch (format)
    {
    case PaletteFormat::Gpl:
        Append(bytes, "GIMP Palette\nName: Warbrace\nColumns: 16\n#\n");
        for (int i = 0; i < n; ++i)
            Append(bytes, wxString::Format("%3d %3d %3d\tIndex %d%s\n", c.red[i], c.green[i], c.blue[i], i,
                                           palette.IsReserved(i) ? " (reserved)" : ""));
        break;
    case PaletteFormat::Act:
        // 256 triples whatever the count, then the count and 0xFFFF: no
        // transparent entry.
        bytes.assign(772, 0);
        for (int i = 0; i < n; ++i)
        {
            bytes[static_cast<size_t>(i) * 3] = c.red[i];
            bytes[static_cast<size_t>(i) * 3 + 1] = c.green[i];
            bytes[static_cast<size_t>(i) * 3 + 2] = c.blue[i];
        }
        // High byte first: 256 entries are stored as 1, 0 and 32 entries as 0, 32.
        bytes[768] = static_cast<unsigned char>(n >> 8);
        bytes[769] = static_cast<unsigned char>(n);
        bytes[770] = bytes[771] = 0xFF;
        break;
    case PaletteFormat::Pal:
        // Three header lines, the third being the count, then a line for each entry:
        // LoadGamePalette relies on the same layout when it checks a file that was cut.
        Append(bytes, wxString::Format("JASC-PAL\r\n0100\r\n%d\r\n", n));
        for (int i = 0; i < n; ++i)
            Append(bytes, wxString::Format("%d %d %d\r\n", c.red[i], c.green[i], c.blue[i]));
        break;
    case PaletteFormat::Png: bytes = SwatchPng(palette); break;
    case PaletteFormat::Hex:
        // Two digits for each component, zeros included: 255, 8, 0 becomes ff0800.
        for (int i = 0; i < n; ++i)
            Append(bytes, wxString::Format("%02x%02x%02x\n", c.red[i], c.green[i], c.blue[i]));
        break;
    }
    return bytes;
}

bool ExportPalette(const GamePalette& palette, PaletteFormat format, const wxString& path, wxString& error)
{
    // The bytes are complete before the path is touched, so an empty result leaves a file already
    // there as it was.
    const std::vector<unsigned char> bytes = PaletteFileBytes(palette, format);
    if (bytes.empty())
    {
        error = "there is no palette to export";
        return false;
    }
    return SafeSaveBytes(bytes.data(), bytes.size(), path, &error);
}

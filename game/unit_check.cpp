/*
 * Reads a file into a UnitFile and lists what is wrong with it as a unit picture. ReadUnitFile
 * looks at the same stream twice, first for the IFF form and color map, then from the start again
 * for the picture itself. UnitFindings works only on that result and the palette, without touching
 * the file. A file that opens but holds the wrong data is thus a finding, not a read error.
 */
#include "game/unit_check.h"

#include <algorithm>
#include <cstring>

#include <wx/filename.h>
#include <wx/wfstream.h>

#include "picture_files/handlers.h"
#include "ops/adjust.h"
#include "game/regular_file.h"
#include "ops/unit_size.h"

namespace {

// The bytes are widened before the shift, since a first byte of 0x80 or more would overflow an
// int. The bytes 0, 0, 1, 2 give 258.
uint32_t BigEndian32(const unsigned char* b)
{
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// The FORM type of an IFF file, and the CMAP of a FORM ILBM: the chunks are
// walked by their headers, so a large file costs a few reads.
wxString ReadFormType(wxInputStream& stream, bool& hasColorMap, std::vector<unsigned char>& colorMap)
{
    unsigned char header[12];
    if (!stream.ReadAll(header, 12) || std::memcmp(header, "FORM", 4) != 0)
        return wxString();
    const wxString type(reinterpret_cast<const char*>(header + 8), 4);
    if (type != "ILBM")
        return type;
    // The FORM size leaves out the 8 bytes of its own header, so a size of 100 puts the end at
    // 108. The first chunk starts at 12, after the type.
    const wxFileOffset end = 8 + static_cast<wxFileOffset>(BigEndian32(header + 4));
    for (wxFileOffset at = 12; at + 8 <= end;)
    {
        unsigned char chunk[8];
        // A file shorter than its sizes claim ends the walk here; the type already read is still
        // returned.
        if (stream.SeekI(at) == wxInvalidOffset || !stream.ReadAll(chunk, 8))
            break;
        const uint32_t size = BigEndian32(chunk + 4);
        if (std::memcmp(chunk, "CMAP", 4) == 0)
        {
            // A colour map has at most 256 entries that matter; more is
            // read no further.
            colorMap.resize(std::min<uint32_t>(size, 3 * 257) / 3 * 3);
            // The size was rounded down to whole triples: 770 bytes give 256 entries. Allowing a
            // 257th lets a map that is too long still differ in count from one of 256. After a
            // short read colorMap keeps its length though the flag is false, so the flag must be
            // tested first.
            hasColorMap = colorMap.empty() || stream.ReadAll(colorMap.data(), colorMap.size());
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14. The size is
        // widened before adding, and each step is at least 8, so the walk always moves on.
        at += 8 + static_cast<wxFileOffset>(size) + (size & 1);
    }
    return type;
}

// Why the file's color map is not the game palette, or empty when it is.
wxString ColorMapFinding(const UnitFile& file, const GamePalette& palette)
{
    if (!file.hasColorMap)
        return "it has no color map";
    // The counts must be equal before the entries are compared, as the loop below indexes colorMap
    // by the palette's count.
    const size_t entries = file.colorMap.size() / 3;
    if (entries != static_cast<size_t>(palette.Count()))
        return wxString::Format("its color map has %zu entries, the game palette %d", entries, palette.Count());
    int differ = 0, first = -1;
    for (int i = 0; i < palette.Count(); ++i)
    {
        const unsigned char* c = &file.colorMap[static_cast<size_t>(i) * 3];
        if (c[0] != palette.colors.red[i] || c[1] != palette.colors.green[i] || c[2] != palette.colors.blue[i])
        {
            ++differ;
            if (first < 0)
                first = i;
        }
    }
    if (differ == 0)
        return wxString();
    return differ == 1 ? wxString::Format("its color map differs from the game palette at entry %d", first)
                       : wxString::Format("its color map differs from the game palette at %d entries, the first %d",
                                          differ, first);
}

} // namespace

std::vector<wxString> UnitFindings(const UnitFile& file, const GamePalette& palette)
{
    std::vector<wxString> findings;
    if (!file.otherKind.empty())
        findings.push_back("not an IFF ILBM file: it holds " + file.otherKind);
    // The remaining checks need pixels. For a file of another kind the finding above already
    // explains the failure, so no second one is added.
    if (!file.picture.IsOk())
    {
        if (file.otherKind.empty())
            findings.push_back("its picture cannot be read");
        return findings;
    }
    const int w = file.picture.GetWidth(), h = file.picture.GetHeight();
    if (w != kStandardWidth || h != kStandardHeight)
        findings.push_back(wxString::Format("not %d by %d: it is %d by %d", kStandardWidth, kStandardHeight, w, h));
    // ReadFormType collects a color map from an ILBM file only, so for other kinds its absence
    // would say nothing new.
    if (file.otherKind.empty())
    {
        const wxString colorMap = ColorMapFinding(file, palette);
        if (!colorMap.empty())
            findings.push_back(colorMap);
    }
    const InvalidPixels invalid = CountInvalid(file.picture, palette);
    if (invalid.notInPalette > 0)
        findings.push_back(wxString::Format(invalid.notInPalette == 1 ? "%d pixel not in the game palette"
                                                                      : "%d pixels not in the game palette",
                                            invalid.notInPalette));
    if (invalid.onReserved > 0)
        findings.push_back(
            wxString::Format(invalid.onReserved == 1 ? "%d pixel on a reserved entry" : "%d pixels on reserved entries",
                             invalid.onReserved));
    return findings;
}

bool ReadUnitFile(const wxString& path, UnitFile& file, wxString& error)
{
    file = UnitFile();
    // Asked before the stream is opened, so that a FIFO or device is not opened by it.
    error = InputFileProblem(path);
    if (!error.empty())
        return false;
    wxFileInputStream stream(path);
    if (!stream.IsOk())
    {
        error = path + ": cannot open the file";
        return false;
    }
    const wxString form = ReadFormType(stream, file.hasColorMap, file.colorMap);
    // The chunk walk has left the stream somewhere inside the file; the picture type is looked for
    // from the first byte.
    stream.SeekI(0);
    const wxBitmapType type = FindPictureType(stream);
    if (form != "ILBM")
    {
        // IFF types are four characters, padded with blanks: "PBM " is stripped to give "an IFF
        // PBM picture".
        if (!form.empty())
            file.otherKind = "an IFF " + form.Strip(wxString::trailing) + " picture";
        else if (type == wxBITMAP_TYPE_INVALID)
            file.otherKind = "data that is not a picture";
        else if (wxImageHandler* handler = wxImage::FindHandler(type))
            file.otherKind = handler->GetExtension().Upper() + " data";
    }
    if (type != wxBITMAP_TYPE_INVALID)
        LoadPicture(stream, type, file.picture);
    // True even when the picture did not decode: UnitFindings sees that from picture.IsOk().
    return true;
}

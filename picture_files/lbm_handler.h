// The toolkit's image handler for IFF pictures: reads ILBM (with all its
// variants), PBM, RGBN, RGB8, ACBM, DEEP, the frames of ANIM and the first
// picture of a LIST or CAT, and writes ILBM.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/image.h>

// The image option that names the palette entries a saved picture's pixels
// avoid where a free entry has the same colour: their indices, separated by
// commas ("0,240,241").
constexpr const char* kReservedEntriesOption = "PictornReservedEntries";
// Sets that option to the flagged entries (empty when none is).
void SetReservedEntries(wxImage& image, const std::bitset<256>& reserved);

class LBMHandler : public wxImageHandler
{
public:
    LBMHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
    // The frames of an animation; 1 for any other picture. LoadFile's
    // index picks the frame, from 0.
    int DoGetImageCount(wxInputStream& stream) override;

private:
    wxDECLARE_DYNAMIC_CLASS(LBMHandler);
};

// Reads the stream to its end, or to limit bytes. streamError tells whether
// it stopped on a read error rather than at its end.
std::vector<uint8_t> ReadWholeStream(wxInputStream& stream, size_t limit, bool& streamError);

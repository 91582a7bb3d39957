// Writing: the toolkit's side of the ILBM encoder. The whole file is built
// in memory first, so a save that fails leaves the stream untouched.
#include <algorithm>
#include <new>
#include <vector>

#include <wx/arrstr.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/stream.h>

#include "iff/ilbm_writer.h"
#include "picture_files/lbm_handler.h"

namespace {

// Sends the whole buffer, however the stream splits it up.
bool write_all(wxOutputStream& stream, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    // A stream may take less than it is offered: of 10 bytes it may accept 6, and the next pass
    // then offers the 4 left, from offset 6.
    while (done < bytes.size())
    {
        stream.Write(bytes.data() + done, bytes.size() - done);
        const size_t written = stream.LastWrite();
        // A write that takes nothing has to end the loop, since done would stay where it is and
        // the loop would never finish.
        if (written == 0 || !stream.IsOk())
            return false;
        done += written;
    }
    return true;
}

} // namespace

void SetReservedEntries(wxImage& image, const std::bitset<256>& reserved)
{
    wxString list;
    // The comma comes before an item, and the first has none because list is still empty: flags 3
    // and 17 give "3" and then ",17".
    for (size_t i = 0; i < reserved.size(); ++i)
        if (reserved[i])
            list += wxString::Format(list.empty() ? "%zu" : ",%zu", i);
    image.SetOption(kReservedEntriesOption, list);
}

bool LBMHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool)
{
    if (!image || !image->IsOk())
        return false;

    lbm_writer::Messages messages;
    std::vector<uint8_t> file;
    bool encoded = false;
    try
    {
        lbm_writer::ColorTable palette;
        bool usePalette = false;
#if wxUSE_PALETTE
        if (image->HasPalette())
        {
            const wxPalette& source = image->GetPalette();
            palette.resize(static_cast<size_t>(std::max(0, source.GetColoursCount())));
            for (int i = 0; i < source.GetColoursCount(); ++i)
            {
                lbm_writer::RgbColor& c = palette[static_cast<size_t>(i)];
                source.GetRGB(i, &c.r, &c.g, &c.b);
            }
            usePalette = true;
        }
#endif
        std::vector<bool> reserved;
        for (const wxString& item : wxSplit(image->GetOption(kReservedEntriesOption), ',', '\0'))
        {
            unsigned long index = 0;
            // Text that is no number is passed over, and so is an index past the palette. Without
            // a palette its size is 0, so every index is dropped.
            if (item.ToULong(&index) && index < palette.size())
            {
                // The first usable index gives reserved one flag per palette entry and later calls
                // change nothing. With no usable index it stays empty and the encoder gets a null
                // pointer.
                reserved.resize(palette.size());
                reserved[index] = true;
            }
        }
        const lbm_writer::RgbPicture picture{image->GetData(), image->GetWidth(), image->GetHeight()};
        encoded = lbm_writer::encode_ilbm(picture, usePalette ? &palette : nullptr, file, messages,
                                          reserved.empty() ? nullptr : &reserved);
    }
    catch (const std::bad_alloc&)
    {
        encoded = false;
        messages.emplace_back("out of memory allocating a row");
    }

    for (const std::string& message : messages)
        wxLogError("%s", wxString::FromUTF8(message.c_str()));
    if (!encoded)
        return false;

    // Bytes reach the stream only from here on, so a failure in this step can leave part of the
    // file in it.
    if (!write_all(stream, file))
    {
        wxLogError("write error");
        return false;
    }
    return true;
}

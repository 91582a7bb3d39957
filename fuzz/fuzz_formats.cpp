// libFuzzer target: loading a picture of one of the toolkit's formats, the
// way the program does: through the guarded handlers, by content alone.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "picture_files/handlers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        static wxInitializer toolkit;
        AddStartupImageHandlers();
        RegisterAllImageHandlers();
        // Pictures of 2^26 pixels take seconds to fill under the
        // sanitizers; the checks are the same at any bound.
        LimitToolkitPictures(uint64_t(1) << 20);
        return true;
    }();
    (void)ready;
    // IFF files have the reader's own target.
    if (size >= 4 && std::memcmp(data, "FORM", 4) == 0)
        return 0;
    wxLogNull quiet;
    wxMemoryInputStream in(data, size);
    wxImage image;
    if (image.LoadFile(in, wxBITMAP_TYPE_ANY) && image.IsOk())
    {
        // Touch the first and last pixel, so a wrong size shows up here.
        const size_t bytes = size_t(image.GetWidth()) * size_t(image.GetHeight()) * 3;
        volatile uint8_t sink = image.GetData()[0];
        sink = sink + image.GetData()[bytes - 1];
    }
    return 0;
}

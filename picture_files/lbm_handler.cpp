#include "picture_files/lbm_handler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <wx/log.h>
#include <wx/stream.h>

#include "iff/ilbm_reader.h"

wxIMPLEMENT_DYNAMIC_CLASS(LBMHandler, wxImageHandler);

// More input than any picture the reader accepts can use (2^26 pixels of
// 48 planes, compressed at worst); a stream that goes on is cut off here.
constexpr size_t maxInputBytes = size_t(1) << 30;

std::vector<uint8_t> ReadWholeStream(wxInputStream& stream, size_t limit, bool& streamError)
{
    std::vector<uint8_t> data;
    wxFileOffset length = stream.GetLength();
    wxFileOffset at = stream.TellI();
    if (length != wxInvalidOffset && at != wxInvalidOffset && length > at)
    {
        data.reserve(size_t(std::min<wxFileOffset>(length - at, wxFileOffset(limit))) + 1);
#if defined(__linux__)
        // A large file's buffer in huge pages where Linux gives them on
        // request: with 4 KB pages a photograph's file costs thousands of
        // page faults. Only advice; all works without it.
        constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(data.data()) + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(data.data()) + data.capacity()) & ~(kHugePage - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    }
    streamError = false;
    // Read straight into the vector: into the room reserved (the whole file
    // and a byte to find its end, when its length is known), then in pieces
    // of 64 KB.
    while (data.size() < limit)
    {
        const size_t have = data.size();
        const size_t room = data.capacity() > have ? data.capacity() - have : size_t(65536);
        const size_t want = std::min(room, limit - have);
        data.resize(have + want);
        stream.Read(data.data() + have, want);
        const size_t got = stream.LastRead();
        data.resize(have + got);
        if (stream.GetLastError() == wxSTREAM_READ_ERROR)
        {
            streamError = true;
            break;
        }
        if (got == 0 || stream.GetLastError() != wxSTREAM_NO_ERROR)
            break;
    }
    return data;
}

LBMHandler::LBMHandler()
{
    m_name = "LBM file";
    m_extension = "lbm";
    m_type = wxBITMAP_TYPE_IFF;
    m_mime = "image/x-iff";
    // The names IFF pictures carry beside .lbm, so that they show where
    // pictures are offered.
    wxArrayString alt;
    for (const char* ext : {"iff", "ilbm", "acbm", "deep", "anim"})
        alt.push_back(ext);
    SetAltExtensions(alt);
}

bool LBMHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int index)
{
    lbm::DecodeOptions options;
    // The toolkit asks for the default picture with -1: an animation's
    // first frame.
    options.frame = index < 0 ? 0 : index;
    std::vector<uint8_t> data;
    try
    {
        data = ReadWholeStream(stream, maxInputBytes, options.streamError);
    }
    catch (const std::bad_alloc&)
    {
        wxLogError("%s", "out of memory allocating a row");
        return false;
    }
    lbm::DecodeResult result = lbm::decode_lbm(data.data(), data.size(), options);
    for (const lbm::Message& m : result.messages)
        if (m.severity == lbm::Message::Error)
            wxLogError("%s", wxString::From8BitData(m.text.data(), m.text.size()));
    // A zero-sized picture cannot be held by the toolkit image.
    if (!result.ok || result.picture.width == 0 || result.picture.height == 0)
        return false;
    int w = result.picture.width, h = result.picture.height;
    image->Destroy();
    image->SetData(result.picture.release(), w, h);
    return true;
}

int LBMHandler::DoGetImageCount(wxInputStream& stream)
{
    bool streamError = false;
    std::vector<uint8_t> data;
    try
    {
        data = ReadWholeStream(stream, maxInputBytes, streamError);
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
    return lbm::count_lbm_frames(data.data(), data.size());
}

bool LBMHandler::DoCanRead(wxInputStream& stream)
{
    unsigned char head[12];
    stream.Read(head, sizeof head);
    // A 12-byte file ends the stream with its last byte; what counts is
    // that all 12 came.
    if (stream.LastRead() != sizeof head || stream.GetLastError() == wxSTREAM_READ_ERROR)
        return false;
    stream.SeekI(-wxFileOffset(sizeof head), wxFromCurrent);
    const unsigned char* type = head + 8;
    auto is = [type](const char* four) { return std::memcmp(type, four, 4) == 0; };
    if (std::memcmp(head, "FORM", 4) == 0)
        return is("ILBM") || is("PBM ") || is("RGBN") || is("RGB8") || is("ACBM") || is("DEEP") || is("TVPP") ||
               is("ANIM");
    // A LIST or CAT names the type of what it holds, or leaves it blank
    // when its FORMs are of several types.
    if (std::memcmp(head, "LIST", 4) == 0 || std::memcmp(head, "CAT ", 4) == 0)
        return is("ILBM") || is("PBM ") || is("ACBM") || is("DEEP") || is("ANIM") || is("    ");
    return false;
}

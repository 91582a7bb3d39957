// FORM DEEP (and TVPP, built the same way): chunky pixels of several
// elements each. DGBL gives the size and compression, DPEL the elements in
// the order they are stored, DLOC the size of the picture that follows, and
// DBOD the pixels row by row, plain or in ByteRun1 whose counts are whole
// pixels. Red, green and blue of 8 or 16 bits are read
// (16 bits give their high byte); other elements such as alpha are read
// past. Only the first DBOD is read.
#include <algorithm>
#include <vector>

#include "iff/ilbm_decoder.h"

namespace lbm {

namespace {

enum : uint16_t
{
    deepRed = 1,
    deepGreen = 2,
    deepBlue = 3
};
enum : uint16_t
{
    deepNone = 0,
    deepRunLength = 1
};

// The compressions the DEEP documents name beside none and run-length.
const char* compression_name(unsigned code)
{
    switch (code)
    {
    case 2: return "Huffman";
    case 3: return "dynamic Huffman";
    case 4: return "JPEG";
    case 5: return "TVDC delta";
    default: return "unknown";
    }
}

struct DeepElement
{
    uint16_t type = 0;
    uint16_t bits = 0;
};

struct DeepState
{
    bool haveGlobal = false, haveLocation = false;
    uint16_t displayWidth = 0, displayHeight = 0, compression = 0;
    uint16_t width = 0, height = 0;
    std::vector<DeepElement> elements; // empty until a DPEL
    bool bodyDone = false;
};

void read_dbod(LoadState& st, DeepState& d, int64_t* budget)
{
    Source& in = st.in;
    for (uint32_t needed : {ID_DGBL, ID_DPEL})
        if ((needed == ID_DGBL && !d.haveGlobal) || (needed == ID_DPEL && d.elements.empty()))
        {
            report(in, "%s chunk without %s chunk", id_text(ID_DBOD).c_str(), id_text(needed).c_str());
            throw LoadAborted();
        }
    // Where each component starts in a pixel; -1 until found.
    int red = -1, green = -1, blue = -1;
    size_t pixelBytes = 0;
    for (const DeepElement& e : d.elements)
    {
        if (e.bits != 8 && e.bits != 16)
        {
            report(in, "unsupported %d-bit element in %s chunk", int(e.bits), id_text(ID_DPEL).c_str());
            throw LoadAborted();
        }
        const int at = int(pixelBytes);
        if (e.type == deepRed)
            red = at;
        else if (e.type == deepGreen)
            green = at;
        else if (e.type == deepBlue)
            blue = at;
        pixelBytes += e.bits / 8;
    }
    if (red < 0 || green < 0 || blue < 0)
    {
        report(in, "no red, green and blue elements in %s chunk", id_text(ID_DPEL).c_str());
        throw LoadAborted();
    }
    if (d.compression != deepNone && d.compression != deepRunLength)
    {
        report(in, "unsupported %s compression %d (%s)", id_text(st.formType).c_str(), int(d.compression),
               compression_name(d.compression));
        throw LoadAborted();
    }
    const unsigned w = d.haveLocation ? d.width : d.displayWidth;
    const unsigned h = d.haveLocation ? d.height : d.displayHeight;
    create_picture(st, w, h);
    const size_t rowBytes = size_t(w) * pixelBytes;
    charge(in, rowBytes);
    std::vector<uint8_t> row(rowBytes);
    ByteRunStream runs(pixelBytes);
    for (unsigned y = 0; y < h && !in.eof; ++y)
    {
        if (d.compression == deepNone)
            read_block(in, budget, ID_DBOD, row.data(), rowBytes);
        else
            runs.fill(in, budget, ID_DBOD, row.data(), w);
        uint8_t* px = st.picture.pixels + size_t(y) * w * 3;
        // A 16-bit element is big-endian: its first byte is the high one.
        for (const uint8_t* p = row.data(); p < row.data() + rowBytes; p += pixelBytes, px += 3)
        {
            px[0] = p[red];
            px[1] = p[green];
            px[2] = p[blue];
        }
    }
}

} // namespace

bool decode_deep(LoadState& st)
{
    Source& in = st.in;
    DeepState d;
    st.walked = 4;
    while (!in.eof && uint64_t(st.formSize) >= st.walked + 8)
    {
        const uint32_t id = read_be32(in, nullptr, st.formType);
        const uint32_t size = read_be32(in, nullptr, id);
        if (in.eof)
            break;
        int64_t budget = size;
        if (id == ID_END)
        {
            skip_bytes(in, id, size);
            break;
        }
        switch (d.bodyDone ? 0 : id)
        {
        case ID_DGBL:
            d.displayWidth = read_be16(in, &budget, id);
            d.displayHeight = read_be16(in, &budget, id);
            d.compression = read_be16(in, &budget, id);
            d.haveGlobal = true;
            finish_chunk(in, id, &budget);
            break;
        case ID_DPEL:
        {
            const uint32_t count = read_be32(in, &budget, id);
            // Each element takes 4 bytes: a count beyond the chunk is a
            // damaged chunk, not a reason to allocate.
            if (count == 0 || count > 64 || uint64_t(count) * 4 > uint64_t(std::max<int64_t>(budget, 0)))
            {
                report(in, "invalid %s chunk: %u elements", id_text(id).c_str(), unsigned(count));
                throw LoadAborted();
            }
            d.elements.assign(count, DeepElement());
            for (DeepElement& e : d.elements)
            {
                e.type = read_be16(in, &budget, id);
                e.bits = read_be16(in, &budget, id);
            }
            finish_chunk(in, id, &budget);
            break;
        }
        case ID_DLOC:
            d.width = read_be16(in, &budget, id);
            d.height = read_be16(in, &budget, id);
            d.haveLocation = true;
            finish_chunk(in, id, &budget);
            break;
        case ID_DBOD:
            read_dbod(st, d, &budget);
            d.bodyDone = true;
            finish_chunk(in, id, &budget);
            break;
        default: skip_bytes(in, id, size); break;
        }
        st.walked += 8 + uint64_t(size);
        if (size & 1)
        {
            read_u8(in, nullptr, id);
            ++st.walked;
        }
    }
    if (!d.bodyDone)
    {
        report(in, "no %s chunk found", id_text(ID_DBOD).c_str());
        return false;
    }
    return true;
}

} // namespace lbm

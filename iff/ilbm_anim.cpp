// FORM ANIM: a FORM ILBM with the first frame, then one FORM ILBM per
// frame with its ANHD header and a DLTA chunk of changes (or a whole BODY).
// Players draw into two screens by turns, so a change applies to the frame
// two back unless the ANHD interleave says 1. Built here: methods 0 (a
// whole BODY) and 5 (byte vertical delta); the frames are kept as
// bitplanes and the one wanted is converted like an ILBM BODY.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "iff/ilbm_decoder.h"

namespace lbm {

namespace {

enum : uint8_t
{
    animSet = 0,
    animByteVertical = 5
};
// ANHD bits: the changes are XORed in instead of set.
constexpr uint32_t anhdXor = 0x2;

struct AnimHeader
{
    uint8_t operation = 0;
    uint8_t interleave = 0;
    uint32_t bits = 0;
};

AnimHeader read_anhd(Source& in, uint32_t size)
{
    int64_t budget = size;
    AnimHeader a;
    a.operation = read_u8(in, &budget, ID_ANHD);
    read_u8(in, &budget, ID_ANHD); // mask (XOR mode of method 1)
    for (int i = 0; i < 4; ++i)    // w, h, x, y
        read_be16(in, &budget, ID_ANHD);
    read_be32(in, &budget, ID_ANHD); // abstime
    read_be32(in, &budget, ID_ANHD); // reltime
    a.interleave = read_u8(in, &budget, ID_ANHD);
    read_u8(in, &budget, ID_ANHD); // pad0
    a.bits = read_be32(in, &budget, ID_ANHD);
    finish_chunk(in, ID_ANHD, &budget);
    return a;
}

// Method 5: sixteen offsets from the start of the DLTA, one per plane (0: the
// plane does not change). A plane's changes go down each byte column in
// turn: a count of operations, then per operation a skip (1 to 127 rows), a
// copy (0x80 + n, then n bytes) or a run (0, a count, a byte).
void byte_vertical_delta(Source& in, const std::vector<uint8_t>& d, std::vector<uint8_t>& planes, const BitMapHeader& h,
                         bool xorMode)
{
    const size_t rowBytes = plane_row_bytes(h);
    const size_t stride = rowBytes * h.nPlanes;
    bool overrun = false;
    // A picture of no rows has nothing to change.
    const int deltaPlanes = planes.empty() ? 0 : std::min<int>(h.nPlanes, 16);
    for (int p = 0; p < deltaPlanes; ++p)
    {
        if (d.size() < size_t(p) * 4 + 4)
        {
            report(in, "insufficient data in %s chunk", id_text(ID_DLTA).c_str());
            return;
        }
        size_t at = (size_t(d[4 * p]) << 24) | (size_t(d[4 * p + 1]) << 16) | (size_t(d[4 * p + 2]) << 8) |
                    size_t(d[4 * p + 3]);
        if (at == 0)
            continue;
        auto next = [&](uint8_t& v) {
            if (at >= d.size())
                return false;
            v = d[at++];
            return true;
        };
        for (size_t column = 0; column < rowBytes; ++column)
        {
            uint8_t* base = planes.data() + size_t(p) * rowBytes + column;
            size_t row = 0;
            auto put = [&](uint8_t v) {
                if (row >= h.h)
                {
                    if (!overrun)
                        report(in, "error doing %s decompression", id_text(ID_DLTA).c_str());
                    overrun = true;
                    return;
                }
                uint8_t& b = base[row * stride];
                b = xorMode ? uint8_t(b ^ v) : v;
                ++row;
            };
            uint8_t ops;
            if (!next(ops))
            {
                report(in, "insufficient data in %s chunk", id_text(ID_DLTA).c_str());
                return;
            }
            for (unsigned i = 0; i < ops; ++i)
            {
                uint8_t op, count, value;
                if (!next(op))
                {
                    report(in, "insufficient data in %s chunk", id_text(ID_DLTA).c_str());
                    return;
                }
                if (op == 0)
                {
                    if (!next(count) || !next(value))
                    {
                        report(in, "insufficient data in %s chunk", id_text(ID_DLTA).c_str());
                        return;
                    }
                    for (unsigned k = 0; k < count; ++k)
                        put(value);
                }
                else if (op & 0x80)
                {
                    for (unsigned k = 0; k < (op & 0x7Fu); ++k)
                    {
                        if (!next(value))
                        {
                            report(in, "insufficient data in %s chunk", id_text(ID_DLTA).c_str());
                            return;
                        }
                        put(value);
                    }
                }
                else
                    row += op;
            }
        }
    }
}

// The two screens of a player: the frame shown last and the one before
// it. A frame that changes nothing leaves both alike, noted instead of
// copied until a later frame needs them apart. When no frame to be built
// changes the frame two back, there is one screen, changed in place.
struct Screens
{
    std::vector<uint8_t> previous, older;
    bool olderIsPrevious = false;
    bool single = false;

    // The screen the next frame is built in, holding the frame it is built
    // on: two back, or one back when `fromPrevious`.
    std::vector<uint8_t>& base(bool fromPrevious)
    {
        if (single)
            return previous;
        if (fromPrevious || olderIsPrevious)
            older = previous;
        olderIsPrevious = false;
        return older;
    }
    // The screen a whole frame is read into, cleared.
    std::vector<uint8_t>& blank()
    {
        std::vector<uint8_t>& s = single ? previous : older;
        olderIsPrevious = false;
        std::fill(s.begin(), s.end(), uint8_t(0));
        return s;
    }
    // The frame built is now shown; the one shown before is kept.
    void show()
    {
        if (!single)
            std::swap(older, previous);
    }
    // A frame without changes shows the one before it again.
    void repeat() { olderIsPrevious = true; }
};

// The chunks of frame n (n >= 1) up to the end of its FORM: the frame
// built on the one its ANHD names.
void read_delta_frame(LoadState& st, uint32_t formSize, int n, Screens& s)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    std::optional<AnimHeader> anhd;
    bool built = false;
    uint64_t walked = 4;
    while (!in.eof && uint64_t(formSize) >= walked + 8)
    {
        const uint32_t id = read_be32(in, nullptr, ID_FORM);
        const uint32_t size = read_be32(in, nullptr, id);
        if (in.eof)
            break;
        int64_t budget = size;
        if (id == ID_ANHD && !built)
        {
            anhd = read_anhd(in, size);
            if (anhd->operation != animSet && anhd->operation != animByteVertical)
            {
                report(in, "unsupported ANIM delta method %d in frame %d (methods 0 and 5 are read)",
                       int(anhd->operation), n + 1);
                throw LoadAborted();
            }
        }
        else if (id == ID_CMAP)
            st.colormap = read_color_chunk(std::move(st.colormap), in, id, size);
        else if (id == ID_DLTA && !built && anhd && anhd->operation == animByteVertical)
        {
            const std::vector<uint8_t> d = read_bytes(in, &budget, id, size);
            byte_vertical_delta(in, d, s.base(anhd->interleave == 1), h, (anhd->bits & anhdXor) != 0);
            s.show();
            built = true;
        }
        else if (id == ID_BODY && !built && (!anhd || anhd->operation == animSet))
        {
            // A whole frame: nothing of the older screen is kept.
            read_body_planes(st, &budget, s.blank());
            finish_chunk(in, id, &budget);
            s.show();
            built = true;
        }
        else
            skip_bytes(in, id, size);
        walked += 8 + uint64_t(size);
        if (size & 1)
        {
            read_u8(in, nullptr, id);
            ++walked;
        }
    }
    if (!built)
        s.repeat();
}

// Calls visit(size, n) for every FORM ILBM of the animation, n counting
// from 0, with the input just after the FORM's type; a visit that returns
// a value ends the walk with it. `frames` is the number of FORMs visited.
template <class Visit>
std::optional<bool> walk_frames(LoadState& st, int& frames, Visit visit)
{
    Source& in = st.in;
    const uint32_t animSize = st.formSize;
    frames = 0;
    uint64_t walked = 4;
    while (!in.eof && uint64_t(animSize) >= walked + 8)
    {
        const uint32_t id = read_be32(in, nullptr, ID_ANIM);
        const uint32_t size = read_be32(in, nullptr, id);
        if (in.eof)
            break;
        const size_t start = in.pos;
        if (id == ID_FORM && size >= 4 && read_be32(in, nullptr, id) == ID_ILBM)
        {
            if (std::optional<bool> done = visit(size, frames))
                return done;
            ++frames;
        }
        // Every frame ends where its size says, whatever its chunks read.
        const uint64_t next = uint64_t(start) + size + (size & 1);
        if (next > in.size)
            break;
        in.pos = size_t(next);
        walked += 8 + uint64_t(size) + (size & 1);
    }
    return std::nullopt;
}

// Whether a delta of frames 1 to `last` may change the frame two back (an
// ANHD of method 5 whose interleave is not 1, or one too short to say).
// Reads chunk headers only; the input's place is kept.
bool builds_on_two_back(LoadState& st, int last)
{
    Source& in = st.in;
    const size_t pos = in.pos;
    const bool eof = in.eof, eofReported = in.eofReported;
    std::vector<Message>* messages = in.messages;
    in.messages = nullptr;
    int frames = 0;
    const std::optional<bool> found = walk_frames(st, frames, [&](uint32_t formSize, int n) -> std::optional<bool> {
        if (n > last)
            return false;
        uint64_t walked = 4;
        while (n > 0 && !in.eof && uint64_t(formSize) >= walked + 8)
        {
            const uint32_t id = read_be32(in, nullptr, ID_FORM);
            const uint32_t size = read_be32(in, nullptr, id);
            if (in.eof)
                break;
            if (id == ID_ANHD)
            {
                if (size < 19)
                    return true;
                const uint8_t operation = read_u8(in, nullptr, id);
                skip_bytes(in, id, 17); // mask, w, h, x, y, abstime, reltime
                const uint8_t interleave = read_u8(in, nullptr, id);
                if (operation == animByteVertical && interleave != 1)
                    return true;
                skip_bytes(in, id, size - 19);
            }
            else
                skip_bytes(in, id, size);
            walked += 8 + uint64_t(size);
            if (size & 1)
            {
                read_u8(in, nullptr, id);
                ++walked;
            }
        }
        return std::nullopt;
    });
    in.pos = pos;
    in.eof = eof;
    in.eofReported = eofReported;
    in.messages = messages;
    return found.value_or(false);
}

} // namespace

bool decode_anim(LoadState& st, int frame)
{
    Source& in = st.in;
    Screens screens;
    screens.single = !builds_on_two_back(st, frame);
    int frames = 0;
    const std::optional<bool> built = walk_frames(st, frames, [&](uint32_t size, int n) -> std::optional<bool> {
        if (n == 0)
        {
            st.formType = ID_ILBM;
            st.formSize = size;
            st.planesOut = &screens.previous;
            walk_chunks(st);
            st.planesOut = nullptr;
            if (!st.header || !st.bodyDone || st.header->nPlanes == 0)
            {
                report(in, "no %s or %s chunk found", id_text(ID_BODY).c_str(), id_text(ID_CMAP).c_str());
                return false;
            }
            // Both screens start with the first frame.
            if (!screens.single)
            {
                charge(in, screens.previous.size());
                screens.older.resize(screens.previous.size());
                screens.olderIsPrevious = true;
            }
        }
        else
            read_delta_frame(st, size, n, screens);
        if (n != frame)
            return std::nullopt;
        prepare_colormap(&*st.header, st.colormap.get());
        convert_planes(st, screens.previous);
        return true;
    });
    if (built)
        return *built;
    if (frames == 0)
        report(in, "no %s or %s chunk found", id_text(ID_BODY).c_str(), id_text(ID_CMAP).c_str());
    else
        report(in, "frame %d not in the animation (it has %d)", frame + 1, frames);
    return false;
}

int count_anim_frames(LoadState& st)
{
    int frames = 0;
    walk_frames(st, frames, [](uint32_t, int) { return std::optional<bool>(); });
    return frames;
}

} // namespace lbm

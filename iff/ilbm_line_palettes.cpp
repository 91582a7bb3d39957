// Colour register changes line by line: SHAM and CTBL (16 registers for
// every line) and PCHG (lists of changed registers for chosen lines,
// optionally Huffman-compressed). Read into the colour map's line-palette
// state while the chunks are walked, applied while the BODY is converted.
#include <algorithm>
#include <optional>

#include "iff/ilbm_decoder.h"

namespace lbm {

namespace {

LBMColorMap& ensure_colormap(Source& in, std::unique_ptr<LBMColorMap>& cmap)
{
    if (!cmap)
    {
        charge(in, sizeof(LBMColorMap));
        cmap = std::make_unique<LBMColorMap>();
    }
    return *cmap;
}

// Line palettes of a higher kind replace those of a lower one; a chunk of the
// same or a lower kind than those already read is ignored. Returns whether
// the chunk of this kind takes over (with the earlier changes dropped).
bool claim_line_palettes(LBMColorMap& map, int32_t kind)
{
    if (map.changeKind >= kind)
        return false;
    map.initialChanges.clear();
    map.lineChanges.clear();
    map.lineChangeRows = 0;
    map.changeFlags = 0;
    map.changeKind = kind;
    return true;
}

RegisterChange twelve_bit_change(int32_t reg, unsigned v)
{
    return {reg, uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17)};
}

void apply_changes(LBMColorMap& cmap, const ChangeList& list)
{
    for (const RegisterChange& c : list)
    {
        if (c.reg == -2)
            break;
        if (c.reg < 0 || c.reg >= cmap.colorCount)
            continue;
        cmap.colors[size_t(c.reg)] = {c.red, c.green, c.blue};
    }
}

struct PCHGHeader
{
    uint16_t Compression = 0;
    uint16_t Flags = 0;
    int16_t StartLine = 0;
    uint16_t LineCount = 0;
    uint16_t ChangedLines = 0;
    uint16_t MinReg = 0;
    uint16_t MaxReg = 0;
    uint16_t MaxChanges = 0;
    uint32_t TotalChanges = 0;
};

enum : uint16_t
{
    pchgSmallLineChanges = 0x1,
    pchgBigLineChanges = 0x2
};

// Reads the change lists of one PCHG chunk from its (expanded) change data.
// Every access is checked against the data, so short data ends the reading
// with a message instead of a read beyond it.
class ChangeReader
{
public:
    ChangeReader(Source& in, LBMColorMap& map, const PCHGHeader& hd, const std::vector<uint8_t>& data, bool small)
        : in(in), map(map), hd(hd), data(data), small(small),
          maskBytes(std::min<size_t>(4 * ((size_t(hd.LineCount) + 31) / 32), data.size())),
          pos(4 * ((size_t(hd.LineCount) + 31) / 32))
    {
    }

    void read()
    {
        int line = hd.StartLine;
        unsigned changedLeft = hd.ChangedLines;
        // Lines before the picture change the colours once, before row 0.
        for (; line < 0 && changedLeft > 0; ++line)
        {
            bool bit;
            if (!mask_bit(bit))
                return;
            if (!bit)
                continue;
            if (!read_line(nullptr))
                return;
            --changedLeft;
        }
        for (; line < map.lineChangeRows && changedLeft > 0; ++line)
        {
            bool bit;
            if (!mask_bit(bit))
                return;
            if (!bit)
                continue;
            charge(in, sizeof(RegisterChange) * 8);
            bool whole = read_line(&map.lineChanges[size_t(line)]);
            map.lineChanges[size_t(line)].push_back(RegisterChange());
            if (!whole)
                return;
            --changedLeft;
        }
    }

private:
    bool mask_bit(bool& bit)
    {
        if (bitIndex / 8 >= maskBytes)
        {
            report(in, "insufficient data in line mask");
            return false;
        }
        bit = data[bitIndex / 8] & (0x80 >> (bitIndex % 8));
        ++bitIndex;
        return true;
    }

    bool short_of_data()
    {
        report(in, small ? "insufficient data in SmallLineChanges structures"
                         : "insufficient data in BigLineChanges structures");
        return false;
    }

    unsigned be16_at(size_t at) const { return unsigned(data[at] << 8 | data[at + 1]); }

    // One line's counts and changes, into `list` or (list null) into the
    // slots of the initial changes. False when the data or TotalChanges ran
    // out (the changes read so far are kept).
    bool read_line(ChangeList* list)
    {
        if (data.size() - std::min(pos, data.size()) < 2)
            return short_of_data();
        unsigned first = 0, count;
        if (small)
        {
            first = data[pos];
            count = first + data[pos + 1];
        }
        else
            count = be16_at(pos);
        pos += 2;
        const size_t need = small ? 2 : 6;
        for (unsigned i = 0; i < count; ++i)
        {
            if (changesRead >= hd.TotalChanges || data.size() - std::min(pos, data.size()) < need)
                return short_of_data();
            RegisterChange c;
            if (small)
            {
                unsigned v = be16_at(pos);
                c = twelve_bit_change(int32_t(v >> 12) + (i >= first ? 16 : 0), v);
            }
            else
            {
                // register, alpha (unused), red, blue, green
                c.reg = int32_t(be16_at(pos));
                c.red = data[pos + 3];
                c.blue = data[pos + 4];
                c.green = data[pos + 5];
            }
            pos += need;
            ++changesRead;
            if (list)
            {
                if (list->size() == list->capacity())
                    charge(in, (list->size() + 1) * sizeof(RegisterChange));
                list->push_back(c);
            }
            else if (c.reg >= hd.MinReg && c.reg <= hd.MaxReg)
                map.initialChanges[size_t(c.reg - hd.MinReg)] = c;
        }
        return true;
    }

    Source& in;
    LBMColorMap& map;
    const PCHGHeader& hd;
    const std::vector<uint8_t>& data;
    const bool small;
    const size_t maskBytes; // mask bytes actually present
    size_t pos;             // next change structure
    size_t bitIndex = 0;
    uint32_t changesRead = 0;
};

} // namespace

std::unique_ptr<LBMColorMap> read_line_palettes(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                                uint32_t size)
{
    LBMColorMap& map = ensure_colormap(in, cmap);
    if (!claim_line_palettes(map, id == ID_SHAM ? changeSham : changeCtbl))
    {
        skip_bytes(in, id, size);
        return cmap;
    }
    int64_t budget = size;
    if (id == ID_SHAM)
    {
        map.changeFlags = 1;
        read_be16(in, &budget, id);
    }
    // Rows that lie beyond the end of the input, or beyond the tallest
    // picture, are not made.
    size_t rows = budget > 0 ? size_t(budget) / 32 : 0;
    rows = std::min({rows, (in.left() + 31) / 32, size_t(65536)});
    charge(in, rows * (sizeof(ChangeList) + 17 * sizeof(RegisterChange)));
    map.lineChanges.assign(rows, ChangeList());
    map.lineChangeRows = int32_t(rows);
    for (ChangeList& list : map.lineChanges)
    {
        list.reserve(17);
        for (int32_t reg = 0; reg < 16; ++reg)
            list.push_back(twelve_bit_change(reg, read_be16(in, &budget, id)));
        list.push_back(RegisterChange());
    }
    finish_chunk(in, id, &budget);
    return cmap;
}

std::optional<std::vector<uint8_t>> huffman_expand(Source& in, uint16_t compression, const std::vector<uint8_t>& tree,
                                                   const std::vector<uint8_t>& compressed, uint32_t originalSize)
{
    if (compression != 1)
    {
        report(in, "unknown PCHG compression type %d", int(compression));
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    const size_t entries = tree.size() / 2;
    if (entries == 0)
        return out;
    auto entry = [&](size_t i) { return int(int16_t(uint16_t(tree[2 * i] << 8 | tree[2 * i + 1]))); };
    // Every byte produced takes at least one bit.
    const size_t most = std::min<uint64_t>(originalSize, uint64_t(compressed.size()) * 8);
    charge(in, most);
    out.reserve(most);
    const long root = long(entries) - 1;
    long at = root;
    for (size_t bit = 0; bit < compressed.size() * 8 && out.size() < originalSize; ++bit)
    {
        if (compressed[bit / 8] & (0x80 >> (bit % 8)))
        {
            int e = entry(size_t(at));
            if (e >= 0)
            {
                out.push_back(uint8_t(e));
                at = root;
            }
            else
                at += e / 2;
        }
        else
        {
            --at;
            if (at >= 0)
            {
                int e = entry(size_t(at));
                if (e > 0 && (e & 0x100))
                {
                    out.push_back(uint8_t(e));
                    at = root;
                }
            }
        }
        // A tree that leads outside itself ends the expansion here.
        if (at < 0)
            break;
    }
    return out;
}

std::unique_ptr<LBMColorMap> read_palette_changes(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                                  uint32_t size)
{
    LBMColorMap& map = ensure_colormap(in, cmap);
    if (!claim_line_palettes(map, changePchg))
    {
        skip_bytes(in, id, size);
        return cmap;
    }

    int64_t budget = size;
    PCHGHeader hd;
    hd.Compression = read_be16(in, &budget, id);
    hd.Flags = read_be16(in, &budget, id);
    hd.StartLine = int16_t(read_be16(in, &budget, id));
    hd.LineCount = read_be16(in, &budget, id);
    hd.ChangedLines = read_be16(in, &budget, id);
    hd.MinReg = read_be16(in, &budget, id);
    hd.MaxReg = read_be16(in, &budget, id);
    hd.MaxChanges = read_be16(in, &budget, id);
    hd.TotalChanges = read_be32(in, &budget, id);

    std::vector<uint8_t> data;
    bool filled = true;
    if (hd.Compression != 0)
    {
        uint32_t compInfoSize = read_be32(in, &budget, id);
        uint32_t originalDataSize = read_be32(in, &budget, id);
        std::vector<uint8_t> tree = read_bytes(in, &budget, id, compInfoSize);
        std::vector<uint8_t> compressed = read_bytes(in, &budget, id, budget > 0 ? uint64_t(budget) : 0);
        std::optional<std::vector<uint8_t>> expanded =
            huffman_expand(in, hd.Compression, tree, compressed, originalDataSize);
        // Without a known compression there is no change data at all, so
        // no list is read from it.
        filled = expanded.has_value();
        if (filled)
            data = std::move(*expanded);
    }
    else
        data = read_bytes(in, &budget, id, budget > 0 ? uint64_t(budget) : 0);

    const int32_t rows = std::max(0, int32_t(hd.StartLine) + int32_t(hd.LineCount));
    charge(in, size_t(rows) * sizeof(ChangeList));
    map.lineChanges.assign(size_t(rows), ChangeList());
    map.lineChangeRows = rows;
    if (hd.StartLine < 0)
    {
        const int slots = std::max(0, int(hd.MaxReg) - int(hd.MinReg) + 1);
        charge(in, size_t(slots + 1) * sizeof(RegisterChange));
        map.initialChanges.assign(size_t(slots), RegisterChange{-1, 0, 0, 0});
        map.initialChanges.push_back(RegisterChange());
    }

    if (filled)
    {
        if (hd.Flags & pchgSmallLineChanges)
            ChangeReader(in, map, hd, data, true).read();
        else if (hd.Flags & pchgBigLineChanges)
            ChangeReader(in, map, hd, data, false).read();
        else
            report(in, "unknown palette changes structure format in %s chunk", id_text(ID_PCHG).c_str());
    }
    finish_chunk(in, id, &budget);
    return cmap;
}

void start_line_palettes(LBMColorMap& cmap, uint32_t camg)
{
    apply_changes(cmap, cmap.initialChanges);
    if (!(camg & camgLace))
        cmap.changeFlags &= ~1;
}

void update_line_palette(LBMColorMap& cmap, int y)
{
    int row = y;
    if (cmap.changeFlags & 1)
    {
        if (y & 1)
            return;
        row = y / 2;
    }
    if (row < cmap.lineChangeRows && size_t(row) < cmap.lineChanges.size())
        apply_changes(cmap, cmap.lineChanges[size_t(row)]);
}

} // namespace lbm

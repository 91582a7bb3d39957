// Colour register changes line by line (SHAM, CTBL, PCHG).
#include "lbm/ilbm_decoder.h"

namespace lbm {

namespace {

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

} // namespace

// Not read yet: the chunks are skipped and the pictures keep their CMAP.
std::unique_ptr<LBMColorMap> read_line_palettes(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                                uint32_t size)
{
    skip_bytes(in, id, size);
    return cmap;
}

std::unique_ptr<LBMColorMap> read_palette_changes(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                                  uint32_t size)
{
    skip_bytes(in, id, size);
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

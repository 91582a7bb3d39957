// The ILBM encoder: a picture and its colour table in, the bytes of a
// complete FORM ILBM file out. Everything is built in memory, so the caller
// writes the file in one go or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "iff/color_table.h"

namespace lbm_writer {

// Every file gets 8 bit planes, so a colour table holds at most this many.
constexpr int kMaxColors = 256;

// The largest picture side a BMHD can describe.
constexpr int kMaxSide = 65535;

// Room compress_byterun1 may need for a row of n bytes: one count byte per
// 128 literal bytes at worst.
constexpr size_t byterun1_bound(size_t n)
{
    return n + n / 128 + 1;
}

// Packs n bytes with ByteRun1 into out (byterun1_bound(n) bytes of room) and
// returns the packed length. A pair of equal bytes opens a replicate packet
// only at the start of a packet; inside a literal it takes three equal bytes
// to end the literal. The count byte 0x80 is never produced.
size_t compress_byterun1(const uint8_t* row, size_t n, uint8_t* out);

// Appends the low 16 bits, or all 32 bits, most significant byte first.
void write_be16(std::vector<uint8_t>& out, uint32_t value);
void write_be32(std::vector<uint8_t>& out, uint32_t value);

// Builds the file: FORM ILBM with BMHD, CMAP and BODY (8 planes, ByteRun1).
// The colour table is the palette when one is given (an empty one counts as
// none), otherwise the picture's own colours (see build_color_table). On failure file is left empty,
// the reasons are in messages, and the result is false. reserved, when given,
// flags palette entries that a pixel gets only when no free entry has its
// colour (see ColorLookup).
bool encode_ilbm(const RgbPicture& picture, const ColorTable* palette, std::vector<uint8_t>& file, Messages& messages,
                 const std::vector<bool>* reserved = nullptr);

} // namespace lbm_writer

// How a photograph's camera recorded it: the EXIF orientation.
#pragma once

#include <cstddef>
#include <cstdint>

// The orientation (1 to 8, as EXIF numbers them) that an APP1 segment's EXIF
// data gives, or 1 (upright) when the segment holds none or is damaged.
int ExifOrientation(const uint8_t* segment, size_t size);

// Turning a photograph upright as its camera recorded it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/image.h>

// The orientation (1 to 8, as EXIF numbers them) that an APP1 segment's EXIF
// data gives, or 1 (upright) when the segment holds none or is damaged.
int ExifOrientation(const uint8_t* segment, size_t size);

// The picture as it is meant to be seen, for a stored orientation:
// 1 as it is, 2 mirrored left to right, 3 turned half round, 4 mirrored top
// to bottom, 5 mirrored along its main diagonal, 6 turned clockwise, 7
// mirrored along its other diagonal, 8 turned counterclockwise.
wxImage UprightPicture(const wxImage& picture, int orientation);

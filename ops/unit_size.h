// The size of a unit picture, as the game shows it.
#pragma once

constexpr int kStandardWidth = 160;
constexpr int kStandardHeight = 80;

constexpr bool IsStandardSize(int width, int height)
{
    return width == kStandardWidth && height == kStandardHeight;
}

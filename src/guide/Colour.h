#pragma once

#include <cstdint>

// Colours as the forms store them: 0x00BBGGRR, red in the low byte. Bit 31 marks a
// system colour whose low byte indexes the desktop palette.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005u);

inline constexpr int SystemColourWindow = 5;

inline constexpr bool IsSystemColour(TColor colour)
{
    return (static_cast<std::uint32_t>(colour) & 0x80000000u) != 0;
}

inline constexpr int SystemColourIndex(TColor colour)
{
    return static_cast<int>(static_cast<std::uint32_t>(colour) & 0xFFu);
}

// 0xAARRGGBB, opaque, as raster memory holds it.
using Argb = std::uint32_t;

inline constexpr Argb OpaqueWhite = 0xFFFFFFFFu;

// An ordinary colour is drawn as its low 24 bits, so clNone fills white.
inline constexpr Argb ArgbFromPlainColour(TColor colour)
{
    const auto bgr = static_cast<std::uint32_t>(colour);
    const std::uint32_t red = bgr & 0xFFu;
    const std::uint32_t green = (bgr >> 8) & 0xFFu;
    const std::uint32_t blue = (bgr >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

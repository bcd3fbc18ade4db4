#pragma once

#include "Colour.h"

#include <algorithm>
#include <cstddef>

namespace guide
{

// Half-open pixel rectangle [left, right) x [top, bottom).
struct PixelRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

PixelRect Intersected(const PixelRect &a, const PixelRect &b);
PixelRect United(const PixelRect &a, const PixelRect &b);

// A view of 32-bit pixel memory owned elsewhere (a QImage, a test buffer).
struct Raster
{
    Argb *pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0; // in pixels

    Argb *Row(int y) const { return pixels + stride * y; }
    Argb At(int x, int y) const { return Row(y)[x]; }
    PixelRect Bounds() const { return {0, 0, width, height}; }
};

void FillRect(const Raster &raster, PixelRect rect, Argb colour);

} // namespace guide

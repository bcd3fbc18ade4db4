#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace focus
{

// A monochrome frame as the reader sees it: any bit depth, as floating point, rows top-down
// (x right, y down; pixel (i, j) covers [i, i+1) x [j, j+1)). Pixels marked in `ignore` carry
// nothing of the sky (the guide's own strokes, a window over the view) and are left out.
struct FocusImage
{
    int width = 0;
    int height = 0;
    std::vector<float> pixels;   // width * height values, row after row
    std::vector<uint8_t> ignore; // empty, or width * height flags: non-zero = leave out

    FocusImage() = default;
    FocusImage(int w, int h, float fill = 0.0f);

    float at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    float &at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool ignored(int x, int y) const
    {
        return !ignore.empty() && ignore[static_cast<std::size_t>(y) * width + x] != 0;
    }
    bool empty() const { return width <= 0 || height <= 0; }
};

} // namespace focus

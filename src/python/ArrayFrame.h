#pragma once

#include "focus/FocusImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pysparvel
{

// The pixel types an array may hold: what cameras and image files give.
enum class PixelType
{
    UInt8,
    UInt16,
    Int16,
    Int32,
    Float32,
    Float64,
};

// A strided array as numpy describes it: rows, columns and (for colour) channels, with the
// step in bytes along each, any sign. Nothing is owned; the caller keeps the memory alive.
struct ArrayView
{
    const unsigned char *data = nullptr;
    PixelType type = PixelType::UInt8;
    bool swapBytes = false; // stored in the other byte order than this machine's
    std::vector<std::int64_t> shape;
    std::vector<std::int64_t> strides;
};

struct ArrayFrame
{
    focus::FocusImage image;
    std::string error;     // empty when the image is read
    bool badShape = false; // the error is about the array's shape, not its pixels

    bool ok() const { return error.empty(); }
};

// Why an array of this shape cannot be a frame, before anything is allocated: grey is
// (height, width), colour (height, width, 3 or 4) with the channels last, and the size is
// checked as an image file's is.
std::string CheckArrayShape(const std::vector<std::int64_t> &shape);

// The frame an image file with these pixels would give: each value in its own scale, colour
// as its luminance (alpha left out), NaN and infinite pixels set aside, rows top-down (row 0
// of the array is the top of the picture).
ArrayFrame FrameFromArray(const ArrayView &array);

} // namespace pysparvel

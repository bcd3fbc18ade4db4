#pragma once

#include <cstdint>

namespace imagefiles
{

// Above the largest astronomy sensors in use (about 100 megapixels), and small enough that
// the floating-point frame stays under half a gigabyte. Sizes are checked against it before
// anything is allocated, so a hostile header cannot ask for more.
constexpr std::int64_t kMaxPixels = 120'000'000;

// Smaller frames cannot hold a star with spikes; a one-pixel "image" is a broken file.
constexpr std::int64_t kMinSide = 8;

// FITS files hold a handful of HDUs; a file with more is not a camera frame and scanning on
// would only cost time.
constexpr int kMaxHdus = 1000;

// Camera programs write a few hundred header cards at most; a header with more is not read
// past this many, so a hostile one costs neither time nor memory.
constexpr int kMaxHeaderKeywords = 4000;

} // namespace imagefiles

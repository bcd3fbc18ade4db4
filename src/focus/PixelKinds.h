#pragma once

#include "focus/FocusImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace focus
{

// Whether each pixel of a frame can be used at all (Usable) and whether it is hot (HotPixel),
// worked out on the first question and kept: every fit of every star and scale of a reading
// walks strips of the same frame again and again, and the hot test reads all eight neighbours.
class PixelKinds
{
  public:
    enum Kind : uint8_t
    {
        Unknown,
        Plain,
        Unusable,
        Hot
    };

    PixelKinds(const FocusImage &image, double pixelNoise);

    // `index` is y * width + x.
    Kind at(std::size_t index, int x, int y)
    {
        if (kinds_.empty())
            kinds_.assign(static_cast<std::size_t>(image_.width) * image_.height, Unknown);
        const Kind kind = Kind(kinds_[index]);
        return kind != Unknown ? kind : classify(index, x, y);
    }

  private:
    Kind classify(std::size_t index, int x, int y);

    const FocusImage &image_;
    double noise_;
    std::vector<uint8_t> kinds_; // per pixel, made on the first question
};

} // namespace focus

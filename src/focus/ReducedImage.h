#pragma once

#include "focus/FocusImage.h"

#include <cmath>
#include <vector>

namespace focus
{

// The frame shrunk by whole blocks for the coarse searches. Each block's brightest pixel is
// left out of its mean, so that a lone hot pixel cannot pose as a star or a spike, while a
// star or a spike, which lights many pixels of a block, keeps nearly all of its light.
class ReducedImage
{
  public:
    ReducedImage(const FocusImage &image, int factor);

    int factor() const { return factor_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // NaN where the block held fewer than two usable pixels.
    float at(int x, int y) const { return values_[static_cast<std::size_t>(y) * width_ + x]; }
    bool usable(int x, int y) const { return !std::isnan(at(x, y)); }
    // The full-resolution centre of a block.
    double fullX(int x) const { return (x + 0.5) * factor_; }
    double fullY(int y) const { return (y + 0.5) * factor_; }

  private:
    int factor_;
    int width_;
    int height_;
    std::vector<float> values_;
};

} // namespace focus

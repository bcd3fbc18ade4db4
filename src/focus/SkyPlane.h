#pragma once

#include "focus/ReducedImage.h"

namespace focus
{

// The sky under the pattern as a plane (a constant and a gradient), fitted to the reduced
// frame with the stars and spikes clipped away, and the spread of the reduced pixels about it.
class SkyPlane
{
  public:
    explicit SkyPlane(const ReducedImage &reduced);

    // The sky level at a full-resolution position.
    double at(double x, double y) const { return level_ + slopeX_ * x + slopeY_ * y; }
    double reducedNoise() const { return reducedNoise_; }

  private:
    double level_ = 0.0;
    double slopeX_ = 0.0;
    double slopeY_ = 0.0;
    double reducedNoise_ = 1.0;
};

} // namespace focus

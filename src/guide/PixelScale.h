#pragma once

#include "Raster.h"

namespace guide
{

// How logical pixels, the units the guide is drawn in, land on device pixels when the
// desktop scales windows by a factor. Logical coordinate v starts at device coordinate
// floor(v * factor), so logical pixel v covers the device pixels [ToDevice(v), ToDevice(v + 1)):
// one or more whole device pixels, never a share of one. Every device pixel therefore shows
// exactly one logical pixel's colour, and a window shape mapped the same way matches it exactly.
class PixelScale
{
  public:
    explicit PixelScale(double factor);

    double Factor() const { return m_factor; }
    bool IsIdentity() const { return m_factor == 1.0; }

    int ToDevice(int logical) const;
    // The logical pixel that device pixel d shows.
    int ToLogical(int device) const;
    PixelRect ToDevice(const PixelRect &logical) const;

  private:
    double m_factor;
};

} // namespace guide

#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <vector>

namespace field
{

// A compact peak over the sky that may be a star of the mask's pattern.
struct FieldStar
{
    focus::ImagePoint centre; // the core's centroid, full-resolution pixels
    double peak = 0.0;        // the brightest pixel over the local sky
    double sky = 0.0;
    bool blended = false;   // the core is two stars
    bool saturated = false; // the core is clipped flat
};

struct FieldStars
{
    std::vector<FieldStar> stars; // brightest first
    double pixelNoise = 0.0;      // the sky's noise in one pixel
    double saturationLevel = 0.0; // the frame's brightest value
};

// Finds the stars of a whole frame cheaply: a robust sky over tiles of a reduced image, its
// local maxima well above that sky, then each one's core at full resolution, kept when it is
// compact (a spike's ridge is as bright a few pixels along as at its top).
FieldStars FindFieldStars(const focus::FocusImage &image);

} // namespace field

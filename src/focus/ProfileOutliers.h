#pragma once

#include "focus/SymmetricProfileFit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace focus
{

// One piece of a spike's strip as the fit saw it: its centroid and light over the sky line
// c0 + c1 o, and its pixels (offset across the strip, value), in the window and in the bands.
struct PieceProfile
{
    double centroid = 0.0;
    double flux = 0.0;
    double c0 = 0.0, c1 = 0.0;
    const std::vector<CrossSample> *window = nullptr;
    const std::vector<CrossSample> *band = nullptr;
    // Where each window and band pixel lies along the strip, and the piece's stretch of it.
    const std::vector<float> *windowAlong = nullptr;
    const std::vector<float> *bandAlong = nullptr;
    double from = 0.0, length = 1.0;
};

// The pieces' pixels as the screen works with them. A fit screens its strips round after round:
// kept by it, the buffers are not given back to the system and taken again (as fresh pages) for
// each screen.
struct ProfileScreenBuffers
{
    struct Pixel
    {
        float over;  // the value over the piece's sky line
        float share; // the same as a share of the piece's light
        std::uint16_t bin;
        std::uint8_t stretch;
    };
    std::vector<Pixel> all;
    std::vector<std::size_t> start; // each piece's first pixel, and the end
};

// Which pieces do not follow the spike's profile: along a spike every piece shows the same
// cross-profile, scaled by its light and moved by its centroid, over a sky that is a straight
// line across the strip. Text, boxes, crosshairs and other stars' lines drawn over the view
// break that in the pieces they touch, whatever their colour: their pixels' residuals against the
// stacked profile stand far above the other pieces'. The spike's light may change along a piece
// (narrowband light breaks a spike into dots, and so do the few wavelengths of a simulation):
// the profile is scaled afresh over each short stretch of the piece, so only its shape across
// the strip is tested. The stacked profile is the median over the
// pieces, so the pieces it is to find do not shape it. True for a piece to set aside.
// `halfWidth` is the strip's, bands included; `buffers` are the caller's, kept between screens.
std::vector<bool> ProfileOutliers(const std::vector<PieceProfile> &pieces, double halfWidth,
                                  double pixelNoise, ProfileScreenBuffers &buffers);

} // namespace focus

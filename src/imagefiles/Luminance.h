#pragma once

#include <array>

namespace imagefiles
{

// Rec. 709 weights of red, green and blue. A star's spikes are white light spread by the
// grating, so any sensible weighting finds them; these match how the picture looks.
constexpr std::array<double, 3> kLuminanceWeights{0.2126, 0.7152, 0.0722};

// Grey stays exactly grey: the weights' sum is not exactly one in floating point.
inline double Luminance(double red, double green, double blue)
{
    if (red == green && green == blue)
        return red;
    return kLuminanceWeights[0] * red + kLuminanceWeights[1] * green + kLuminanceWeights[2] * blue;
}

} // namespace imagefiles

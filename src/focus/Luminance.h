#pragma once

namespace focus
{

// The Rec. 709 luminance of a colour pixel, in its channels' units. A star's spikes are white
// light spread by the grating, so any sensible weighting finds them; these weights match how
// the picture looks. A grey (all three channels equal) is exactly its level, which the
// weighted sum alone misses by a rounding at many levels: a grey view read off the screen
// then gives the very numbers its saved grey file gives. Every 8-, 16- and 32-bit channel
// value and every float is exact as a double, so one function serves all inputs. NaN in any
// channel gives NaN, so a blank pixel stays blank.
constexpr double Luminance(double red, double green, double blue)
{
    if (red == green && green == blue)
        return red;
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

} // namespace focus

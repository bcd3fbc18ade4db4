#pragma once

#include "focus/FocusImage.h"
#include "focus/SpikeSearch.h"
#include "focus/StarFinder.h"

#include <array>
#include <optional>

namespace focus
{

// The nine spikes of a mask with a small grating in each third of the aperture: three
// patterns around one star, their central spikes 60 degrees apart as lines (120 as the
// directions that turn with the mask), each with its two outer spikes theta either side.
struct NineSpikes
{
    enum class Found
    {
        Nothing,  // not three patterns: an ordinary frame
        TooFaint, // three patterns are there, too faint to read
        Yes,
    };
    Found found = Found::Nothing;
    Star star;
    double theta = 0.0;
    // In the order of their directions: the direction of each central spike in [0, 360), the
    // first in [0, 60); and its three lines, central then outer.
    std::array<double, 3> directions{};
    std::array<std::array<SpikeLine, 3>, 3> lines{};
    // Whether each pattern's lines were found: one of them may be covered or off the frame.
    std::array<bool, 3> present{};
};

// The coarse search for those nine lines: line integrals over every direction and offset in
// an annulus around the star on the reduced frame, as for one pattern, then the nine strongest
// directions that form three patterns with one grating angle.
NineSpikes FindNineSpikes(const FocusImage &image, const std::optional<ImagePoint> &starHint);

// Whether a frame read as an ordinary mask's shows light where the other two patterns of a
// three-sector mask would lie (60 and 120 degrees on from the reading's lines): the quick look,
// a few line sums at full resolution, that spares every ordinary reading the whole search.
bool OtherPatternsLit(const FocusImage &image, const FocusReading &one);

// The three directions 120 degrees apart that a central spike at `phi` (any value) belongs to,
// the first in [0, 60): the one convention every three-pattern reading uses.
std::array<double, 3> ThreePatternDirections(double phi);

} // namespace focus

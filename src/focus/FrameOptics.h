#pragma once

#include <optional>

namespace focus
{

// What a frame's header or its camera says of the optics, where it says it sensibly.
struct FrameOptics
{
    std::optional<double> pixelSizeMicrons;
    std::optional<double> focalLengthMillimetres;
    std::optional<double> apertureMillimetres;
};

} // namespace focus

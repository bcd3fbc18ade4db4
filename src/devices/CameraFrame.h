#pragma once

#include "focus/FocusImage.h"
#include "focus/FrameOptics.h"

#include <string>

namespace devices
{

// One frame from a camera, decoded, or why there is none. `Undecodable` is a frame that
// arrived but could not be read (the next one may be fine); `Failed` is a device or
// connection fault; `Stopped` a stop asked for while waiting.
struct CameraFrame
{
    enum class Outcome
    {
        Frame,
        Undecodable,
        Failed,
        Stopped,
    };
    Outcome outcome = Outcome::Failed;
    focus::FocusImage image;
    focus::FrameOptics optics;
    std::string message;
};

} // namespace devices

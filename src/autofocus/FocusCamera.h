#pragma once

#include "focus/FocusReading.h"
#include "focus/FrameOptics.h"

#include <string>

namespace autofocus
{

// One exposure taken and read. `Failed` is a device or connection fault (the loop stops at
// once); a frame that gives no reading is `Read` with a reading whose status says why.
struct Exposure
{
    enum class Outcome
    {
        Read,
        Failed,
        Stopped,
    };
    Outcome outcome = Outcome::Failed;
    focus::FocusReading reading;
    focus::FrameOptics optics;
    std::string message; // why it failed, naming the device or server that did not answer
};

// A camera that takes one exposure and reads it: INDI, Alpaca or a test's stand-in.
class FocusCamera
{
  public:
    virtual ~FocusCamera() = default;
    // Blocks until the frame is read, the wait times out (Failed) or a stop is asked for.
    virtual Exposure expose(double seconds) = 0;
};

} // namespace autofocus

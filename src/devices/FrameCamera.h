#pragma once

#include "autofocus/FocusCamera.h"
#include "devices/CameraFrame.h"

#include <chrono>

namespace devices
{

// A camera that hands over its frames: exposing them itself, or listening while another
// program exposes. Each backend (INDI, ASCOM Alpaca) implements the frame side; the
// reading of a frame is the same for all.
class FrameCamera : public autofocus::FocusCamera
{
  public:
    // Takes one exposure and waits for its frame.
    virtual CameraFrame takeFrame(double seconds) = 0;
    // Waits for the next frame the camera sends, whoever asked for it; nothing is exposed.
    // `Failed` with an empty message when nothing came within the wait (not a fault).
    virtual CameraFrame nextFrame(std::chrono::milliseconds wait) = 0;
    // Ends the wait for a frame at once, and every later one, as stopped. Any thread.
    virtual void stop() = 0;

    // Takes the frame and reads the mask's pattern in it. A frame that cannot be decoded is
    // read as a frame without a star, the message saying why.
    autofocus::Exposure expose(double seconds) override;
};

// The reading of a frame the camera handed over, in the loop's terms.
autofocus::Exposure ReadCameraFrame(const CameraFrame &frame);

} // namespace devices

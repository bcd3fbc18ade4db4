#pragma once

#include "devices/FrameCamera.h"

#include <optional>

namespace devices
{

// Frames from a camera one after another: each exposed on request, or, when listening,
// whatever the camera sends while another program (Ekos's framing, say) takes them.
class FrameStream
{
  public:
    // exposureSeconds empty: listen, expose nothing.
    FrameStream(FrameCamera &camera, std::optional<double> exposureSeconds);

    bool listening() const { return !exposureSeconds_; }

    // The next frame. Listening, silence is waited through: only a frame, a fault or a stop
    // (FrameCamera::stop) ends the wait.
    CameraFrame next();

  private:
    FrameCamera &camera_;
    std::optional<double> exposureSeconds_;
};

} // namespace devices

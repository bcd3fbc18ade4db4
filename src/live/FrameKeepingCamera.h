#pragma once

#include "devices/FrameCamera.h"
#include "reading/StarCrop.h"

#include <memory>

namespace live
{

// The loop's camera, keeping the part of each frame around the star for the window: the loop
// itself sees only readings.
class FrameKeepingCamera : public autofocus::FocusCamera
{
  public:
    explicit FrameKeepingCamera(devices::FrameCamera &camera) : m_camera(camera) {}

    autofocus::Exposure expose(double seconds) override;
    // The last frame's crop; null when it gave none (a failure, an undecodable frame).
    std::shared_ptr<const reading::StarCrop> LastCrop() const { return m_last; }

  private:
    devices::FrameCamera &m_camera;
    std::shared_ptr<const reading::StarCrop> m_last;
};

} // namespace live

#include "live/FrameKeepingCamera.h"

namespace reading
{

autofocus::Exposure FrameKeepingCamera::expose(double seconds)
{
    const devices::CameraFrame frame = m_camera.takeFrame(seconds);
    autofocus::Exposure exposure = devices::ReadCameraFrame(frame);
    m_last = frame.outcome == devices::CameraFrame::Outcome::Frame
                 ? CropAroundStar(frame.image, exposure.reading)
                 : nullptr;
    return exposure;
}

} // namespace reading

/*
 * Passes on the reading of each frame taken and keeps its star crop, dropping the previous crop
 * when no frame came.
 */
#include "live/FrameKeepingCamera.h"

namespace live
{

autofocus::Exposure FrameKeepingCamera::expose(double seconds)
{
    const devices::CameraFrame frame = m_camera.takeFrame(seconds);
    autofocus::Exposure exposure = devices::ReadCameraFrame(frame);
    m_last = frame.outcome == devices::CameraFrame::Outcome::Frame
                 ? reading::CropAroundStar(frame.image, exposure.reading)
                 : nullptr;
    return exposure;
}

} // namespace live

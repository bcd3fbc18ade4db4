#include "devices/FrameCamera.h"

#include "focus/FocusReader.h"

namespace devices
{

autofocus::Exposure ReadCameraFrame(const CameraFrame &frame)
{
    autofocus::Exposure exposure;
    exposure.message = frame.message;
    exposure.optics = frame.optics;
    switch (frame.outcome)
    {
    case CameraFrame::Outcome::Frame:
        exposure.outcome = autofocus::Exposure::Outcome::Read;
        exposure.reading = focus::ReadFocus(frame.image);
        exposure.message = exposure.reading.message;
        break;
    case CameraFrame::Outcome::Undecodable:
        exposure.outcome = autofocus::Exposure::Outcome::Read;
        exposure.reading.status = focus::ReadingStatus::NoStar;
        exposure.reading.message = "the frame could not be read: " + frame.message;
        exposure.message = exposure.reading.message;
        break;
    case CameraFrame::Outcome::Failed:
        exposure.outcome = autofocus::Exposure::Outcome::Failed;
        break;
    case CameraFrame::Outcome::Stopped:
        exposure.outcome = autofocus::Exposure::Outcome::Stopped;
        break;
    }
    return exposure;
}

autofocus::Exposure FrameCamera::expose(double seconds)
{
    return ReadCameraFrame(takeFrame(seconds));
}

} // namespace devices

#pragma once

#include "devices/FrameCamera.h"
#include "devices/IndiConnection.h"

#include <mutex>
#include <string>

namespace devices
{

// An INDI camera (INDI::CCD drivers): exposes through CCD_EXPOSURE and receives the frame as
// a FITS BLOB, read from memory. The optics come from the frame's header, else the pixel size
// from CCD_INFO.
class IndiCamera : public FrameCamera
{
  public:
    IndiCamera(IndiConnection &connection, std::string device);

    // Connects the camera if needed and asks for its frames; the reason when it cannot.
    DeviceStatus prepare();

    CameraFrame takeFrame(double seconds) override;
    CameraFrame nextFrame(std::chrono::milliseconds wait) override;
    void stop() override;

    // The last device or connection fault met (a Failed outcome), empty when none: tells
    // a loop that ended on a fault from one that ended on the readings.
    std::optional<DeviceError> fault() const;

  private:
    CameraFrame waitForFrame(std::chrono::milliseconds wait, bool silenceIsFailure);
    CameraFrame decode(const ReceivedBlob &blob) const;
    void fillMissingOptics(focus::FrameOptics &optics) const;

    IndiConnection &connection_;
    std::string device_;
    mutable std::mutex faultMutex_;
    std::optional<DeviceError> fault_;
    DeviceFault lastWaitFault_ = DeviceFault::NoAnswer; // what the last failed wait met
    void noteFault(const DeviceError &error);
};

} // namespace devices

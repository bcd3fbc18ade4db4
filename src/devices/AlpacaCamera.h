#pragma once

#include "devices/AlpacaClient.h"
#include "devices/AlpacaImage.h"
#include "devices/FrameCamera.h"

#include <mutex>
#include <string>

namespace devices
{

class AlpacaFocuser;

// An ASCOM camera through Alpaca: starts the exposure, waits for imageready and fetches the
// image as ImageBytes, or as the JSON image array from a server without them. Never exposes
// while the focuser it is told of is moving.
class AlpacaCamera : public FrameCamera
{
  public:
    AlpacaCamera(AlpacaClient &client, int number);

    // Connects the camera if needed and learns its sensor; the reason when it cannot.
    DeviceStatus prepare();
    // The focuser whose motion must end before each exposure; none by default.
    void waitForFocuser(AlpacaFocuser *focuser) { focuser_ = focuser; }

    CameraFrame takeFrame(double seconds) override;
    // Alpaca has no way to watch another program's exposures: always Failed.
    CameraFrame nextFrame(std::chrono::milliseconds wait) override;
    void stop() override;

    // The last device or connection fault met (a Failed outcome), empty when none.
    std::optional<DeviceError> fault() const;

  private:
    CameraFrame failure(const DeviceError &error);
    CameraFrame waitForImage(double seconds);
    CameraFrame fetchImage();

    AlpacaClient &client_;
    AlpacaDevice device_;
    AlpacaFocuser *focuser_ = nullptr;
    SensorSize sensor_;
    std::optional<double> pixelSizeMicrons_;
    mutable std::mutex faultMutex_;
    std::optional<DeviceError> fault_;
};

} // namespace devices

#pragma once

#include "devices/AlpacaCamera.h"
#include "devices/AlpacaClient.h"
#include "devices/AlpacaFocuser.h"
#include "devices/DeviceSession.h"

#include <memory>

namespace devices
{

// A camera and a focuser on an ASCOM Alpaca server, by their device numbers. The camera never
// exposes while the focuser moves.
class AlpacaSession : public DeviceSession
{
  public:
    AlpacaSession(ServerAddress address, DeviceTimeouts timeouts);

    const ServerAddress &address() const override { return client_.server(); }
    // HTTP keeps no connection open: the first request tells whether the server is there.
    DeviceStatus open() override { return {}; }
    bool stillOpen() const override { return true; }
    DeviceResult<DeviceList> offered() override;
    DeviceStatus prepare(const std::string &camera, const std::string &focuser) override;
    FrameCamera *camera() override { return camera_.get(); }
    autofocus::Focuser *focuser() override { return focuser_.get(); }
    std::optional<DeviceError> fault() const override;
    void stop() override;
    void resume() override;

  private:
    AlpacaClient client_;
    std::unique_ptr<AlpacaCamera> camera_;
    std::unique_ptr<AlpacaFocuser> focuser_;
};

// The device number in `text`, or why it is not one.
DeviceResult<int> AlpacaDeviceNumber(const std::string &text, const std::string &type);

} // namespace devices

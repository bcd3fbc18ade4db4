#pragma once

#include "devices/DeviceSession.h"
#include "devices/IndiCamera.h"
#include "devices/IndiConnection.h"
#include "devices/IndiFocuser.h"

#include <memory>

namespace devices
{

// A camera and a focuser on an INDI server, through one connection.
class IndiSession : public DeviceSession
{
  public:
    IndiSession(ServerAddress address, DeviceTimeouts timeouts);

    const ServerAddress &address() const override { return connection_.address(); }
    DeviceStatus open() override;
    bool stillOpen() const override;
    DeviceResult<DeviceList> offered() override;
    DeviceStatus prepare(const std::string &camera, const std::string &focuser) override;
    FrameCamera *camera() override { return camera_.get(); }
    autofocus::Focuser *focuser() override { return focuser_.get(); }
    std::optional<DeviceError> fault() const override;
    void stop() override;
    void resume() override;

  private:
    IndiConnection connection_;
    std::unique_ptr<IndiCamera> camera_;
    std::unique_ptr<IndiFocuser> focuser_;
};

} // namespace devices

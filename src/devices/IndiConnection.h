#pragma once

#include "devices/DeviceError.h"
#include "devices/DeviceTimeouts.h"
#include "devices/IndiClient.h"
#include "devices/ServerAddress.h"

#include <string>
#include <vector>

namespace devices
{

// One connection to an INDI server, shared by the devices used through it. Devices are
// connected when they are not yet, and left connected afterwards: another program (Ekos,
// say) may be using them. Thread-safe: a worker thread may use the devices while another
// thread calls stop().
class IndiConnection
{
  public:
    explicit IndiConnection(ServerAddress address, DeviceTimeouts timeouts = {});
    ~IndiConnection();
    IndiConnection(const IndiConnection &) = delete;
    IndiConnection &operator=(const IndiConnection &) = delete;

    // Connects to the server; the reason when it cannot.
    DeviceStatus open();

    // Waits for the server to offer the device, connects it if needed, and waits for the
    // properties named. The reason, naming the device, when any of that fails.
    DeviceStatus useDevice(const std::string &device, const std::vector<std::string> &properties);

    // Waits for the server to offer the device at all (any property of it, connected or
    // not): the reason, naming what the server offers instead, when it does not.
    DeviceStatus waitForOffer(const std::string &device);

    // The devices whose driver says it is of this kind (DRIVER_INFO's interface bits, known
    // before the device is connected), as far as the server has listed them: for pickers.
    enum class Kind
    {
        Camera,
        Focuser,
    };
    std::vector<std::string> devicesOfKind(Kind kind) const;

    // Every wait, now and until resume(), ends at once as stopped. Any thread.
    void stop();
    void resume();

    // The error for a wait that did not end with its answer; `what` names what was asked.
    DeviceError explain(IndiClient::WaitEnd end, const std::string &device,
                        const std::string &what) const;

    IndiClient &client() { return client_; }
    const IndiClient &client() const { return client_; }
    const DeviceTimeouts &timeouts() const { return timeouts_; }
    const ServerAddress &address() const { return address_; }

  private:
    DeviceStatus waitForDevice(const std::string &device);
    DeviceStatus connectDevice(const std::string &device);
    void waitForDefinitionsToSettle(const std::string &device);
    std::string offeredDevices() const;
    DeviceError noSuchDevice(const std::string &device) const;

    ServerAddress address_;
    DeviceTimeouts timeouts_;
    IndiClient client_;
};

// Whether the device's CONNECTION switch says it is connected.
bool DeviceConnected(const ClientState &state, const std::string &device);

} // namespace devices

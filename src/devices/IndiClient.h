#pragma once

#include "devices/ClientState.h"
#include "devices/ServerAddress.h"

#include <baseclient.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace devices
{

// libindi's client, made safe to use from any thread: its callbacks, which run on libindi's
// socket thread, only copy what arrived into a ClientState under a mutex and wake the
// waiters; everything else reads those copies. Every wait has a deadline and ends early when
// the server goes away, a device it depends on leaves, or a stop is asked for.
class IndiClient : public INDI::BaseClient
{
  public:
    enum class WaitEnd
    {
        Done,
        TimedOut,
        ServerLost,
        DeviceLeft,
        Stopped,
    };

    IndiClient() = default;
    ~IndiClient() override;
    IndiClient(const IndiClient &) = delete;
    IndiClient &operator=(const IndiClient &) = delete;

    // Connects to the server; the reason when it cannot.
    std::string open(const ServerAddress &address, std::chrono::milliseconds timeout);
    void close();

    // Waits until `done` holds for the state, or the wait ends otherwise. `device`, when
    // given, is one the wait depends on: its leaving ends the wait.
    WaitEnd waitFor(const std::function<bool(const ClientState &)> &done,
                    std::chrono::milliseconds timeout, const std::string &device = {});

    // Whether `test` holds for the state now.
    bool holds(const std::function<bool(const ClientState &)> &test) const;

    // A copy of the property as last seen.
    std::optional<PropertySnapshot> property(const std::string &device,
                                             const std::string &name) const;
    std::set<std::string> deviceNames() const;
    std::uint64_t updatesOf(const std::string &device, const std::string &name) const;

    // Asks for the device's BLOBs beside everything else, now and every time the device
    // (re)connects; frames then queue up to be taken.
    void receiveBlobsFrom(const std::string &device);
    std::optional<ReceivedBlob> takeBlob(const std::string &device);
    void dropBlobs(const std::string &device);

    // Ends every wait, now and later, with Stopped until clearStop(). Any thread.
    void requestStop();
    void clearStop();
    bool stopRequested() const;

    // Sends to the server; safe from any thread.
    void sendNumberValue(const std::string &device, const std::string &property,
                         const std::string &element, double value);
    void sendSwitchOn(const std::string &device, const std::string &property,
                      const std::string &element);
    void sendConnect(const std::string &device);

  protected:
    void newDevice(INDI::BaseDevice device) override;
    void removeDevice(INDI::BaseDevice device) override;
    void newProperty(INDI::Property property) override;
    void updateProperty(INDI::Property property) override;
    void removeProperty(INDI::Property property) override;
    void serverDisconnected(int exitCode) override;

  private:
    void copyProperty(const INDI::Property &property);
    void queueBlobs(const INDI::Property &property);
    void reenableBlobsOnConnect(const INDI::Property &property);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    ClientState state_;
    std::set<std::string> blobDevices_;
    bool stop_ = false;
    bool closing_ = false;
    std::mutex sendMutex_; // libindi's senders are not meant to run on two threads at once
};

} // namespace devices

#pragma once

#include "autofocus/Focuser.h"
#include "devices/DeviceError.h"
#include "devices/DeviceTimeouts.h"
#include "devices/FrameCamera.h"
#include "devices/ServerAddress.h"

#include <memory>
#include <string>
#include <vector>

namespace devices
{

enum class DeviceBackend
{
    Indi,   // devices named on an INDI server
    Alpaca, // devices numbered on an ASCOM Alpaca server
};

// The port a server of the kind listens on unless it is told otherwise.
int DefaultPort(DeviceBackend backend);
// "INDI", "Alpaca": as messages name the kind of server.
std::string BackendName(DeviceBackend backend);
// Whether this build can reach servers of the kind.
bool BackendBuilt(DeviceBackend backend);

// A device a user may pick: `id` is what prepare() is given (an INDI device's name, an Alpaca
// device's number), `label` what a list shows.
struct OfferedDevice
{
    std::string id;
    std::string label;
};

struct DeviceList
{
    std::vector<OfferedDevice> cameras;
    std::vector<OfferedDevice> focusers;
};

// One device server with the camera and the focuser used through it, whatever the kind: the
// command line and the reading window open, prepare and read through this alike, so that a
// failure ends the same way in both. Calls come from one thread, but for stop().
class DeviceSession
{
  public:
    virtual ~DeviceSession() = default;

    virtual const ServerAddress &address() const = 0;
    // Reaches the server.
    virtual DeviceStatus open() = 0;
    // Whether the server opened is still there, for a caller that keeps the session.
    virtual bool stillOpen() const = 0;
    // The cameras and focusers the server offers, for pickers.
    virtual DeviceResult<DeviceList> offered() = 0;
    // Connects the focuser (unless `focuser` is empty) and the camera, and checks both can be
    // used; the first failure ends it. A focuser asked for that cannot be used is an error,
    // never a camera read without it. Replaces the devices prepared before.
    virtual DeviceStatus prepare(const std::string &camera, const std::string &focuser) = 0;
    // The devices prepared; null before, and the focuser when none was asked for.
    virtual FrameCamera *camera() = 0;
    virtual autofocus::Focuser *focuser() = 0;
    // The last device or connection fault met by the focuser, else by the camera.
    virtual std::optional<DeviceError> fault() const = 0;

    // Every wait, now and until resume(), ends at once as stopped; an exposure is aborted.
    // The focuser is not told anything: its own abort() halts it. Any thread.
    virtual void stop() = 0;
    virtual void resume() = 0;
};

// A session with a server of the kind; null when this build cannot reach it.
std::unique_ptr<DeviceSession> MakeDeviceSession(DeviceBackend backend, ServerAddress address,
                                                 DeviceTimeouts timeouts = {});

} // namespace devices

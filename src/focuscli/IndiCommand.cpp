#include "focuscli/IndiCommand.h"

#include "devices/IndiCamera.h"
#include "devices/IndiConnection.h"
#include "devices/IndiFocuser.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/FrameRun.h"

#include <memory>
#include <optional>
#include <utility>

namespace focuscli
{

namespace
{

constexpr int kIndiPort = 7624;

} // namespace

IndiCommand::IndiCommand(std::ostream &out, std::ostream &err, ReadingSink readings)
    : out_(out), err_(err), readings_(std::move(readings))
{
}

int IndiCommand::problem(const std::string &message)
{
    err_ << "sparvel-focus: " << message << "\n";
    return kUnreadableOrBadUsage;
}

int IndiCommand::run(const DeviceOptions &options)
{
    const std::optional<devices::ServerAddress> address =
        devices::ParseServerAddress(options.server, kIndiPort);
    if (!address)
        return problem("--indi wants HOST or HOST:PORT, such as localhost:7624; got '" +
                       options.server + "'");
    devices::IndiConnection connection(*address);
    if (std::string failure = connection.open(); !failure.empty())
        return problem(failure);
    devices::IndiCamera camera(connection, options.camera);
    std::unique_ptr<devices::IndiFocuser> focuser;
    if (!options.focuser.empty())
    {
        focuser = std::make_unique<devices::IndiFocuser>(connection, options.focuser);
        if (std::string failure = focuser->prepare(); !failure.empty())
            return problem(failure);
    }
    if (std::string failure = camera.prepare(); !failure.empty())
        return problem(failure);

    return RunCameraMode(
        camera, focuser.get(),
        [&] { return focuser && !focuser->fault().empty() ? focuser->fault() : camera.fault(); },
        options, out_, err_, readings_);
}

} // namespace focuscli

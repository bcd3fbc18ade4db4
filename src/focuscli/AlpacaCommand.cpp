#include "focuscli/AlpacaCommand.h"

#include "devices/AlpacaCamera.h"
#include "devices/AlpacaClient.h"
#include "devices/AlpacaFocuser.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/FrameRun.h"

#include <memory>
#include <optional>
#include <utility>

namespace focuscli
{

namespace
{

// The port ASCOM Remote and most Alpaca devices use unless set otherwise.
constexpr int kAlpacaPort = 11111;

} // namespace

AlpacaCommand::AlpacaCommand(std::ostream &out, std::ostream &err, ReadingSink readings)
    : out_(out), err_(err), readings_(std::move(readings))
{
}

int AlpacaCommand::problem(const std::string &message)
{
    err_ << "sparvel-focus: " << message << "\n";
    return kUnreadableOrBadUsage;
}

int AlpacaCommand::run(const DeviceOptions &options)
{
    const std::optional<devices::ServerAddress> address =
        devices::ParseServerAddress(options.server, kAlpacaPort);
    if (!address)
        return problem("--alpaca wants HOST:PORT, such as 192.168.1.20:11111; got '" +
                       options.server + "'");
    devices::AlpacaClient client(*address);
    devices::AlpacaCamera camera(client, std::stoi(options.camera));
    std::unique_ptr<devices::AlpacaFocuser> focuser;
    if (!options.focuser.empty())
    {
        focuser = std::make_unique<devices::AlpacaFocuser>(client, std::stoi(options.focuser));
        if (std::string failure = focuser->prepare(); !failure.empty())
            return problem(failure);
        camera.waitForFocuser(focuser.get());
    }
    if (std::string failure = camera.prepare(); !failure.empty())
        return problem(failure);

    return RunCameraMode(
        camera, focuser.get(),
        [&] { return focuser && !focuser->fault().empty() ? focuser->fault() : camera.fault(); },
        options, out_, err_, readings_);
}

} // namespace focuscli

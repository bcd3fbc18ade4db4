#include "focuscli/DeviceCommand.h"

#include "devices/DeviceSession.h"
#include "focuscli/FieldFrameRun.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/FrameRun.h"

#include <memory>
#include <optional>
#include <utility>

namespace focuscli
{

namespace
{

devices::DeviceBackend BackendOf(const DeviceOptions &options)
{
    return options.backend == DeviceOptions::Backend::Alpaca ? devices::DeviceBackend::Alpaca
                                                             : devices::DeviceBackend::Indi;
}

std::string AddressWanted(devices::DeviceBackend backend)
{
    const std::string port = std::to_string(devices::DefaultPort(backend));
    return backend == devices::DeviceBackend::Indi
               ? "--indi wants HOST or HOST:PORT, such as localhost:" + port
               : "--alpaca wants HOST:PORT, such as 192.168.1.20:" + port;
}

} // namespace

DeviceCommand::DeviceCommand(std::ostream &out, std::ostream &err, ReadingSink readings, Notice say)
    : out_(out), err_(err), readings_(std::move(readings)), say_(std::move(say))
{
}

void DeviceCommand::readFields(const FieldSettings &settings, FieldSink fields)
{
    field_ = settings;
    fields_ = std::move(fields);
}

void DeviceCommand::notice(const std::string &line)
{
    if (say_)
        say_(line);
    else
        err_ << line << "\n" << std::flush;
}

int DeviceCommand::problem(const std::string &message)
{
    err_ << "sparvel-focus: " << message << "\n";
    return kUnreadableOrBadUsage;
}

int DeviceCommand::run(const DeviceOptions &options)
{
    const devices::DeviceBackend backend = BackendOf(options);
    const std::optional<devices::ServerAddress> address =
        devices::ParseServerAddress(options.server, devices::DefaultPort(backend));
    if (!address)
        return problem(AddressWanted(backend) + "; got '" + options.server + "'");
    const std::unique_ptr<devices::DeviceSession> session =
        devices::MakeDeviceSession(backend, *address);
    if (!session)
        return problem("this build of sparvel-focus cannot reach " + devices::BackendName(backend) +
                       " devices");
    if (devices::DeviceStatus failure = session->open())
        return problem(failure->message);
    if (devices::DeviceStatus failure = session->prepare(options.camera, options.focuser))
        return problem(failure->message);
    // The camera sends this client its frames from here on: an exposure started after this
    // line is read, which whoever starts them may want to know.
    if (options.mode == DeviceOptions::Mode::Listen)
        notice("sparvel-focus: listening to '" + options.camera +
               "': each frame it sends is read (Ctrl-C ends)");

    if (field_)
        return RunFieldFrames(*session->camera(), session->focuser(), options, *field_, out_, err_,
                              fields_);
    return RunCameraMode(*session, options, out_, err_, readings_);
}

} // namespace focuscli

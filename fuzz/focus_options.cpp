// sparvel-focus's command line, the arguments split from the input at NUL bytes: every
// option, the device options' values, the --star point and the --serve address, read and
// checked as the command does before it opens, reaches or serves anything.

#include "FuzzInput.h"
#include "focuscli/FocusArguments.h"
#include "serve/ServeAddress.h"

#include <cmath>

namespace
{

void CheckDevices(const focuscli::DeviceOptions &devices)
{
    fuzzinput::Require(devices.frames >= 1, "at least one frame");
    fuzzinput::Require(std::isfinite(devices.exposureSeconds) && devices.exposureSeconds >= 0,
                       "an exposure is a finite time");
    fuzzinput::Require(std::isfinite(devices.tolerancePx) && devices.tolerancePx > 0,
                       "a tolerance is positive");
    fuzzinput::Require(devices.rangeSteps > 0, "a range is positive");
    fuzzinput::Require(!devices.backlashSteps || *devices.backlashSteps >= 0,
                       "backlash is not negative");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using focuscli::FocusArguments;
    const FocusArguments parsed =
        focuscli::ParseFocusArguments(fuzzinput::Arguments("sparvel-focus", data, size));
    switch (parsed.action)
    {
    case FocusArguments::Action::UsageError:
        fuzzinput::Require(!parsed.problem.isEmpty(), "a usage error says what is wrong");
        break;
    case FocusArguments::Action::Devices:
        CheckDevices(parsed.devices);
        if (!parsed.serveAt.isEmpty())
        {
            std::string problem;
            const std::optional<serve::ServeAddress> address =
                serve::ParseServeAddress(parsed.serveAt.toStdString(), problem);
            fuzzinput::Require(address.has_value() != !problem.empty(),
                               "an address, or the reason there is none");
            if (address)
                fuzzinput::Require(address->port > 0 && address->port <= 65535 &&
                                       !address->hosts.empty(),
                                   "an address has a port and a host");
        }
        break;
    case FocusArguments::Action::Files:
        fuzzinput::Require(!parsed.positional.isEmpty(), "files are named");
        if (parsed.readOptions.starHint)
            fuzzinput::Require(std::isfinite(parsed.readOptions.starHint->x) &&
                                   std::isfinite(parsed.readOptions.starHint->y),
                               "a star hint is finite");
        break;
    default:
        break;
    }
    return 0;
}

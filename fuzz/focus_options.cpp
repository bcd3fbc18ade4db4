// sparvel-focus's command line, the arguments split from the input at NUL bytes: every
// option, the device options' values, the --star point, the judging numbers, --watch,
// --explain and the --serve address, read and checked as the command does before it opens,
// reaches or serves anything.

#include "FuzzInput.h"
#include "focuscli/FocusArguments.h"
#ifdef SPARVEL_FUZZ_SERVE
#include "serve/ServeAddress.h"
#endif

#include <cmath>
#include <optional>

namespace
{

using fuzzinput::Require;

bool PositiveOrAbsent(const std::optional<double> &value)
{
    return !value || (std::isfinite(*value) && *value > 0);
}

void CheckJudging(const focuscli::JudgingOptions &judging)
{
    Require(PositiveOrAbsent(judging.tolerancePx), "a tolerance is positive");
    Require(PositiveOrAbsent(judging.pixelSizeMicrons), "a pixel size is positive");
    Require(PositiveOrAbsent(judging.focalRatio), "a focal ratio is positive");
}

void CheckDevices(const focuscli::DeviceOptions &devices)
{
    Require(devices.frames >= 1, "at least one frame");
    Require(std::isfinite(devices.exposureSeconds) && devices.exposureSeconds >= 0,
            "an exposure is a finite time");
    Require(std::isfinite(devices.tolerancePx) && devices.tolerancePx > 0,
            "a tolerance is positive");
    Require(devices.rangeSteps > 0, "a range is positive");
    Require(!devices.backlashSteps || *devices.backlashSteps >= 0, "backlash is not negative");
    Require(!devices.camera.empty(), "a camera is named");
    using Mode = focuscli::DeviceOptions::Mode;
    if (devices.mode == Mode::Autofocus || devices.mode == Mode::MeasureBacklash)
        Require(!devices.focuser.empty(), "a focuser to drive is named");
    CheckJudging(devices.judging());
}

// What the server will be given to listen on: an address, or the reason there is none.
void CheckServeAddress(const QString &serveAt)
{
    if (serveAt.isEmpty())
        return;
    Require(!serveAt.trimmed().isEmpty(), "--serve has a value");
#ifdef SPARVEL_FUZZ_SERVE
    const auto address = serve::ParseServeAddress(serveAt.toStdString());
    Require(address.ok() || !address.error().message.empty(),
            "an address, or the reason there is none");
    if (address)
        Require(address->port > 0 && address->port <= 65535 && !address->hosts.empty(),
                "an address has a port and a host");
#endif
}

void CheckFiles(const focuscli::FocusArguments &parsed)
{
    Require(!parsed.positional.isEmpty(), "files are named");
    Require(parsed.explainTo.isEmpty() || parsed.positional.size() == 1,
            "--explain draws one file");
    Require(parsed.serveAt.isEmpty(), "files alone are not served");
    if (parsed.readOptions.starHint)
        Require(std::isfinite(parsed.readOptions.starHint->x) &&
                    std::isfinite(parsed.readOptions.starHint->y),
                "a star hint is finite");
    CheckJudging(parsed.judging);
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
        Require(!parsed.problem.isEmpty(), "a usage error says what is wrong");
        break;
    case FocusArguments::Action::Help:
        Require(!parsed.text.empty(), "help has a text");
        break;
    case FocusArguments::Action::Devices:
        CheckDevices(parsed.devices);
        CheckServeAddress(parsed.serveAt);
        break;
    case FocusArguments::Action::Watch:
        Require(!parsed.watchFolder.isEmpty() && parsed.positional.isEmpty(),
                "a folder, and no files beside it");
        CheckJudging(parsed.judging);
        CheckServeAddress(parsed.serveAt);
        break;
    case FocusArguments::Action::Files:
        CheckFiles(parsed);
        break;
    case FocusArguments::Action::FieldDevices:
        CheckDevices(parsed.devices);
        CheckServeAddress(parsed.serveAt);
        Require(!parsed.field.moveSteps ||
                    (*parsed.field.moveSteps != 0 && !parsed.devices.focuser.empty()),
                "a focuser move has steps and a focuser");
        break;
    default:
        break;
    }
    return 0;
}

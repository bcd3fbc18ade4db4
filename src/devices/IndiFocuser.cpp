#include "devices/IndiFocuser.h"

#include <cmath>
#include <utility>

namespace devices
{

namespace
{

const char *const kPosition = "ABS_FOCUS_POSITION";
const char *const kPositionValue = "FOCUS_ABSOLUTE_POSITION";

std::optional<NumberElement> Element(const std::optional<PropertySnapshot> &property,
                                     const char *element)
{
    if (!property)
        return std::nullopt;
    const auto it = property->numbers.find(element);
    if (it == property->numbers.end())
        return std::nullopt;
    return it->second;
}

std::optional<int> Steps(double value)
{
    if (!std::isfinite(value) || std::abs(value) > 2e9)
        return std::nullopt;
    return static_cast<int>(std::lround(value));
}

} // namespace

IndiFocuser::IndiFocuser(IndiConnection &connection, std::string device)
    : connection_(connection), device_(std::move(device))
{
}

DeviceStatus IndiFocuser::prepare()
{
    if (DeviceStatus problem = connection_.useDevice(device_, {kPosition}))
        return problem;
    if (!position())
        return DeviceError{DeviceFault::Unsuitable,
                           "'" + device_ + "' does not report an absolute position"};
    return {};
}

std::optional<int> IndiFocuser::position()
{
    const auto value = Element(connection_.client().property(device_, kPosition), kPositionValue);
    return value ? Steps(value->value) : std::nullopt;
}

std::optional<autofocus::FocuserTravel> IndiFocuser::travel()
{
    IndiClient &client = connection_.client();
    const auto absolute = Element(client.property(device_, kPosition), kPositionValue);
    if (!absolute)
        return std::nullopt;
    const auto minimum = Steps(std::ceil(absolute->minimum));
    auto maximum = Steps(std::floor(absolute->maximum));
    // FOCUS_MAX is the limit the user set for this focuser; it can be tighter than the
    // property's own range.
    if (const auto limit = Element(client.property(device_, "FOCUS_MAX"), "FOCUS_MAX_VALUE"))
        if (const auto steps = Steps(std::floor(limit->value)); steps && maximum && *steps > 0)
            maximum = std::min(*maximum, *steps);
    if (!minimum || !maximum || *maximum <= *minimum)
        return std::nullopt;
    return autofocus::FocuserTravel{*minimum, *maximum};
}

std::optional<int> IndiFocuser::backlashSteps()
{
    const auto value = Element(connection_.client().property(device_, "FOCUS_BACKLASH_STEPS"),
                               "FOCUS_BACKLASH_VALUE");
    if (!value)
        return std::nullopt;
    const auto steps = Steps(value->value);
    return steps && *steps >= 0 ? steps : std::nullopt;
}

autofocus::MoveResult IndiFocuser::failure(const DeviceError &error)
{
    if (error.stopped())
        return stopMotion(error.message);
    autofocus::MoveResult result;
    result.outcome = autofocus::MoveResult::Outcome::Failed;
    result.position = position().value_or(0);
    result.message = error.message;
    noteFault(error);
    return result;
}

autofocus::MoveResult IndiFocuser::moveTo(int target)
{
    const auto limits = travel();
    if (!limits)
        return failure({DeviceFault::Unsuitable, "'" + device_ + "' does not report its travel"});
    if (target < limits->minimum || target > limits->maximum)
        return failure({DeviceFault::Unsuitable,
                        "position " + std::to_string(target) + " is outside the travel of '" +
                            device_ + "' (" + std::to_string(limits->minimum) + " to " +
                            std::to_string(limits->maximum) + ")"});
    if (connection_.client().stopRequested())
        return stopMotion("stopped");
    connection_.client().sendNumberValue(device_, kPosition, kPositionValue, target);
    return waitForArrival(target);
}

// Arrived is the property back to Ok at the target; a driver that answers Busy first and Ok
// later, or Ok at once for a short move, both end here.
autofocus::MoveResult IndiFocuser::waitForArrival(int target)
{
    IndiClient &client = connection_.client();
    const auto end = client.waitFor(
        [&](const ClientState &state)
        {
            const PropertySnapshot *property = state.find(device_, kPosition);
            if (!property)
                return false;
            if (property->state == IPS_ALERT)
                return true;
            const auto value = property->numbers.find(kPositionValue);
            return property->state == IPS_OK && value != property->numbers.end() &&
                   std::abs(value->second.value - target) < 0.5;
        },
        connection_.timeouts().move, device_);
    if (end == IndiClient::WaitEnd::Stopped)
        return stopMotion("stopped");
    if (end == IndiClient::WaitEnd::TimedOut)
    {
        client.sendSwitchOn(device_, "FOCUS_ABORT_MOTION", "ABORT");
        return failure({DeviceFault::NoAnswer, "'" + device_ + "' did not reach position " +
                                                   std::to_string(target) +
                                                   " in time; its motion was aborted"});
    }
    if (end != IndiClient::WaitEnd::Done)
        return failure(connection_.explain(end, device_, "'" + device_ + "' to move"));
    const auto snapshot = client.property(device_, kPosition);
    if (snapshot && snapshot->state == IPS_ALERT)
        return failure({DeviceFault::DeviceReported,
                        "'" + device_ + "' reported a fault moving to " + std::to_string(target)});
    autofocus::MoveResult result;
    result.outcome = autofocus::MoveResult::Outcome::Arrived;
    result.position = position().value_or(target);
    return result;
}

// The abort has been sent already: abort() sends it before it ends the waits.
autofocus::MoveResult IndiFocuser::stopMotion(const std::string &message)
{
    autofocus::MoveResult result;
    result.outcome = autofocus::MoveResult::Outcome::Stopped;
    result.message = message;
    result.position = position().value_or(0);
    return result;
}

void IndiFocuser::abort()
{
    connection_.stop();
    connection_.client().sendSwitchOn(device_, "FOCUS_ABORT_MOTION", "ABORT");
}

std::optional<DeviceError> IndiFocuser::fault() const
{
    std::lock_guard lock(faultMutex_);
    return fault_;
}

void IndiFocuser::noteFault(const DeviceError &error)
{
    std::lock_guard lock(faultMutex_);
    fault_ = error;
}

} // namespace devices

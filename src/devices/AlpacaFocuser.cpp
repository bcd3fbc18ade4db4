#include "devices/AlpacaFocuser.h"

#include "devices/ProtocolDetail.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cmath>

namespace devices
{

namespace
{

constexpr auto kMotionPoll = std::chrono::milliseconds(50);

} // namespace

AlpacaFocuser::AlpacaFocuser(AlpacaClient &client, int number)
    : client_(client), device_{"focuser", number}
{
}

std::optional<int> AlpacaFocuser::readWhole(const QString &method, DeviceStatus &problem)
{
    const AlpacaReply reply = client_.get(device_, method);
    if (!reply.ok())
    {
        problem = reply.error();
        return std::nullopt;
    }
    const double value = reply.value.toDouble(std::nan(""));
    if (!reply.value.isDouble() || !std::isfinite(value) || std::abs(value) > 2e9)
    {
        problem = DeviceError{DeviceFault::BadReply, client_.name(device_) +
                                                         " answered with something not a number" +
                                                         WithDetail("GET " + method.toStdString())};
        return std::nullopt;
    }
    return int(std::lround(value));
}

DeviceStatus AlpacaFocuser::prepare()
{
    if (DeviceStatus problem = client_.connect(device_))
        return problem;
    const AlpacaReply absolute = client_.get(device_, "absolute");
    if (!absolute.ok())
        return absolute.error();
    if (!absolute.value.toBool())
        return DeviceError{DeviceFault::Unsuitable,
                           client_.name(device_) + " is a relative focuser; only focusers that "
                                                   "report an absolute position can be driven"};
    DeviceStatus problem;
    const auto maxStep = readWhole("maxstep", problem);
    const auto maxIncrement = maxStep ? readWhole("maxincrement", problem) : std::nullopt;
    if (!maxStep || !maxIncrement)
        return problem;
    if (*maxStep <= 0 || *maxIncrement <= 0)
        return DeviceError{DeviceFault::Unsuitable,
                           client_.name(device_) + " reports a travel of " +
                               std::to_string(*maxStep) + " steps and moves of at most " +
                               std::to_string(*maxIncrement)};
    maxStep_ = *maxStep;
    maxIncrement_ = *maxIncrement;
    if (!readWhole("position", problem))
        return problem;
    return {};
}

std::optional<int> AlpacaFocuser::position()
{
    DeviceStatus problem;
    return readWhole("position", problem);
}

std::optional<autofocus::FocuserTravel> AlpacaFocuser::travel()
{
    if (maxStep_ <= 0)
        return std::nullopt;
    return autofocus::FocuserTravel{0, maxStep_};
}

autofocus::MoveResult AlpacaFocuser::failure(const DeviceError &error)
{
    if (error.stopped())
        return stopped();
    autofocus::MoveResult result;
    result.outcome = autofocus::MoveResult::Outcome::Failed;
    result.message = error.message;
    {
        std::lock_guard lock(faultMutex_);
        fault_ = error;
    }
    result.position = position().value_or(0);
    return result;
}

autofocus::MoveResult AlpacaFocuser::stopped()
{
    autofocus::MoveResult result;
    result.outcome = autofocus::MoveResult::Outcome::Stopped;
    result.message = "stopped";
    result.position = position().value_or(0);
    return result;
}

DeviceStatus AlpacaFocuser::waitUntilStill()
{
    const QDeadlineTimer end(client_.timeouts().move.count());
    for (;;)
    {
        const AlpacaReply moving = client_.get(device_, "ismoving");
        if (!moving.ok())
            return moving.error();
        if (!moving.value.toBool())
            return {};
        if (end.hasExpired())
        {
            client_.put(device_, "halt", {});
            return DeviceError{DeviceFault::NoAnswer,
                               client_.name(device_) + " was still moving after " +
                                   std::to_string(client_.timeouts().move.count() / 1000) +
                                   " s; its motion was halted"};
        }
        if (!client_.pause(kMotionPoll))
            return Stopped();
    }
}

autofocus::MoveResult AlpacaFocuser::moveTo(int target)
{
    if (maxStep_ <= 0)
        return failure(
            {DeviceFault::Unsuitable, client_.name(device_) + " does not report its travel"});
    if (target < 0 || target > maxStep_)
        return failure({DeviceFault::Unsuitable,
                        "position " + std::to_string(target) + " is outside the travel of " +
                            client_.name(device_) + " (0 to " + std::to_string(maxStep_) + ")"});
    if (client_.stopRequested())
        return stopped();
    if (DeviceStatus problem = waitUntilStill())
        return failure(*problem);
    DeviceStatus problem;
    auto now = readWhole("position", problem);
    // Each move at most maxincrement; a focuser that makes no progress ends the moves.
    for (int moves = 0; now && *now != target; ++moves)
    {
        if (moves > (maxStep_ / maxIncrement_) + 2)
            return failure(
                {DeviceFault::DeviceReported, client_.name(device_) + " did not reach position " +
                                                  std::to_string(target) + "; it stopped at " +
                                                  std::to_string(*now)});
        const autofocus::MoveResult result = step(*now, target);
        if (result.outcome != autofocus::MoveResult::Outcome::Arrived)
            return result;
        now = readWhole("position", problem);
    }
    if (!now)
        return failure(*problem);
    autofocus::MoveResult result;
    result.outcome = autofocus::MoveResult::Outcome::Arrived;
    result.position = *now;
    return result;
}

autofocus::MoveResult AlpacaFocuser::step(int from, int target)
{
    const int next = std::clamp(target, from - maxIncrement_, from + maxIncrement_);
    const AlpacaReply sent = client_.put(device_, "move", {{"Position", QString::number(next)}});
    if (!sent.ok())
        return failure(sent.error());
    if (DeviceStatus problem = waitUntilStill())
        return failure(*problem);
    autofocus::MoveResult result;
    result.outcome = autofocus::MoveResult::Outcome::Arrived;
    result.position = next;
    return result;
}

void AlpacaFocuser::abort()
{
    client_.stop();
    client_.put(device_, "halt", {});
}

std::optional<DeviceError> AlpacaFocuser::fault() const
{
    std::lock_guard lock(faultMutex_);
    return fault_;
}

} // namespace devices

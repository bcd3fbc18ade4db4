#pragma once

#include "autofocus/Focuser.h"
#include "devices/IndiConnection.h"

#include <mutex>
#include <string>

namespace devices
{

// An INDI focuser with absolute positions (ABS_FOCUS_POSITION). Its travel is what
// ABS_FOCUS_POSITION's limits and FOCUS_MAX allow; a position outside it is never sent.
class IndiFocuser : public autofocus::Focuser
{
  public:
    IndiFocuser(IndiConnection &connection, std::string device);

    // Connects the focuser if needed; the reason when it cannot or has no absolute position.
    DeviceStatus prepare();

    std::optional<int> position() override;
    std::optional<autofocus::FocuserTravel> travel() override;
    std::optional<int> backlashSteps() override;
    autofocus::MoveResult moveTo(int position) override;
    // Stops every wait on the connection and tells the focuser to halt. Any thread.
    void abort() override;

    // The last device or connection fault met (a Failed outcome), empty when none: tells
    // a loop that ended on a fault from one that ended on the readings.
    std::optional<DeviceError> fault() const;

  private:
    autofocus::MoveResult waitForArrival(int target);
    autofocus::MoveResult stopMotion(const std::string &message);
    autofocus::MoveResult failure(const DeviceError &error);

    IndiConnection &connection_;
    std::string device_;
    mutable std::mutex faultMutex_;
    std::optional<DeviceError> fault_;
    void noteFault(const DeviceError &error);
};

} // namespace devices

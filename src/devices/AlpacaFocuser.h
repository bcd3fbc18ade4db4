#pragma once

#include "autofocus/Focuser.h"
#include "devices/AlpacaClient.h"

#include <mutex>
#include <string>

namespace devices
{

// An ASCOM focuser with absolute positions through Alpaca. Its travel is 0 to maxstep; a
// move longer than maxincrement goes in several; a position outside the travel is never
// sent. Arrival is ismoving false at the target, waited for with a timeout.
class AlpacaFocuser : public autofocus::Focuser
{
  public:
    AlpacaFocuser(AlpacaClient &client, int number);

    // Connects the focuser if needed; the reason when it cannot or is a relative focuser.
    DeviceStatus prepare();

    std::optional<int> position() override;
    std::optional<autofocus::FocuserTravel> travel() override;
    // Alpaca focusers do not publish a backlash.
    std::optional<int> backlashSteps() override { return std::nullopt; }
    autofocus::MoveResult moveTo(int position) override;
    // Ends every wait on the server and tells the focuser to halt. Any thread.
    void abort() override;

    // Waits until the focuser is still: empty, or why it did not come to rest.
    DeviceStatus waitUntilStill();

    // The last device or connection fault met (a Failed outcome), empty when none.
    std::optional<DeviceError> fault() const;

  private:
    autofocus::MoveResult step(int from, int target);
    autofocus::MoveResult failure(const DeviceError &error);
    autofocus::MoveResult stopped();
    std::optional<int> readWhole(const QString &method, DeviceStatus &problem);

    AlpacaClient &client_;
    AlpacaDevice device_;
    int maxStep_ = 0;
    int maxIncrement_ = 0;
    mutable std::mutex faultMutex_;
    std::optional<DeviceError> fault_;
};

} // namespace devices

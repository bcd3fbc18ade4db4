#pragma once

#include "autofocus/Focuser.h"

#include <atomic>
#include <optional>
#include <vector>

namespace autofocustest
{

struct FocuserSetup
{
    int position = 30000;
    autofocus::FocuserTravel travel{0, 60000};
    int backlash = 0;                    // the gears' real play, in steps
    std::optional<int> reportedBacklash; // what the focuser's settings say of it
    double initialPlay = 0.5;            // where in its play the optics start, 0 to 1
    int failOnMove = 0;                  // this move (from 1) fails; 0: none
    int stopOnMove = 0;                  // this move sets `stopFlag` and is aborted; 0: none
    std::atomic<bool> *stopFlag = nullptr;
};

// A focuser with play in its gears: the motor goes where it is told, the optics follow only
// once the play is taken up, so they lag the motor by up to `backlash` steps after a reversal
// (moving up they sit `backlash` below the motor, moving down at it). Records every command.
class SimulatedFocuser : public autofocus::Focuser
{
  public:
    explicit SimulatedFocuser(const FocuserSetup &setup);

    std::optional<int> position() override { return motor_; }
    std::optional<autofocus::FocuserTravel> travel() override { return setup_.travel; }
    std::optional<int> backlashSteps() override { return setup_.reportedBacklash; }
    autofocus::MoveResult moveTo(int position) override;
    void abort() override { ++aborts_; }

    double opticalPosition() const { return optical_; }
    int motorPosition() const { return motor_; }
    const std::vector<int> &commands() const { return commands_; }
    // +1 or -1: which way the last move went, and how far it has gone that way since the
    // last reversal (0 before the first move).
    int lastDirection() const { return lastDirection_; }
    long runSinceReversal() const { return runSinceReversal_; }
    long stepsTravelled() const { return stepsTravelled_; }
    int aborts() const { return aborts_; }

  private:
    FocuserSetup setup_;
    int motor_;
    double optical_;
    std::vector<int> commands_;
    int lastDirection_ = 0;
    long runSinceReversal_ = 0;
    long stepsTravelled_ = 0;
    int aborts_ = 0;
};

} // namespace autofocustest

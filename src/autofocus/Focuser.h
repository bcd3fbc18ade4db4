#pragma once

#include <optional>
#include <string>

namespace autofocus
{

// The travel the focuser itself allows, in steps, both ends included.
struct FocuserTravel
{
    int minimum = 0;
    int maximum = 0;
};

struct MoveResult
{
    enum class Outcome
    {
        Arrived,
        Failed,  // device or connection fault, or a timeout: the message says which
        Stopped, // a stop was asked for and the motion aborted
    };
    Outcome outcome = Outcome::Failed;
    int position = 0; // where the focuser reports it is now
    std::string message;
};

// A motorised focuser with absolute positions: INDI, Alpaca or a test's stand-in.
class Focuser
{
  public:
    virtual ~Focuser() = default;
    virtual std::optional<int> position() = 0;
    virtual std::optional<FocuserTravel> travel() = 0;
    // The backlash the focuser's own settings give, if it has one.
    virtual std::optional<int> backlashSteps() = 0;
    // Blocks until the focuser reports the position, the wait times out, or a stop is asked.
    virtual MoveResult moveTo(int position) = 0;
    // Halts any motion at once; safe to call from another thread.
    virtual void abort() = 0;
};

} // namespace autofocus

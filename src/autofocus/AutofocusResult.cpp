#include "autofocus/AutofocusResult.h"

namespace autofocus
{

const char *OutcomeName(AutofocusResult::Outcome outcome)
{
    switch (outcome)
    {
    case AutofocusResult::Outcome::Focused:
        return "focused";
    case AutofocusResult::Outcome::Failed:
        return "failed";
    case AutofocusResult::Outcome::Stopped:
        return "stopped";
    case AutofocusResult::Outcome::Measured:
        return "measured";
    }
    return "failed";
}

} // namespace autofocus

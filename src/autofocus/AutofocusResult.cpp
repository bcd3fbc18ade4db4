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

const char *FailureName(AutofocusResult::Failure failure)
{
    using F = AutofocusResult::Failure;
    switch (failure)
    {
    case F::None:
        return "none";
    case F::FocuserPositionUnknown:
        return "focuser_position_unknown";
    case F::StartOutsideTravel:
        return "start_outside_travel";
    case F::RangeTooShort:
        return "range_too_short";
    case F::CameraFailed:
        return "camera_failed";
    case F::FocuserFailed:
        return "focuser_failed";
    case F::NoRoomForBacklash:
        return "no_room_for_backlash";
    case F::BacklashWrongWay:
        return "backlash_wrong_way";
    case F::BacklashTooLong:
        return "backlash_too_long";
    case F::NoSecondPosition:
        return "no_second_position";
    case F::FocusOutsideRange:
        return "focus_outside_range";
    case F::SlopeTooWeak:
        return "slope_too_weak";
    case F::ReadingsOffLine:
        return "readings_off_line";
    case F::NoReading:
        return "no_reading";
    case F::ExposureLimit:
        return "exposure_limit";
    case F::SignLost:
        return "sign_lost";
    }
    return "none";
}

} // namespace autofocus

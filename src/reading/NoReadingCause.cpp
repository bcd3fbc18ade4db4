#include "reading/NoReadingCause.h"

#include <QObject>

namespace reading
{

const char *CauseName(NoReadingCause cause)
{
    switch (cause)
    {
    case NoReadingCause::None:
        return "none";
    case NoReadingCause::CaptureImpossible:
        return "capture_impossible";
    case NoReadingCause::CoveredByOwnWindow:
        return "covered_by_window";
    case NoReadingCause::StarNotUnderCentre:
        return "star_not_under_centre";
    case NoReadingCause::SpikesLeaveArea:
        return "spikes_leave_area";
    case NoReadingCause::SpikesTooFaint:
        return "spikes_too_faint";
    case NoReadingCause::LopsidedUnderLine:
        return "lopsided_under_line";
    case NoReadingCause::NotMaskPattern:
        return "not_mask_pattern";
    }
    return "none";
}

QString CauseInWords(const CauseOfNoReading &cause)
{
    switch (cause.kind)
    {
    case NoReadingCause::None:
        return {};
    case NoReadingCause::CaptureImpossible:
        // Some platforms say it in a sentence of their own; others give the bare reason.
        if (!cause.detail.isEmpty() && cause.detail.front().isUpper())
            return cause.detail;
        return QObject::tr("Cannot read the screen: %1.").arg(cause.detail);
    case NoReadingCause::CoveredByOwnWindow:
        return QObject::tr("The %1 window covers part of the star's pattern: move it off the "
                           "guide.")
            .arg(cause.window);
    case NoReadingCause::StarNotUnderCentre:
        return QObject::tr("No star under the guide's centre: move the guide onto the star.");
    case NoReadingCause::SpikesLeaveArea:
        return QObject::tr("The spikes run out of the area read: enlarge the guide.");
    case NoReadingCause::SpikesTooFaint:
        return QObject::tr("The spikes are too faint to read: expose longer or raise the gain.");
    case NoReadingCause::LopsidedUnderLine:
        return QObject::tr("The spike cannot be read under the guide's centre line: turn the "
                           "guide a few degrees off the spike.");
    case NoReadingCause::NotMaskPattern:
        return QObject::tr("A star, but not the mask's three spikes: is the mask on?");
    }
    return {};
}

} // namespace reading

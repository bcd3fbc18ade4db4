#include "reading/NoReadingCause.h"

#include <QObject>

namespace reading
{

namespace
{
// A device's message ends as a sentence does, once.
QString Sentence(const QString &text)
{
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}
} // namespace

const char *CauseName(NoReadingCause cause)
{
    switch (cause)
    {
    case NoReadingCause::None:
        return "none";
    case NoReadingCause::CaptureImpossible:
        return "capture_impossible";
    case NoReadingCause::GuideOffScreen:
        return "guide_off_screen";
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
    case NoReadingCause::SourceSilent:
        return "source_silent";
    case NoReadingCause::SourceStopped:
        return "source_stopped";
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
    case NoReadingCause::GuideOffScreen:
        return cause.detail == QLatin1String("shared")
                   ? QObject::tr("The guide is off the monitor shared for reading: move it onto "
                                 "that monitor.")
                   : QObject::tr("The guide is off the screen: move it back onto the screen.");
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
    case NoReadingCause::SourceSilent:
        return QObject::tr("Waiting for a reading: none came for %1 s.").arg(cause.detail);
    case NoReadingCause::SourceStopped:
        return cause.detail.isEmpty() ? QObject::tr("Not reading: the reading was stopped.")
                                      : QObject::tr("Not reading: %1").arg(Sentence(cause.detail));
    }
    return {};
}

} // namespace reading

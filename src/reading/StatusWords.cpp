#include "reading/StatusWords.h"

#include <QObject>

namespace reading
{

namespace
{
// For a result whose cause was not worked out: the core's verdict alone.
CauseOfNoReading CauseFromStatus(const LiveReading &result)
{
    if (!result.captured)
        return {NoReadingCause::CaptureImpossible, {}, result.captureProblem};
    switch (result.reading.status)
    {
    case focus::ReadingStatus::Ok:
        return {};
    case focus::ReadingStatus::NoStar:
        return {NoReadingCause::StarNotUnderCentre, {}, {}};
    case focus::ReadingStatus::NoPattern:
        return {NoReadingCause::NotMaskPattern, {}, {}};
    case focus::ReadingStatus::TooFaint:
        return {NoReadingCause::SpikesTooFaint, {}, {}};
    }
    return {};
}
} // namespace

CauseOfNoReading CauseOf(const LiveReading &result)
{
    return result.cause.kind != NoReadingCause::None ? result.cause : CauseFromStatus(result);
}

QString StatusInWords(const LiveReading &result)
{
    // A source other than the screen (a camera) says it in its own words.
    if (!result.statusWords.isEmpty())
        return result.statusWords;
    const bool ok = result.captured && result.reading.ok();
    const CauseOfNoReading cause = CauseOf(result);
    if (!ok)
        return CauseInWords(cause);
    if (cause.kind == NoReadingCause::CoveredByOwnWindow)
        return QObject::tr("Reading the star under the guide, but the %1 window covers part of "
                           "its pattern: move it off the guide.")
            .arg(cause.window);
    return QObject::tr("Reading the star under the guide.");
}

LiveReading SourceEnded(SourceState state, const QString &why, std::int64_t atMs)
{
    LiveReading ended;
    ended.source = state;
    ended.capturedAtMs = atMs;
    ended.cause = {state == SourceState::Silent ? NoReadingCause::SourceSilent
                                                : NoReadingCause::SourceStopped,
                   {},
                   why};
    ended.captureProblem = CauseInWords(ended.cause);
    return ended;
}

bool SourceLost(const LiveReading &result)
{
    if (result.source != SourceState::Reading || !result.captured)
        return true;
    return !result.reading.ok() && CauseOf(result).kind == NoReadingCause::CoveredByOwnWindow;
}

QString UnitName(ErrorUnit unit)
{
    return unit == ErrorUnit::CameraPixels ? QStringLiteral("camera px")
                                           : QStringLiteral("screen px");
}

void ToCameraPixels(LiveReading &result, double zoom)
{
    if (result.unit != ErrorUnit::ScreenPixels || zoom == 1.0 || !(zoom > 0.0))
        return;
    result.reading.focusError /= zoom;
    result.reading.focusErrorSigma /= zoom;
    result.unit = ErrorUnit::CameraPixels;
    result.viewZoom = zoom;
}

} // namespace reading

#include "reading/LiveRecord.h"

#include "reading/StatusWords.h"

namespace reading
{

namespace
{

QString MessageOf(const LiveReading &result)
{
    if (!result.captured)
        return result.captureProblem;
    if (!result.statusWords.isEmpty())
        return result.statusWords;
    return QString::fromStdString(result.reading.message);
}

// What the screen's cause adds to the core's refusal. The core's finer reason stays where the
// cause says the same (too faint: a covered spike, one too faint under the line).
void TakeCause(const CauseOfNoReading &cause, record::ReadingRecord &out)
{
    using record::Reason;
    using record::Status;
    switch (cause.kind)
    {
    case NoReadingCause::None:
    case NoReadingCause::CaptureImpossible:
    case NoReadingCause::GuideOffScreen:
    case NoReadingCause::SourceSilent:
    case NoReadingCause::SourceStopped:
        return;
    case NoReadingCause::CoveredByOwnWindow:
        out.reason = Reason::CoveredByWindow;
        out.coveringWindow = cause.window.toStdString();
        return;
    case NoReadingCause::StarNotUnderCentre:
        out.status = Status::NoStar;
        out.reason = Reason::StarNotUnderCentre;
        return;
    case NoReadingCause::SpikesLeaveArea:
        out.reason = Reason::SpikesLeaveArea;
        out.starRadiusPx = cause.starRadius;
        out.reachPx = cause.reach;
        return;
    case NoReadingCause::SpikesTooFaint:
        if (out.status != Status::TooFaint)
            out.reason = Reason::SpikesTooFaint;
        out.status = Status::TooFaint;
        return;
    case NoReadingCause::LopsidedUnderLine:
        out.status = Status::TooFaint;
        out.reason = Reason::LopsidedUnderLine;
        return;
    case NoReadingCause::NotMaskPattern:
        out.status = Status::NoPattern;
        if (out.reason != Reason::SpikesDoNotCross && out.reason != Reason::ScalesDisagree)
            out.reason = Reason::NotMaskPattern;
        return;
    }
}

void TakeState(const LiveReading &result, record::ReadingRecord &out)
{
    using record::Reason;
    using record::Status;
    if (result.source == SourceState::Stopped || result.source == SourceState::Silent)
    {
        const bool stopped = result.source == SourceState::Stopped;
        out.status = stopped ? Status::Stopped : Status::Silent;
        out.reason = stopped ? Reason::SourceStopped : Reason::SourceSilent;
        return;
    }
    out.status = Status::Unreadable;
    if (result.origin != record::Source::Screen)
        out.reason = Reason::Unreadable;
    else if (result.cause.kind == NoReadingCause::GuideOffScreen)
        out.reason = Reason::GuideOffScreen;
    else
        out.reason = Reason::CaptureImpossible;
}

} // namespace

record::ReadingRecord LiveRecord(const LiveReading &result, const LiveJudgement &judged)
{
    const bool read = result.captured && result.source == SourceState::Reading;
    record::ReadingRecord out = record::RecordOfReading(result.origin, result.reading);
    // Only the screen has a guide's centre to say a star is not under.
    if (read)
        TakeCause(result.origin == record::Source::Screen ? CauseOf(result) : result.cause, out);
    else
        TakeState(result, out);
    out.file = result.file.toStdString();
    out.frame = result.frame;
    out.position = result.position;
    out.timeMs = result.capturedAtMs;
    out.message = MessageOf(result).toStdString();
    out.unit = UnitName(result.unit).toStdString();
    // The numbers are in this unit; the screen's turned into the camera's at its view zoom.
    if (result.unit == ErrorUnit::ScreenPixels || result.viewZoom != 1.0)
        out.viewZoomPercent = qRound(result.viewZoom * 100);
    if (result.zoomSeen)
        out.zoomSeenPercent = *result.zoomSeen * 100;
    out.meanPx = judged.mean;
    out.meanCount = judged.meanCount;
    out.tolerancePx = judged.tolerancePx;
    if (judged.mean && judged.tolerancePx)
        out.verdict = record::VerdictByTolerance(*judged.mean, *judged.tolerancePx);
    return out;
}

} // namespace reading

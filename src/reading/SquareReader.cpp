#include "reading/SquareReader.h"

#include "focus/FocusReader.h"
#include "reading/CauseFinder.h"
#include "reading/IgnoreMask.h"
#include "reading/RepeatedPixels.h"
#include "reading/StarSurroundings.h"

#include <QDateTime>

namespace reading
{

namespace
{
// Said in the reading's words: the capture only tells where the guide was.
CauseOfNoReading CauseOfFault(const capture::CapturedFrame &frame)
{
    switch (frame.fault)
    {
    case capture::GrabFault::OffScreen:
        return {NoReadingCause::GuideOffScreen, {}, {}};
    case capture::GrabFault::OffSharedMonitor:
        return {NoReadingCause::GuideOffScreen, {}, QStringLiteral("shared")};
    case capture::GrabFault::Failed:
        break;
    }
    return {NoReadingCause::CaptureImpossible, {}, frame.problem};
}

void MoveToScreen(focus::ImagePoint &point, const QPoint &origin)
{
    point.x += origin.x();
    point.y += origin.y();
}

QVector<OwnWindow> InFrame(const QVector<OwnWindow> &windows, const QPoint &origin)
{
    QVector<OwnWindow> moved;
    for (const OwnWindow &window : windows)
        moved.push_back({window.name, window.frame.translated(-origin)});
    return moved;
}
} // namespace

struct SquareReader::Attempt
{
    LiveReading result;
    focus::FocusImage image; // as read, with its ignore mask
};

SquareReader::SquareReader(std::unique_ptr<capture::ScreenCapture> capture)
    : m_capture(std::move(capture))
{
}

SquareReader::~SquareReader() = default;

SquareReader::Attempt SquareReader::ReadSquare(const QRect &square, const ReadingTarget &target)
{
    Attempt attempt;
    LiveReading &result = attempt.result;
    result.target = target;
    capture::CapturedFrame frame = m_capture->Grab(square);
    result.capturedAtMs = QDateTime::currentMSecsSinceEpoch();
    result.captureMethod = frame.method;
    if (!frame.ok)
    {
        result.cause = CauseOfFault(frame);
        result.captureProblem =
            frame.fault == capture::GrabFault::Failed ? frame.problem : CauseInWords(result.cause);
        return attempt;
    }
    result.captured = true;
    result.readArea = frame.area;
    frame.image.ignore = IgnoreMask(frame.area, target.own);
    const QPoint origin = frame.area.topLeft();
    focus::ReadOptions options;
    options.starHint =
        focus::ImagePoint{target.starHint.x() - origin.x(), target.starHint.y() - origin.y()};
    result.reading = focus::ReadFocus(frame.image, options);
    MoveToScreen(result.reading.star, origin);
    MoveToScreen(result.reading.crossing, origin);
    attempt.image = std::move(frame.image);
    return attempt;
}

// A star whose spikes were not found may have spikes longer than the square; without a star,
// or when the screen cannot be read, a larger square shows nothing more.
bool SquareReader::WorthGrowing(const LiveReading &result)
{
    return result.captured && !result.reading.ok() &&
           result.reading.status != focus::ReadingStatus::NoStar;
}

LiveReading SquareReader::Read(int requestId, const ReadingTarget &target)
{
    const std::vector<QRect> squares = m_reach.SquaresToTry(target.square, target.largest);
    Attempt attempt;
    QRect square;
    for (const QRect &next : squares)
    {
        square = next;
        attempt = ReadSquare(square, target);
        if (!WorthGrowing(attempt.result))
            break;
    }
    LiveReading &result = attempt.result;
    result.requestId = requestId;
    m_reach.Note(target.square, square, result.captured && result.reading.ok());
    if (!result.captured)
        return result;
    const QPoint origin = result.readArea.topLeft();
    const StarSurroundings around =
        SurveySurroundings(attempt.image, target.starHint - QPointF(origin),
                           InFrame(target.windows, origin), !result.reading.ok());
    result.cause = FindCause(result.reading, around, m_reach.CanGrow(square, target.largest));
    if (result.reading.ok())
        result.zoomSeen = RepeatedPixels(attempt.image);
    return result;
}

} // namespace reading

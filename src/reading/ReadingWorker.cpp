#include "reading/ReadingWorker.h"

#include "focus/FocusReader.h"
#include "reading/IgnoreMask.h"

#include <QDateTime>

namespace reading
{

ReadingWorker::ReadingWorker(std::unique_ptr<capture::ScreenCapture> capture)
    : m_capture(std::move(capture))
{
}

ReadingWorker::~ReadingWorker() = default;

namespace
{
void MoveToScreen(focus::ImagePoint &point, const QPoint &origin)
{
    point.x += origin.x();
    point.y += origin.y();
}
} // namespace

void ReadingWorker::Read(int requestId, const ReadingTarget &target)
{
    LiveReading result;
    result.requestId = requestId;
    result.target = target;
    capture::CapturedFrame frame = m_capture->Grab(target.square);
    result.capturedAtMs = QDateTime::currentMSecsSinceEpoch();
    result.captureMethod = frame.method;
    if (!frame.ok)
    {
        result.captureProblem = frame.problem;
        emit Finished(result);
        return;
    }
    result.captured = true;
    frame.image.ignore = IgnoreMask(frame.area, target.own);
    const QPoint origin = frame.area.topLeft();
    focus::ReadOptions options;
    options.starHint =
        focus::ImagePoint{target.starHint.x() - origin.x(), target.starHint.y() - origin.y()};
    result.reading = focus::ReadFocus(frame.image, options);
    MoveToScreen(result.reading.star, origin);
    MoveToScreen(result.reading.crossing, origin);
    emit Finished(result);
}

} // namespace reading

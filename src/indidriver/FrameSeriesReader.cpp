#include "indidriver/FrameSeriesReader.h"

#include "autofocus/ReadingAverage.h"
#include "devices/FrameCamera.h"
#include "focuscli/ReadingJudge.h"

#include <algorithm>

namespace indidriver
{

namespace
{
constexpr int kMostMeanFrames = 1000;
} // namespace

void FrameSeriesReader::setMeanFrames(int frames)
{
    meanFrames_ = std::clamp(frames, 1, kMostMeanFrames);
    while (static_cast<int>(recent_.size()) > meanFrames_)
        recent_.pop_front();
}

void FrameSeriesReader::restart()
{
    spikeAngle_.reset();
    recent_.clear();
}

// The same words and the same reader as sparvel-focus gives a camera's frame.
focuscli::FileReport FrameSeriesReader::reportOn(const devices::CameraFrame &frame,
                                                 std::optional<std::string> &afresh)
{
    if (frame.outcome == devices::CameraFrame::Outcome::Undecodable)
    {
        focuscli::FileReport report;
        report.status = focuscli::FileStatus::Unreadable;
        report.message = frame.message;
        spikeAngle_.follow(report.reading); // counts towards losing the star
        return report;
    }
    focus::FocusReading reading = devices::ReadCameraFrame(frame).reading;
    // Counted in frames, not seconds: a camera's exposures may each be longer than a pause.
    afresh = spikeAngle_.follow(reading);
    return focuscli::ReportOnReading({}, reading);
}

void FrameSeriesReader::takeIntoMean(SeriesReading &reading)
{
    if (reading.signAfresh)
        recent_.clear(); // readings on another branch or of another star do not mix
    recent_.push_back(reading.hasReading() ? std::optional(reading.report.reading) : std::nullopt);
    while (static_cast<int>(recent_.size()) > meanFrames_)
        recent_.pop_front();
    autofocus::ReadingAverage average;
    for (const std::optional<focus::FocusReading> &r : recent_)
        if (r)
            average.add(*r);
    if (average.empty())
        return;
    reading.mean = average.mean();
    reading.meanSigma = average.sigma();
    reading.meanCount = average.count();
}

SeriesReading FrameSeriesReader::read(const devices::CameraFrame &frame)
{
    SeriesReading reading;
    reading.report = reportOn(frame, reading.signAfresh);
    if (!reading.hasReading())
        reading.reason = std::string(focuscli::FileStatusWord(reading.report.status)) + ": " +
                         reading.report.message;
    takeIntoMean(reading);
    if (!reading.hasReading())
        return reading;
    // As the command line judges a frame, without a tolerance.
    focuscli::Judge(reading.report, frame.optics, {std::nullopt, pixelSizeMicrons_, focalRatio_});
    return reading;
}

record::ReadingRecord RecordOfSeries(const SeriesReading &reading, int frame)
{
    record::ReadingRecord read = focuscli::RecordOfReport(reading.report, record::Source::Camera);
    read.file.clear();
    read.frame = frame;
    read.meanPx = reading.mean;
    read.meanCount = reading.meanCount;
    return read;
}

} // namespace indidriver

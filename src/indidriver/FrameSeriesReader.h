#pragma once

#include "devices/CameraFrame.h"
#include "focus/SignContinuity.h"
#include "focuscli/FileReport.h"

#include <deque>
#include <optional>
#include <string>

namespace indidriver
{

// One frame's reading as the device publishes it. The numbers are there only when the
// frame gave a reading; otherwise `reason` says why, in the command line's words.
struct SeriesReading
{
    // The reading on the series' branch, its sign kept; its defocus in micrometres when both
    // the pixel size and the focal ratio are known.
    focuscli::FileReport report;
    std::string reason; // "no_star: ...", empty when there is a reading
    std::optional<std::string> signAfresh;
    // Over the last frames (see setMeanFrames) since the sign last started afresh; none when
    // none of them gave a reading, so that a lost star leaves no old mean standing.
    std::optional<double> mean;
    std::optional<double> meanSigma;
    int meanCount = 0;

    bool hasReading() const { return report.hasReading(); }
};

// The reading as every output writes it: a camera's frame, its mean over the series and the
// verdict by the critical focus zone where the optics are known.
record::ReadingRecord RecordOfSeries(const SeriesReading &reading, int frame);

// Reads a camera's frames one after another as one telescope's: the central spike's angle
// kept continuous from frame to frame (so e keeps its sign through 0/180 degrees), a running
// mean of e, and e in micrometres where the optics are known.
class FrameSeriesReader
{
  public:
    // Frames the mean is taken over; at least 1.
    void setMeanFrames(int frames);
    int meanFrames() const { return meanFrames_; }
    // What the user set; each wins over the frame's header and the camera.
    void setPixelSizeMicrons(std::optional<double> microns) { pixelSizeMicrons_ = microns; }
    void setFocalRatio(std::optional<double> ratio) { focalRatio_ = ratio; }

    SeriesReading read(const devices::CameraFrame &frame);

    // Another camera or telescope: the sign and the mean start again.
    void restart();

  private:
    focuscli::FileReport reportOn(const devices::CameraFrame &frame,
                                  std::optional<std::string> &afresh);
    void takeIntoMean(SeriesReading &reading);

    int meanFrames_ = 5;
    std::optional<double> pixelSizeMicrons_;
    std::optional<double> focalRatio_;
    focus::SignContinuity spikeAngle_;
    // The last frames' readings on the series' branch; none for a frame without one.
    std::deque<std::optional<focus::FocusReading>> recent_;
};

} // namespace indidriver

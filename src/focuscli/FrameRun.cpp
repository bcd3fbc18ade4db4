#include "focuscli/FrameRun.h"

#include "devices/FrameStream.h"
#include "focus/SignContinuity.h"
#ifdef SPARVEL_HAVE_AUTOFOCUS
#include "focuscli/AutofocusRun.h"
#endif
#include "focuscli/FileReport.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/ReadingJudge.h"
#include "focuscli/ReportJson.h"
#include "focuscli/ReportTable.h"
#include "focuscli/StopSignal.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

namespace focuscli
{

namespace
{

FileReport ReportOnFrame(const std::string &label, const devices::CameraFrame &frame,
                         const JudgingOptions &judging, focus::SignContinuity &spikeAngle,
                         std::ostream &err)
{
    if (frame.outcome == devices::CameraFrame::Outcome::Undecodable)
    {
        FileReport report;
        report.file = label;
        report.status = FileStatus::Unreadable;
        report.message = frame.message;
        return report;
    }
    focus::FocusReading reading = devices::ReadCameraFrame(frame).reading;
    // Counted in frames, not seconds: a camera's exposures may each be longer than a pause.
    if (const std::optional<std::string> afresh = spikeAngle.follow(reading))
        err << "sparvel-focus: frame " << label << ": the sign starts afresh: " << *afresh << "\n";
    FileReport report = ReportOnReading(label, reading);
    Judge(report, frame.optics, judging);
    return report;
}

// Prints each frame's row as it comes, as the file reader does for files. The frames are one
// telescope's, so the central spike's angle is kept continuous from frame to frame.
class FramePrinter
{
  public:
    FramePrinter(std::ostream &out, std::ostream &err, const DeviceOptions &options,
                 bool withPosition, ReadingSink readings)
        : out_(out), err_(err), json_(options.json), judging_(options.judging()),
          table_(withPosition ? 16 : 6, "FRAME", judging_.anyGiven()),
          readings_(std::move(readings))
    {
        if (!json_)
            out_ << table_.header() << "\n";
    }

    int print(int frame, std::optional<int> position, const devices::CameraFrame &camera)
    {
        std::string label = std::to_string(frame);
        if (position)
            label += " at " + std::to_string(*position);
        const FileReport report = ReportOnFrame(label, camera, judging_, spikeAngle_, err_);
        out_ << (json_ ? FrameJsonLine(frame, position, report) : table_.row(report)) << "\n";
        out_.flush();
        if (readings_)
            readings_(FrameJsonObject(frame, position, report));
        return ExitStatusOf(report);
    }

  private:
    std::ostream &out_;
    std::ostream &err_;
    bool json_;
    JudgingOptions judging_;
    ReportTable table_;
    focus::SignContinuity spikeAngle_;
    ReadingSink readings_;
};

} // namespace

int RunFrames(devices::FrameCamera &camera, autofocus::Focuser *focuser,
              const DeviceOptions &options, std::ostream &out, std::ostream &err,
              const ReadingSink &readings)
{
    std::atomic<bool> stopped{false};
    StopSignal signal(
        [&]
        {
            stopped = true;
            camera.stop();
        });
    const bool listening = options.mode == DeviceOptions::Mode::Listen;
    devices::FrameStream frames(camera,
                                listening ? std::nullopt : std::optional(options.exposureSeconds));
    FramePrinter printer(out, err, options, focuser != nullptr, readings);
    int status = kAllRead;
    for (int frame = 1; listening || frame <= options.frames;)
    {
        const devices::CameraFrame received = frames.next();
        if (received.outcome == devices::CameraFrame::Outcome::Stopped || stopped)
            return listening ? status : std::max(status, int(kSomeWithoutReading));
        if (received.outcome == devices::CameraFrame::Outcome::Failed)
        {
            err << "sparvel-focus: " << received.message << "\n";
            return kUnreadableOrBadUsage;
        }
        const std::optional<int> position = focuser ? focuser->position() : std::nullopt;
        status = std::max(status, printer.print(frame++, position, received));
    }
    return status;
}

int RunCameraMode(devices::DeviceSession &session, const DeviceOptions &options, std::ostream &out,
                  std::ostream &err, const ReadingSink &readings)
{
    devices::FrameCamera &camera = *session.camera();
    autofocus::Focuser *focuser = session.focuser();
    if (options.mode != DeviceOptions::Mode::Autofocus &&
        options.mode != DeviceOptions::Mode::MeasureBacklash)
        return RunFrames(camera, focuser, options, out, err, readings);
#ifdef SPARVEL_HAVE_AUTOFOCUS
    return RunAutofocus(
        camera, *focuser, [&] { return session.fault(); }, options, out, err, readings);
#else
    err << "sparvel-focus: this build of sparvel-focus has no autofocus loop\n";
    return kUnreadableOrBadUsage;
#endif
}

} // namespace focuscli

#include "focuscli/FrameRun.h"

#include "devices/FrameStream.h"
#include "focuscli/FileReport.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/ReportJson.h"
#include "focuscli/ReportTable.h"
#include "focuscli/StopSignal.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace focuscli
{

namespace
{

FileReport ReportOnFrame(const std::string &label, const devices::CameraFrame &frame)
{
    if (frame.outcome == devices::CameraFrame::Outcome::Undecodable)
    {
        FileReport report;
        report.file = label;
        report.status = FileStatus::Unreadable;
        report.message = frame.message;
        return report;
    }
    return ReportOnReading(label, devices::ReadCameraFrame(frame).reading);
}

// Prints each frame's row as it comes, as the file reader does for files.
class FramePrinter
{
  public:
    FramePrinter(std::ostream &out, bool json, bool withPosition)
        : out_(out), json_(json), table_(withPosition ? 16 : 6, "FRAME")
    {
        if (!json_)
            out_ << table_.header() << "\n";
    }

    int print(int frame, std::optional<int> position, const devices::CameraFrame &camera)
    {
        std::string label = std::to_string(frame);
        if (position)
            label += " at " + std::to_string(*position);
        const FileReport report = ReportOnFrame(label, camera);
        out_ << (json_ ? FrameJsonLine(frame, position, report) : table_.row(report)) << "\n";
        out_.flush();
        return ExitStatusOf(report);
    }

  private:
    std::ostream &out_;
    bool json_;
    ReportTable table_;
};

} // namespace

int RunFrames(devices::FrameCamera &camera, autofocus::Focuser *focuser,
              const DeviceOptions &options, std::ostream &out, std::ostream &err)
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
    FramePrinter printer(out, options.json, focuser != nullptr);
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

} // namespace focuscli

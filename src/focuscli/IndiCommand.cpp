#include "focuscli/IndiCommand.h"

#include "devices/FrameStream.h"
#include "devices/IndiCamera.h"
#include "devices/IndiConnection.h"
#include "devices/IndiFocuser.h"
#ifdef SPARVEL_HAVE_AUTOFOCUS
#include "focuscli/AutofocusRun.h"
#endif
#include "focuscli/FileReport.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/ReportJson.h"
#include "focuscli/ReportTable.h"
#include "focuscli/StopSignal.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace focuscli
{

namespace
{

constexpr int kIndiPort = 7624;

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
    FramePrinter(std::ostream &out, bool json, bool withPosition, ReadingSink readings)
        : out_(out), json_(json), table_(withPosition ? 16 : 6, "FRAME"),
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
        const FileReport report = ReportOnFrame(label, camera);
        out_ << (json_ ? FrameJsonLine(frame, position, report) : table_.row(report)) << "\n";
        out_.flush();
        if (readings_)
            readings_(FrameJsonObject(frame, position, report));
        return ExitStatusOf(report);
    }

  private:
    std::ostream &out_;
    bool json_;
    ReportTable table_;
    ReadingSink readings_;
};

} // namespace

IndiCommand::IndiCommand(std::ostream &out, std::ostream &err, ReadingSink readings)
    : out_(out), err_(err), readings_(std::move(readings))
{
}

int IndiCommand::problem(const std::string &message)
{
    err_ << "sparvel-focus: " << message << "\n";
    return kUnreadableOrBadUsage;
}

int IndiCommand::run(const DeviceOptions &options)
{
    const std::optional<devices::ServerAddress> address =
        devices::ParseServerAddress(options.server, kIndiPort);
    if (!address)
        return problem("--indi wants HOST or HOST:PORT, such as localhost:7624; got '" +
                       options.server + "'");
    devices::IndiConnection connection(*address);
    if (std::string failure = connection.open(); !failure.empty())
        return problem(failure);
    devices::IndiCamera camera(connection, options.camera);
    std::unique_ptr<devices::IndiFocuser> focuser;
    if (!options.focuser.empty())
    {
        focuser = std::make_unique<devices::IndiFocuser>(connection, options.focuser);
        if (std::string failure = focuser->prepare(); !failure.empty())
            return problem(failure);
    }
    if (std::string failure = camera.prepare(); !failure.empty())
        return problem(failure);

    if (options.mode == DeviceOptions::Mode::Autofocus)
    {
#ifdef SPARVEL_HAVE_AUTOFOCUS
        return RunAutofocus(camera, *focuser, options, out_, err_, readings_);
#else
        return problem("this build of sparvel-focus has no autofocus loop");
#endif
    }
    return readFrames(camera, focuser.get(), options);
}

int IndiCommand::readFrames(devices::FrameCamera &camera, devices::IndiFocuser *focuser,
                            const DeviceOptions &options)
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
    FramePrinter printer(out_, options.json, focuser != nullptr, readings_);
    int status = kAllRead;
    for (int frame = 1; listening || frame <= options.frames;)
    {
        const devices::CameraFrame received = frames.next();
        if (received.outcome == devices::CameraFrame::Outcome::Stopped || stopped)
            return listening ? status : std::max(status, int(kSomeWithoutReading));
        if (received.outcome == devices::CameraFrame::Outcome::Failed)
            return problem(received.message);
        const std::optional<int> position = focuser ? focuser->position() : std::nullopt;
        status = std::max(status, printer.print(frame++, position, received));
    }
    return status;
}

} // namespace focuscli

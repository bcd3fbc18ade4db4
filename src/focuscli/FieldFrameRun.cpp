#include "focuscli/FieldFrameRun.h"

#include "devices/FrameStream.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/StopSignal.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace focuscli
{

namespace
{

// The two places the frames alternate between, checked against the focuser's travel before
// anything moves; empty with the reason when it cannot be done safely.
struct MovePlan
{
    int start = 0;
    int other = 0;
};

std::optional<MovePlan> PlanMoves(autofocus::Focuser &focuser, int steps, std::string &why)
{
    const std::optional<int> start = focuser.position();
    const std::optional<autofocus::FocuserTravel> travel = focuser.travel();
    if (!start)
    {
        why = "the focuser does not report its position";
        return std::nullopt;
    }
    if (!travel)
    {
        why = "the focuser does not report its travel: it is not moved";
        return std::nullopt;
    }
    const long long other = static_cast<long long>(*start) + steps;
    if (other < travel->minimum || other > travel->maximum)
    {
        why = "--field-move " + std::to_string(steps) + " from " + std::to_string(*start) +
              " leaves the focuser's travel " + std::to_string(travel->minimum) + " to " +
              std::to_string(travel->maximum);
        return std::nullopt;
    }
    return MovePlan{*start, static_cast<int>(other)};
}

class FieldFramePrinter
{
  public:
    FieldFramePrinter(std::ostream &out, const FieldSettings &settings, const FieldSink &fields)
        : out_(out), settings_(settings), fields_(fields)
    {
    }

    int print(int frame, std::optional<int> position, const devices::CameraFrame &camera)
    {
        FieldReport report;
        std::string label = "frame " + std::to_string(frame);
        if (position)
            label += " at " + std::to_string(*position);
        if (camera.outcome == devices::CameraFrame::Outcome::Undecodable)
        {
            report.file = label;
            report.error = camera.message;
        }
        else
            report = FieldReportOn(label, camera.image, camera.optics, settings_.judging,
                                   position ? std::optional<double>(*position) : std::nullopt);
        QJsonObject json = FieldReportJson(report);
        json.remove("file");
        json["frame"] = frame;
        // Served before it is printed: whoever reads the line finds the map there.
        if (fields_ && report.error.empty())
            fields_(json, FieldPictureOf(report));
        if (settings_.json)
            PrintJsonLine(out_, json);
        else
            out_ << FieldReportText(report);
        out_.flush();
        const int status = FieldExitStatus(report);
        reports_.push_back(std::move(report));
        return status;
    }

    // The series' last object and the map's picture; the status they add.
    int finish(std::ostream &err)
    {
        int status = kAllRead;
        std::optional<field::PictureContent> picture;
        if (settings_.series)
        {
            const FieldSeriesReport series = FieldSeriesOf(reports_, settings_);
            const QJsonObject json = FieldSeriesJson(series);
            if (series.width > 0)
                picture = FieldPictureOf(series, settings_.plate);
            if (fields_ && picture)
                fields_(json, *picture);
            if (settings_.json)
                PrintJsonLine(out_, json);
            else
                out_ << FieldSeriesText(series);
            if (!series.series.map.fitted)
                status = kSomeWithoutReading;
        }
        else
            for (auto r = reports_.rbegin(); r != reports_.rend() && !picture; ++r)
                if (r->error.empty())
                    picture = FieldPictureOf(*r);
        if (!settings_.mapPath.isEmpty())
            if (const std::string problem = WriteMapPicture(picture, settings_.mapPath);
                !problem.empty())
            {
                err << "sparvel-focus: no map picture written to "
                    << settings_.mapPath.toStdString() << ": " << problem << "\n";
                status = kUnreadableOrBadUsage;
            }
        return status;
    }

  private:
    std::ostream &out_;
    const FieldSettings &settings_;
    const FieldSink &fields_;
    std::vector<FieldReport> reports_;
};

// Moves the focuser and says why when it did not get there.
bool MoveFor(autofocus::Focuser &focuser, int position, std::ostream &err)
{
    const autofocus::MoveResult moved = focuser.moveTo(position);
    if (moved.outcome == autofocus::MoveResult::Outcome::Arrived)
        return true;
    if (moved.outcome == autofocus::MoveResult::Outcome::Failed)
        err << "sparvel-focus: the focuser did not reach " << position << ": " << moved.message
            << "\n";
    return false;
}

} // namespace

int RunFieldFrames(devices::FrameCamera &camera, autofocus::Focuser *focuser,
                   const DeviceOptions &options, const FieldSettings &settings, std::ostream &out,
                   std::ostream &err, const FieldSink &fields)
{
    std::optional<MovePlan> plan;
    if (settings.moveSteps)
    {
        std::string why;
        if (!focuser || !(plan = PlanMoves(*focuser, *settings.moveSteps, why)))
        {
            err << "sparvel-focus: " << (focuser ? why : "--field-move needs --focuser") << "\n";
            return kUnreadableOrBadUsage;
        }
    }
    std::atomic<bool> stopped{false};
    StopSignal signal(
        [&]
        {
            stopped = true;
            camera.stop();
            if (focuser)
                focuser->abort();
        });
    const bool listening = options.mode == DeviceOptions::Mode::Listen;
    devices::FrameStream frames(camera,
                                listening ? std::nullopt : std::optional(options.exposureSeconds));
    FieldFramePrinter printer(out, settings, fields);
    int status = kAllRead;
    bool ended = false;
    for (int frame = 1; !ended && (listening || frame <= options.frames);)
    {
        if (plan && !MoveFor(*focuser, frame % 2 ? plan->start : plan->other, err))
            return stopped ? std::max(status, int(kSomeWithoutReading)) : kUnreadableOrBadUsage;
        const devices::CameraFrame received = frames.next();
        if (received.outcome == devices::CameraFrame::Outcome::Stopped || stopped)
        {
            if (!listening)
                status = std::max(status, int(kSomeWithoutReading));
            ended = true;
            break;
        }
        if (received.outcome == devices::CameraFrame::Outcome::Failed)
        {
            err << "sparvel-focus: " << received.message << "\n";
            return kUnreadableOrBadUsage;
        }
        const std::optional<int> position = focuser ? focuser->position() : std::nullopt;
        status = std::max(status, printer.print(frame++, position, received));
    }
    if (plan && !stopped && focuser->position() != plan->start)
        MoveFor(*focuser, plan->start, err);
    return std::max(status, printer.finish(err));
}

} // namespace focuscli

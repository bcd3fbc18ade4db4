#include "focuscli/AutofocusRun.h"

#include "autofocus/AutofocusLoop.h"
#include "autofocus/DefocusUnits.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/StopSignal.h"
#include "record/ReadingRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace focuscli
{

namespace
{

std::string Printf(const char *format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string ProgressTableLine(const autofocus::AutofocusProgress &progress)
{
    const focus::FocusReading &r = progress.reading;
    const std::string reading =
        r.ok() ? Printf("%+8.3f +- %-6.3f", r.focusError, r.focusErrorSigma) : Printf("%-18s", "");
    return Printf("%8d %10d  %s  %-11s %-12s %s", progress.exposure, progress.position,
                  reading.c_str(), focus::StatusName(r.status),
                  autofocus::ActivityName(progress.activity), r.ok() ? "" : r.message.c_str());
}

QJsonObject ProgressJsonObject(const autofocus::AutofocusProgress &progress)
{
    const focus::FocusReading &r = progress.reading;
    QJsonObject object;
    object["exposure"] = progress.exposure;
    object["position"] = progress.position;
    object["status"] = focus::StatusName(r.status);
    object["reason"] =
        record::ReasonCode(record::RecordOfReading(record::Source::Camera, r).reason);
    object["activity"] = autofocus::ActivityName(progress.activity);
    object["focus_error_px"] = r.ok() ? QJsonValue(r.focusError) : QJsonValue();
    object["focus_error_sigma_px"] = r.ok() ? QJsonValue(r.focusErrorSigma) : QJsonValue();
    object["message"] = QString::fromStdString(r.message);
    return object;
}

std::string ProgressJsonLine(const autofocus::AutofocusProgress &progress)
{
    return Compact(ProgressJsonObject(progress));
}

// The defocus at the focal plane, when the pixel size and the focal ratio are known.
std::optional<autofocus::Defocus> DefocusOf(const autofocus::AutofocusResult &result,
                                            const DeviceOptions &options, double thetaDegrees)
{
    if (!result.hasReading)
        return std::nullopt;
    const std::optional<autofocus::OpticsScale> scale =
        autofocus::OpticsScaleFrom(result.optics, options.pixelSizeMicrons, options.focalRatio);
    if (!scale)
        return std::nullopt;
    return autofocus::DefocusUnits(*scale).convert(result.focusErrorPx, result.sigmaPx,
                                                   thetaDegrees);
}

std::string SummaryJsonLine(const autofocus::AutofocusResult &result, const DeviceOptions &options,
                            double thetaDegrees)
{
    QJsonObject object;
    const bool measureOnly = options.mode == DeviceOptions::Mode::MeasureBacklash;
    object[measureOnly ? "backlash" : "autofocus"] = autofocus::OutcomeName(result.outcome);
    object["position"] = result.position;
    object["start_position"] = result.startPosition;
    object["focus_error_px"] = result.hasReading ? QJsonValue(result.focusErrorPx) : QJsonValue();
    object["focus_error_sigma_px"] = result.hasReading ? QJsonValue(result.sigmaPx) : QJsonValue();
    object["exposures"] = result.exposures;
    object["failure"] = autofocus::FailureName(result.failure);
    object["message"] = QString::fromStdString(result.message);
    if (result.backlash)
    {
        object["backlash_steps"] = static_cast<int>(std::lround(result.backlash->steps));
        object["backlash_sigma_steps"] = static_cast<int>(std::lround(result.backlash->sigmaSteps));
    }
    if (result.line)
        object["steps_per_px"] = result.line->stepsPerPixel();
    if (const auto defocus = DefocusOf(result, options, thetaDegrees))
    {
        object["defocus_um"] = defocus->microns;
        object["critical_zone_um"] = defocus->criticalZoneMicrons;
        object["verdict"] = autofocus::VerdictName(defocus->verdict);
    }
    return Compact(object);
}

std::string SummaryTableLine(const autofocus::AutofocusResult &result, const DeviceOptions &options,
                             double thetaDegrees)
{
    if (result.outcome == autofocus::AutofocusResult::Outcome::Measured && result.backlash)
        return Printf("backlash measured: %.0f +- %.0f steps (%d exposures; the focuser is back "
                      "at %d)",
                      result.backlash->steps, result.backlash->sigmaSteps, result.exposures,
                      result.position);
    std::string line = Printf("%s at %d (started at %d)", autofocus::OutcomeName(result.outcome),
                              result.position, result.startPosition);
    if (result.hasReading)
        line += Printf(", e = %+.3f +- %.3f px", result.focusErrorPx, result.sigmaPx);
    line += Printf(", %d exposures", result.exposures);
    if (result.line)
        line += Printf(", %.1f steps per px", result.line->stepsPerPixel());
    if (result.backlash)
        line += Printf(", backlash measured: %.0f +- %.0f steps", result.backlash->steps,
                       result.backlash->sigmaSteps);
    if (const auto defocus = DefocusOf(result, options, thetaDegrees))
        line += Printf(", defocus %+.1f um (critical zone %.1f um)", defocus->microns,
                       defocus->criticalZoneMicrons);
    // Focused or measured says it all; otherwise the loop's reason follows.
    const bool succeeded = result.outcome == autofocus::AutofocusResult::Outcome::Focused ||
                           result.outcome == autofocus::AutofocusResult::Outcome::Measured;
    if (!succeeded && !result.message.empty())
        line += ": " + result.message;
    return line;
}

autofocus::AutofocusOptions LoopOptions(const DeviceOptions &options, const std::atomic<bool> &stop)
{
    autofocus::AutofocusOptions loop;
    loop.rangeSteps = options.rangeSteps;
    loop.backlashSteps = options.backlashSteps; // empty: the loop asks the focuser, or measures
    loop.tolerancePx = options.tolerancePx;
    loop.exposureSeconds = options.exposureSeconds;
    loop.stop = &stop;
    return loop;
}

} // namespace

int RunAutofocus(autofocus::FocusCamera &camera, autofocus::Focuser &focuser,
                 const std::function<std::optional<devices::DeviceError>()> &deviceFault,
                 const DeviceOptions &options, std::ostream &out, std::ostream &err,
                 const ReadingSink &readings)
{
    std::atomic<bool> stop{false};
    autofocus::AutofocusLoop loop(camera, focuser, LoopOptions(options, stop));
    const bool measureOnly = options.mode == DeviceOptions::Mode::MeasureBacklash;
    if (!options.json)
        out << Printf("%8s %10s  %-18s  %-11s %-12s %s", "EXPOSURE", "POSITION",
                      "ERROR +- SIGMA (px)", "STATUS", "STEP", "MESSAGE")
            << "\n";
    // The summary's defocus uses the spikes' half-angle as the last reading measured it.
    double theta = 20.0;
    loop.onProgress(
        [&](const autofocus::AutofocusProgress &progress)
        {
            if (progress.reading.ok())
                theta = progress.reading.theta;
            out << (options.json ? ProgressJsonLine(progress) : ProgressTableLine(progress))
                << "\n";
            out.flush();
            if (readings)
                readings(ProgressJsonObject(progress));
        });
    autofocus::AutofocusResult result;
    {
        // The loop sees the flag before its next step; abort() halts the motion and ends the
        // wait in progress now.
        StopSignal signal(
            [&]
            {
                stop = true;
                focuser.abort();
            });
        result = measureOnly ? loop.measureBacklash() : loop.run();
    }
    out << (options.json ? SummaryJsonLine(result, options, theta)
                         : SummaryTableLine(result, options, theta))
        << "\n";
    out.flush();
    if (result.outcome == autofocus::AutofocusResult::Outcome::Focused ||
        result.outcome == autofocus::AutofocusResult::Outcome::Measured)
        return kAllRead;
    if (result.outcome == autofocus::AutofocusResult::Outcome::Failed)
        if (const std::optional<devices::DeviceError> fault = deviceFault())
        {
            err << "sparvel-focus: " << fault->message << "\n";
            return kUnreadableOrBadUsage;
        }
    return kSomeWithoutReading;
}

} // namespace focuscli

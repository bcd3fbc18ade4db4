#include "focuscli/AutofocusRun.h"

#include "autofocus/AutofocusLoop.h"
#include "focuscli/FocusCommand.h"
#include "focuscli/StopSignal.h"
#include "record/ReadingRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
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

std::string SummaryJsonLine(const autofocus::AutofocusResult &result, const DeviceOptions &options)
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
    if (const auto &defocus = result.defocus)
    {
        object["defocus_um"] = defocus->microns;
        object["critical_zone_um"] = defocus->criticalZoneMicrons;
        object["verdict"] = autofocus::VerdictName(defocus->verdict);
    }
    return Compact(object);
}

std::string SummaryTableLine(const autofocus::AutofocusResult &result)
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
    if (const auto &defocus = result.defocus)
        line += Printf(", defocus %+.1f um (critical zone %.1f um)", defocus->microns,
                       defocus->criticalZoneMicrons);
    // Focused or measured says it all; otherwise the loop's reason follows.
    const bool succeeded = result.outcome == autofocus::AutofocusResult::Outcome::Focused ||
                           result.outcome == autofocus::AutofocusResult::Outcome::Measured;
    if (!succeeded && !result.message.empty())
        line += ": " + result.message;
    return line;
}

} // namespace

int RunAutofocus(autofocus::FocusCamera &camera, autofocus::Focuser &focuser,
                 const std::function<std::optional<devices::DeviceError>()> &deviceFault,
                 const DeviceOptions &options, std::ostream &out, std::ostream &err,
                 const ReadingSink &readings)
{
    autofocus::AutofocusLoop loop(camera, focuser, options.loopOptions());
    const bool measureOnly = options.mode == DeviceOptions::Mode::MeasureBacklash;
    if (!options.json)
        out << Printf("%8s %10s  %-18s  %-11s %-12s %s", "EXPOSURE", "POSITION",
                      "ERROR +- SIGMA (px)", "STATUS", "STEP", "MESSAGE")
            << "\n";
    loop.onProgress(
        [&](const autofocus::AutofocusProgress &progress)
        {
            out << (options.json ? ProgressJsonLine(progress) : ProgressTableLine(progress))
                << "\n";
            out.flush();
            if (readings)
                readings(ProgressJsonObject(progress));
        });
    autofocus::AutofocusResult result;
    {
        // The loop stops before its next step, and the motion and the wait in progress end now.
        StopSignal signal([&] { loop.requestStop(); });
        result = measureOnly ? loop.measureBacklash() : loop.run();
    }
    out << (options.json ? SummaryJsonLine(result, options) : SummaryTableLine(result)) << "\n";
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

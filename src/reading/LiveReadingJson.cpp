#include "reading/LiveReadingJson.h"

#include "reading/ReadingHistory.h"
#include "reading/StatusWords.h"

#include <QJsonArray>

namespace reading
{

namespace
{

QJsonValue NumberIf(bool present, double value)
{
    return present ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonValue PairIf(bool present, double first, double second)
{
    return present ? QJsonValue(QJsonArray{first, second}) : QJsonValue(QJsonValue::Null);
}

QString StatusOf(const LiveReading &result)
{
    return SourceStatusName(result, QStringLiteral("unreadable"));
}

QString MessageOf(const LiveReading &result)
{
    if (!result.captured)
        return result.captureProblem;
    if (!result.statusWords.isEmpty())
        return result.statusWords;
    return QString::fromStdString(result.reading.message);
}

} // namespace

QJsonObject LiveReadingJson(const LiveReading &result, std::optional<double> mean, int meanCount,
                            double tolerancePx)
{
    const bool ok = result.captured && result.reading.ok();
    const focus::FocusReading &r = result.reading;
    QJsonObject object;
    object["status"] = StatusOf(result);
    object["message"] = MessageOf(result);
    object["focus_error_px"] = NumberIf(ok, r.focusError);
    object["focus_error_sigma_px"] = NumberIf(ok, r.focusErrorSigma);
    object["phi_central"] = NumberIf(ok, r.phiCentral);
    object["phi_outer"] = PairIf(ok, r.phiOuter[0], r.phiOuter[1]);
    object["theta"] = NumberIf(ok, r.theta);
    object["star_xy"] = PairIf(ok, r.star.x, r.star.y);
    object["crossing_xy"] = PairIf(ok, r.crossing.x, r.crossing.y);
    object["mean_px"] = NumberIf(mean.has_value(), mean.value_or(0.0));
    object["mean_count"] = meanCount;
    object["tolerance_px"] = tolerancePx;
    // The numbers above in this unit; the screen's turned into the camera's at its view zoom.
    object["unit"] = UnitName(result.unit);
    const bool screen = result.unit == ErrorUnit::ScreenPixels || result.viewZoom != 1.0;
    object["view_zoom_percent"] =
        screen ? QJsonValue(qRound(result.viewZoom * 100)) : QJsonValue(QJsonValue::Null);
    object["zoom_seen_percent"] =
        result.zoomSeen ? QJsonValue(*result.zoomSeen * 100) : QJsonValue(QJsonValue::Null);
    object["verdict"] = !mean ? QJsonValue(QJsonValue::Null)
                              : QJsonValue(ReadingHistory::InFocus(mean, tolerancePx)
                                               ? QStringLiteral("in focus")
                                               : QStringLiteral("out of focus"));
    return object;
}

} // namespace reading

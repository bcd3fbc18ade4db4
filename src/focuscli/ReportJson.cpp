#include "focuscli/ReportJson.h"

#include "focuscli/ThreePatternWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace focuscli
{

namespace
{

QJsonValue Number(bool present, double value)
{
    return present ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonValue Pair(bool present, double first, double second)
{
    return present ? QJsonValue(QJsonArray{first, second}) : QJsonValue(QJsonValue::Null);
}

// Only what the header gives: a PNG's line stays as it was.
void AddHeader(const imagefiles::FrameHeader &header, QJsonObject &object)
{
    if (header.filter)
        object["filter"] = QString::fromStdString(*header.filter);
    if (header.focuserPosition)
        object["focuser_position"] = *header.focuserPosition;
    if (header.focuserTemperature)
        object["focuser_temperature"] = *header.focuserTemperature;
    if (header.exposureSeconds)
        object["exposure_s"] = *header.exposureSeconds;
    if (header.dateObs)
        object["date_obs"] = QString::fromStdString(*header.dateObs);
}

// What of the spikes was left out because it did not follow their profile, spike by spike.
QJsonObject SetAsideObject(const focus::FocusReading &r)
{
    static const char *const names[3] = {"central", "outer_1", "outer_2"};
    QJsonObject object;
    object["what"] = "pixels along the spikes that do not follow their profile: drawn over the "
                     "view (text, boxes, lines) or another star's light";
    int pieces = 0, pixels = 0;
    QJsonObject spikes;
    for (int i = 0; i < 3; ++i)
    {
        const focus::SpikeSetAside &s = r.setAside[std::size_t(i)];
        pieces += s.pieces;
        pixels += s.pixels;
        spikes[names[i]] = QJsonObject{
            {"pieces", s.pieces}, {"pixels", s.pixels}, {"pieces_measured", s.examined}};
    }
    object["pieces"] = pieces;
    object["pixels"] = pixels;
    object["spikes"] = spikes;
    return object;
}

// Each of the three patterns, in the order of their angles: its reading, or why there is none.
QJsonArray SubPatternsArray(const focus::ThreePatternReading &three)
{
    QJsonArray patterns;
    for (const focus::SubPatternReading &s : three.subPatterns)
    {
        QJsonObject object{{"phi_central", s.phiCentral},
                           {"focus_error_px", Number(s.read, s.focusError)},
                           {"focus_error_sigma_px", Number(s.read, s.focusErrorSigma)}};
        if (!s.read)
            object["message"] = QString::fromStdString(s.message);
        patterns.append(object);
    }
    return patterns;
}

QJsonObject CollimationObject(const focus::ThreePatternReading &three)
{
    const focus::CollimationReading &c = three.collimation;
    return {{"error_px", c.errorPx},
            {"sigma_px", c.sigmaPx},
            {"angle_deg", c.angleDeg},
            {"collimated", c.collimated},
            {"pattern_most_off", c.mostOff},
            {"words", QString::fromStdString(CollimationWords(three))}};
}

} // namespace

QJsonObject ReportJsonObject(const FileReport &report)
{
    const bool ok = report.hasReading();
    const focus::FocusReading &r = report.reading;
    QJsonObject object;
    object["file"] = QString::fromStdString(report.file);
    object["status"] = FileStatusWord(report.status);
    object["message"] = QString::fromStdString(report.message);
    object["focus_error_px"] = Number(ok, r.focusError);
    object["focus_error_sigma_px"] = Number(ok, r.focusErrorSigma);
    object["phi_central"] = Number(ok, r.phiCentral);
    object["phi_outer"] = Pair(ok, r.phiOuter[0], r.phiOuter[1]);
    object["theta"] = Number(ok, r.theta);
    object["star_xy"] = Pair(ok, r.star.x, r.star.y);
    object["crossing_xy"] = Pair(ok, r.crossing.x, r.crossing.y);
    AddHeader(report.header, object);
    // Only what was judged: scripts that never ask see the fields they always saw.
    if (report.defocus)
    {
        object["defocus_um"] = report.defocus->microns;
        object["defocus_sigma_um"] = report.defocus->sigmaMicrons;
        object["critical_zone_um"] = report.defocus->criticalZoneMicrons;
    }
    if (report.tolerancePx)
        object["tolerance_px"] = *report.tolerancePx;
    if (report.verdict)
        object["verdict"] = autofocus::VerdictName(*report.verdict);
    if (r.setAsidePieces() > 0)
        object["set_aside"] = SetAsideObject(r);
    // Only for a frame of three patterns: an ordinary mask's line stays as it was.
    if (r.threePatterns)
    {
        object["sub_patterns"] = SubPatternsArray(*r.threePatterns);
        object["collimation"] = ok && r.threePatterns->allRead
                                    ? QJsonValue(CollimationObject(*r.threePatterns))
                                    : QJsonValue(QJsonValue::Null);
    }
    return object;
}

namespace
{

std::string Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

std::string ReportJsonLine(const FileReport &report)
{
    return Compact(ReportJsonObject(report));
}

QJsonObject FrameJsonObject(int frame, std::optional<int> position, const FileReport &report)
{
    QJsonObject object = ReportJsonObject(report);
    object.remove("file");
    object["frame"] = frame;
    if (position)
        object["position"] = *position;
    return object;
}

std::string FrameJsonLine(int frame, std::optional<int> position, const FileReport &report)
{
    return Compact(FrameJsonObject(frame, position, report));
}

} // namespace focuscli

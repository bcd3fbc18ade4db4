#include "focuscli/FieldReport.h"

#include <QJsonArray>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

namespace focuscli
{

namespace
{
const char *const CornerNames[4] = {"top_left", "top_right", "bottom_left", "bottom_right"};
const char *const CornerWords[4] = {"top left", "top right", "bottom left", "bottom right"};

std::string ComaWarning(const field::MapValue &pattern)
{
    char line[400];
    std::snprintf(line, sizeof line,
                  "the focus error changes over the field in a pattern no tilt makes (%.3f +- "
                  "%.3f px at the corners, growing with the distance from the centre): coma, as "
                  "of a fast telescope without a corrector, whose share across the field reads "
                  "as a tilt of its own; square the sensor with a coma corrector in place",
                  pattern.focusError, pattern.sigma);
    return line;
}

std::string Format(const char *format, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char line[200];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    return line;
}

std::optional<autofocus::Defocus>
Microns(const field::MapValue &v, const std::optional<autofocus::OpticsScale> &scale, double theta)
{
    return autofocus::DefocusOf(scale, v.focusError, v.sigma, theta);
}

QJsonObject ValueJson(const field::MapValue &v, const std::optional<autofocus::OpticsScale> &scale,
                      double theta)
{
    QJsonObject o{{"focus_error_px", v.focusError}, {"sigma_px", v.sigma}};
    if (const auto d = Microns(v, scale, theta))
    {
        o["defocus_um"] = d->microns;
        o["sigma_um"] = d->sigmaMicrons;
    }
    return o;
}

std::string ValueText(const field::MapValue &v, const std::optional<autofocus::OpticsScale> &scale,
                      double theta)
{
    std::string text = Format("%+.3f +- %.3f px", v.focusError, v.sigma);
    if (const auto d = Microns(v, scale, theta))
        text += Format(" (%+.1f +- %.1f um)", d->microns, d->sigmaMicrons);
    return text;
}

// The tilt's size (px of e per 1000 px across) and the direction it grows in, image degrees.
struct Tilt
{
    double size = 0.0, sigma = 0.0, axis = 0.0;
};

Tilt TiltOf(const field::FieldMap &map)
{
    const field::MapValue tx = map.coefficient(1), ty = map.coefficient(2);
    const std::size_t n = map.coefficients.size();
    const double cov = map.covariance[1 * n + 2];
    Tilt t;
    const double size = std::hypot(tx.focusError, ty.focusError);
    t.size = 1000.0 * size;
    const double var = size > 0.0 ? (tx.focusError * tx.focusError * tx.sigma * tx.sigma +
                                     ty.focusError * ty.focusError * ty.sigma * ty.sigma +
                                     2.0 * tx.focusError * ty.focusError * cov) /
                                        (size * size)
                                  : 0.5 * (tx.sigma * tx.sigma + ty.sigma * ty.sigma);
    t.sigma = 1000.0 * std::sqrt(std::max(0.0, var));
    t.axis = std::atan2(ty.focusError, tx.focusError) * 180.0 / std::numbers::pi;
    if (t.axis < 0.0)
        t.axis += 360.0;
    return t;
}

QJsonObject MapJson(const field::FieldMap &map, const std::optional<autofocus::OpticsScale> &scale,
                    double theta)
{
    QJsonObject f{{"centre", ValueJson(map.centre(), scale, theta)}, {"stars_used", map.starsUsed}};
    const auto corners = map.corners();
    for (int i = 0; i < 4; ++i)
        f[CornerNames[i]] = ValueJson(corners[i], scale, theta);
    f["curvature_px"] = map.curvatureFitted() ? QJsonValue(map.coefficient(3).focusError)
                                              : QJsonValue(QJsonValue::Null);
    const Tilt t = TiltOf(map);
    f["tilt"] = QJsonObject{{"px_per_1000_px", QJsonArray{t.size, t.sigma}}, {"axis_deg", t.axis}};
    QJsonArray warnings;
    if (map.comaWarning)
        warnings.append(QString::fromStdString(ComaWarning(*map.comaPattern)));
    f["warnings"] = warnings;
    return f;
}

std::string MapText(const field::FieldMap &map, const std::optional<autofocus::OpticsScale> &scale,
                    double theta)
{
    std::ostringstream out;
    out << "  centre        " << ValueText(map.centre(), scale, theta) << "\n";
    const auto corners = map.corners();
    for (int i = 0; i < 4; ++i)
    {
        std::string name = CornerWords[i];
        name.resize(14, ' ');
        out << "  " << name << ValueText(corners[i], scale, theta) << "\n";
    }
    const Tilt t = TiltOf(map);
    out << Format("  tilt: %.3f +- %.3f px of focus error per 1000 px, growing towards %.0f deg "
                  "(image degrees from +x towards +y)\n",
                  t.size, t.sigma, t.axis);
    if (map.curvatureFitted())
    {
        const field::MapValue k = map.coefficient(3);
        out << Format("  curvature: %+.3f +- %.3f px at the corners\n", k.focusError, k.sigma);
    }
    out << "  " << map.starsUsed << " stars used\n";
    if (map.comaWarning)
        out << "  warning: " << ComaWarning(*map.comaPattern) << "\n";
    return out.str();
}
} // namespace

std::string FieldReport::message() const
{
    if (!error.empty())
        return error;
    if (!reading.anglesKnown)
        return reading.message;
    return map.fitted ? std::string() : map.message;
}

std::string FieldSeriesReport::message() const
{
    if (!series.map.fitted)
        return series.map.message;
    return why;
}

QJsonObject FieldReportJson(const FieldReport &report)
{
    QJsonObject o{{"file", QString::fromStdString(report.file)}};
    if (report.reading.anglesKnown)
        o["phi_central"] = report.reading.phiCentral;
    else
        o["phi_central"] = QJsonValue::Null;
    QJsonArray stars;
    for (const field::StarReading &s : report.reading.stars)
    {
        QJsonObject star{{"star_xy", QJsonArray{s.star.x, s.star.y}}, {"used", s.used}};
        star["focus_error_px"] = s.read ? QJsonValue(s.focusError) : QJsonValue::Null;
        star["focus_error_sigma_px"] = s.read ? QJsonValue(s.focusErrorSigma) : QJsonValue::Null;
        if (!s.reason.empty())
            star["reason"] = QString::fromStdString(s.reason);
        stars.append(star);
    }
    o["stars"] = stars;
    if (report.focuserPosition)
        o["focuser_position"] = *report.focuserPosition;
    if (!report.map.fitted)
    {
        o["field"] = QJsonValue::Null;
        o["message"] = QString::fromStdString(report.message());
        return o;
    }
    o["field"] = MapJson(report.map, report.scale, report.reading.theta);
    return o;
}

QJsonObject FieldSeriesJson(const FieldSeriesReport &report)
{
    QJsonObject o{{"series", true}, {"frames", report.frames}};
    const field::FieldMap &map = report.series.map;
    o["field"] = map.fitted ? QJsonValue(MapJson(map, report.scale, report.theta))
                            : QJsonValue(QJsonValue::Null);
    if (map.fitted && map.steps)
        o["px_per_step"] = QJsonArray{map.pxPerStep().focusError, map.pxPerStep().sigma};
    else
        o["px_per_step"] = QJsonValue::Null;
    if (report.sensor)
        o["sensor_um_per_px"] = report.sensor->micronsPerPx;
    QJsonArray screws;
    for (const field::ScrewTurn &t : report.screws)
        screws.append(QJsonObject{
            {"angle_deg", t.angleDeg}, {"turns", t.turns}, {"sigma_turns", t.sigmaTurns}});
    o["screws"] = report.screws.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(screws);
    if (const std::string m = report.message(); !m.empty())
        o["message"] = QString::fromStdString(m);
    return o;
}

std::string FieldReportText(const FieldReport &report)
{
    std::ostringstream out;
    out << report.file << ":\n";
    if (!report.error.empty())
        return out.str() + "  " + report.error + "\n";
    int read = 0;
    for (const field::StarReading &s : report.reading.stars)
        read += s.read;
    if (report.reading.anglesKnown)
        out << Format("  central spike at %.2f deg; ", report.reading.phiCentral) << read << " of "
            << report.reading.stars.size() << " stars read\n";
    if (!report.map.fitted)
        return out.str() + "  no map: " + report.message() + "\n";
    out << MapText(report.map, report.scale, report.reading.theta);
    return out.str();
}

std::string FieldSeriesText(const FieldSeriesReport &report)
{
    std::ostringstream out;
    out << "series of " << report.frames << " frames, at the first frame's focuser position:\n";
    const field::FieldMap &map = report.series.map;
    if (!map.fitted)
        return out.str() + "  no map: " + map.message + "\n";
    out << MapText(map, report.scale, report.theta);
    if (map.steps)
        out << Format("  %.5f +- %.5f px per focuser step\n", map.pxPerStep().focusError,
                      map.pxPerStep().sigma);
    if (report.sensor)
        out << (report.sensor->micronsPerPx > 0 ? "  a positive focus error is the sensor beyond "
                                                  "focus (too far from the telescope)\n"
                                                : "  a positive focus error is the sensor short of "
                                                  "focus (too near the telescope)\n");
    for (const field::ScrewTurn &t : report.screws)
        out << Format("  screw at %.0f deg: %+.3f +- %.3f turns (%+.0f deg); ", t.angleDeg, t.turns,
                      t.sigmaTurns, 360.0 * t.turns)
            << "positive moves the sensor there towards the telescope\n";
    if (!report.why.empty())
        out << "  " << report.why << "\n";
    return out.str();
}

namespace
{
const char *const kMaskDisagrees =
    "the maps disagree beyond their sigmas with the mask turned: part of what reads as tilt is "
    "the optics (coma, a mask off centre), not the sensor";
} // namespace

QJsonObject FieldMaskCheckJson(const FieldMaskCheckReport &report)
{
    const field::MaskTurnCheck &c = report.check;
    QJsonObject o{
        {"mask_check", true}, {"frames", report.frames}, {"turned_frames", report.turnedFrames}};
    o["field"] = c.compared ? QJsonValue(MapJson(c.sensor, report.scale, report.theta))
                            : QJsonValue(QJsonValue::Null);
    o["optical"] = c.compared ? QJsonValue(MapJson(c.optical, report.scale, report.theta))
                              : QJsonValue(QJsonValue::Null);
    o["chi2"] = c.compared ? QJsonValue(c.chi2) : QJsonValue(QJsonValue::Null);
    o["agree"] = c.compared ? QJsonValue(!c.disagree) : QJsonValue(QJsonValue::Null);
    QJsonArray warnings;
    if (c.compared && c.disagree)
        warnings.append(kMaskDisagrees);
    o["warnings"] = warnings;
    if (!c.compared)
        o["message"] = QString::fromStdString(c.message);
    return o;
}

std::string FieldMaskCheckText(const FieldMaskCheckReport &report)
{
    const field::MaskTurnCheck &c = report.check;
    std::ostringstream out;
    out << "the sensor's own map (" << report.frames << " frames as they are, "
        << report.turnedFrames << " with the mask turned by 180 degrees):\n";
    if (!c.compared)
        return out.str() + "  no comparison: " + c.message + "\n";
    out << MapText(c.sensor, report.scale, report.theta);
    out << "what the optics add, the same with the mask either way:\n";
    const field::MapValue centre = c.optical.centre();
    out << "  centre        " << ValueText(centre, report.scale, report.theta) << "\n";
    const Tilt t = TiltOf(c.optical);
    out << Format("  tilt: %.3f +- %.3f px per 1000 px towards %.0f deg; chi2 %.1f of 3 degrees\n",
                  t.size, t.sigma, t.axis, c.chi2);
    if (c.disagree)
        out << "  warning: " << kMaskDisagrees << "\n";
    else
        out << "  the maps agree: the tilt is the sensor's\n";
    return out.str();
}

} // namespace focuscli

#include "focuscli/FieldReport.h"

#include <QJsonArray>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace focuscli
{

namespace
{
const char *const CornerNames[4] = {"top_left", "top_right", "bottom_left", "bottom_right"};
const char *const CornerWords[4] = {"top left", "top right", "bottom left", "bottom right"};

QJsonObject ValueJson(const field::MapValue &v, const FieldReport &report)
{
    QJsonObject o{{"focus_error_px", v.focusError}, {"sigma_px", v.sigma}};
    if (report.scale)
    {
        const autofocus::Defocus d = autofocus::DefocusUnits(*report.scale)
                                         .convert(v.focusError, v.sigma, report.reading.theta);
        o["defocus_um"] = d.microns;
        o["sigma_um"] = d.sigmaMicrons;
    }
    return o;
}

std::string ValueText(const field::MapValue &v, const FieldReport &report)
{
    char line[160];
    std::snprintf(line, sizeof line, "%+.3f +- %.3f px", v.focusError, v.sigma);
    std::string text = line;
    if (report.scale)
    {
        const autofocus::Defocus d = autofocus::DefocusUnits(*report.scale)
                                         .convert(v.focusError, v.sigma, report.reading.theta);
        std::snprintf(line, sizeof line, " (%+.1f +- %.1f um)", d.microns, d.sigmaMicrons);
        text += line;
    }
    return text;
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
    if (!report.map.fitted)
    {
        o["field"] = QJsonValue::Null;
        o["message"] = QString::fromStdString(report.message());
        return o;
    }
    QJsonObject f{{"centre", ValueJson(report.map.centre(), report)},
                  {"stars_used", report.map.starsUsed}};
    const auto corners = report.map.corners();
    for (int i = 0; i < 4; ++i)
        f[CornerNames[i]] = ValueJson(corners[i], report);
    f["curvature_px"] = report.map.curvatureFitted()
                            ? QJsonValue(report.map.coefficient(3).focusError)
                            : QJsonValue(QJsonValue::Null);
    o["field"] = f;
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
    {
        char line[160];
        std::snprintf(line, sizeof line, "  central spike at %.2f deg; %d of %zu stars read\n",
                      report.reading.phiCentral, read, report.reading.stars.size());
        out << line;
    }
    if (!report.map.fitted)
        return out.str() + "  no map: " + report.message() + "\n";
    out << "  centre        " << ValueText(report.map.centre(), report) << "\n";
    const auto corners = report.map.corners();
    for (int i = 0; i < 4; ++i)
    {
        std::string name = CornerWords[i];
        name.resize(14, ' ');
        out << "  " << name << ValueText(corners[i], report) << "\n";
    }
    const field::MapValue tx = report.map.coefficient(1), ty = report.map.coefficient(2);
    const double across =
        std::hypot(tx.focusError * report.map.width, ty.focusError * report.map.height);
    char line[200];
    std::snprintf(line, sizeof line,
                  "  tilt: %.3f px from edge to edge along x (+- %.3f), %.3f along y (+- %.3f); "
                  "%.3f px corner to corner at most\n",
                  tx.focusError * report.map.width, tx.sigma * report.map.width,
                  ty.focusError * report.map.height, ty.sigma * report.map.height, across);
    out << line;
    if (report.map.curvatureFitted())
    {
        const field::MapValue k = report.map.coefficient(3);
        std::snprintf(line, sizeof line, "  curvature: %+.3f +- %.3f px at the corners\n",
                      k.focusError, k.sigma);
        out << line;
    }
    out << "  " << report.map.starsUsed << " stars used. One frame cannot tell which side of focus "
        << "the sensor is: a series at two focuser positions tells it.\n";
    return out.str();
}

} // namespace focuscli

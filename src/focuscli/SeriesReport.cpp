#include "focuscli/SeriesReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstdio>

namespace focuscli
{

namespace
{

void Put(QJsonObject &object, const QString &key, const night::Learned &learned)
{
    if (learned.estimate)
    {
        object[key] = QJsonArray{learned.estimate->value, learned.estimate->sigma};
        return;
    }
    object[key] = QJsonValue(QJsonValue::Null);
    object[key + "_reason"] = QString::fromStdString(learned.reason);
}

std::string Printf(const char *format, auto... values)
{
    char text[200];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string Said(const night::Learned &learned, const char *format)
{
    if (!learned.estimate)
        return "unknown: " + learned.reason;
    return Printf(format, learned.estimate->value, learned.estimate->sigma);
}

} // namespace

std::string FilterName(const std::string &filter)
{
    return filter.empty() ? "none" : filter;
}

QJsonObject SeriesJsonObject(const night::NightFit &fit)
{
    QJsonObject object;
    object["series"] = true;
    object["frames"] = fit.frames;
    object["frames_used"] = fit.framesUsed;
    QJsonArray setAside;
    for (const std::string &label : fit.setAside)
        setAside.append(QString::fromStdString(label));
    object["set_aside"] = setAside;
    if (!fit.reason.empty())
        object["reason"] = QString::fromStdString(fit.reason);
    object["reference_filter"] =
        fit.filters.empty() ? QJsonValue(QJsonValue::Null)
                            : QJsonValue(QString::fromStdString(FilterName(fit.referenceFilter)));
    object["reference_temperature"] = fit.referenceTemperature
                                          ? QJsonValue(*fit.referenceTemperature)
                                          : QJsonValue(QJsonValue::Null);
    object["reduced_chi2"] = fit.reducedChiSquare;
    Put(object, "px_per_step", fit.pxPerStep);
    Put(object, "steps_per_degree", fit.stepsPerDegree);
    QJsonObject filters;
    for (const night::FilterFit &filter : fit.filters)
    {
        QJsonObject one;
        one["frames"] = filter.frames;
        Put(one, "focus_error_px", filter.focusErrorPx);
        Put(one, "offset_steps", filter.offsetSteps);
        Put(one, "best_focus_steps", filter.bestFocusSteps);
        filters[QString::fromStdString(FilterName(filter.name))] = one;
    }
    object["filters"] = filters;
    return object;
}

std::string SeriesJsonLine(const night::NightFit &fit)
{
    return QJsonDocument(SeriesJsonObject(fit)).toJson(QJsonDocument::Compact).toStdString();
}

std::string SeriesWords(const night::NightFit &fit)
{
    std::string words = "\nWhat the series teaches (" + std::to_string(fit.framesUsed) + " of " +
                        std::to_string(fit.frames) + " frames used";
    if (!fit.setAside.empty())
        words += ", " + std::to_string(fit.setAside.size()) + " set aside far off the others";
    words += "):\n";
    if (!fit.reason.empty())
        return words + "  nothing: " + fit.reason + "\n";
    words += "  focus error per focuser step: " + Said(fit.pxPerStep, "%.5f +- %.5f px") + "\n";
    words += "  best focus drift: " + Said(fit.stepsPerDegree, "%+.2f +- %.2f steps per degree C");
    if (fit.stepsPerDegree.estimate && fit.referenceTemperature)
        words += Printf(" (best focus moves this much as the temperature rises; from %.1f C)",
                        *fit.referenceTemperature);
    words += "\n";
    words += "  filter offsets from " + FilterName(fit.referenceFilter) +
             " (from one filter to another, move the focuser by the difference):\n";
    for (std::size_t i = 0; i < fit.filters.size(); ++i)
    {
        const night::FilterFit &filter = fit.filters[i];
        const std::string offset = i == 0 && filter.offsetSteps.estimate
                                       ? std::string("0 (the reference)")
                                       : Said(filter.offsetSteps, "%+.1f +- %.1f steps");
        words += Printf("    %-12s %3d frames  offset %s", FilterName(filter.name).c_str(),
                        filter.frames, offset.c_str());
        if (filter.bestFocusSteps.estimate)
            words += Printf(", best focus %.1f +- %.1f", filter.bestFocusSteps.estimate->value,
                            filter.bestFocusSteps.estimate->sigma);
        words += "\n";
    }
    return words;
}

} // namespace focuscli

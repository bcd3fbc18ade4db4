#include "focuscli/ReadingJudge.h"

#include "focuscli/FileReport.h"

#include <QString>
#include <cmath>

namespace focuscli
{

namespace
{

// As the verdict in micrometres: two sigmas of room either way.
constexpr double kVerdictSigmas = 2.0;

std::optional<double> PositiveNumber(const std::map<std::string, std::string> &keywords,
                                     const char *name)
{
    const auto found = keywords.find(name);
    if (found == keywords.end())
        return std::nullopt;
    bool ok = false;
    const double value = QString::fromStdString(found->second).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

focus::FrameOptics OpticsFromKeywords(const std::map<std::string, std::string> &keywords)
{
    focus::FrameOptics optics;
    optics.pixelSizeMicrons = PositiveNumber(keywords, "XPIXSZ");
    optics.focalLengthMillimetres = PositiveNumber(keywords, "FOCALLEN");
    optics.apertureMillimetres = PositiveNumber(keywords, "APTDIA");
    return optics;
}

autofocus::Defocus::Verdict ToleranceVerdict(double focusErrorPx, double sigmaPx,
                                             double tolerancePx)
{
    const double margin = kVerdictSigmas * sigmaPx;
    if (std::abs(focusErrorPx) + margin <= tolerancePx)
        return autofocus::Defocus::Verdict::InFocus;
    if (std::abs(focusErrorPx) - margin > tolerancePx)
        return autofocus::Defocus::Verdict::OutOfFocus;
    return autofocus::Defocus::Verdict::CannotTell;
}

void Judge(FileReport &report, const focus::FrameOptics &optics, const JudgingOptions &options)
{
    report.tolerancePx = options.tolerancePx;
    if (!report.hasReading())
        return;
    const focus::FocusReading &r = report.reading;
    report.defocus = autofocus::DefocusOf(
        autofocus::OpticsScaleFrom(optics, options.pixelSizeMicrons, options.focalRatio),
        r.focusError, r.focusErrorSigma, r.theta);
    if (options.tolerancePx)
        report.verdict = ToleranceVerdict(r.focusError, r.focusErrorSigma, *options.tolerancePx);
    else if (report.defocus)
        report.verdict = report.defocus->verdict;
}

} // namespace focuscli

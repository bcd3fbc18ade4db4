#include "autofocus/DefocusUnits.h"

#include <cmath>
#include <numbers>

namespace autofocus
{
namespace
{
// How many sigmas of the defocus the verdict leaves room for.
constexpr double VerdictSigmas = 2.0;
} // namespace

std::optional<OpticsScale> OpticsScaleFrom(const focus::FrameOptics &optics,
                                           std::optional<double> pixelSizeMicrons,
                                           std::optional<double> focalRatio,
                                           double wavelengthMicrons)
{
    const std::optional<double> pixel =
        pixelSizeMicrons ? pixelSizeMicrons : optics.pixelSizeMicrons;
    std::optional<double> ratio = focalRatio;
    if (!ratio && optics.focalLengthMillimetres && optics.apertureMillimetres &&
        *optics.apertureMillimetres > 0.0)
        ratio = *optics.focalLengthMillimetres / *optics.apertureMillimetres;
    if (!pixel || !ratio || !(*pixel > 0.0) || !(*ratio > 0.0))
        return std::nullopt;
    OpticsScale scale;
    scale.pixelSizeMicrons = *pixel;
    scale.focalRatio = *ratio;
    scale.wavelengthMicrons = wavelengthMicrons;
    return scale;
}

const char *VerdictName(Defocus::Verdict verdict)
{
    switch (verdict)
    {
    case Defocus::Verdict::InFocus:
        return "in_focus";
    case Defocus::Verdict::OutOfFocus:
        return "out_of_focus";
    case Defocus::Verdict::CannotTell:
        return "cannot_tell";
    }
    return "cannot_tell";
}

double DefocusUnits::FocusErrorPerBlurRadius(double thetaDegrees, double obstruction)
{
    const double eps = obstruction;
    const double radial = eps > 0.0 ? (1.0 - eps * eps * eps) / (1.0 - eps * eps) : 1.0;
    const double centroid = 4.0 / (3.0 * std::numbers::pi) * radial;
    return centroid * (2.0 + std::tan(thetaDegrees * std::numbers::pi / 180.0));
}

double DefocusUnits::micronsPerPixel(double thetaDegrees) const
{
    const double micronsPerBlurPixel = 2.0 * scale_.focalRatio * scale_.pixelSizeMicrons;
    return micronsPerBlurPixel / FocusErrorPerBlurRadius(thetaDegrees, scale_.obstruction);
}

double DefocusUnits::criticalZoneMicrons() const
{
    return 4.88 * scale_.wavelengthMicrons * scale_.focalRatio * scale_.focalRatio;
}

Defocus DefocusUnits::convert(double focusErrorPx, double sigmaPx, double thetaDegrees) const
{
    Defocus defocus;
    const double factor = micronsPerPixel(thetaDegrees);
    defocus.microns = focusErrorPx * factor;
    defocus.sigmaMicrons = sigmaPx * factor;
    defocus.criticalZoneMicrons = criticalZoneMicrons();
    const double half = defocus.criticalZoneMicrons / 2.0;
    const double margin = VerdictSigmas * defocus.sigmaMicrons;
    if (std::abs(defocus.microns) + margin <= half)
        defocus.verdict = Defocus::Verdict::InFocus;
    else if (std::abs(defocus.microns) - margin > half)
        defocus.verdict = Defocus::Verdict::OutOfFocus;
    else
        defocus.verdict = Defocus::Verdict::CannotTell;
    return defocus;
}

std::optional<Defocus> DefocusOf(const std::optional<OpticsScale> &scale, double focusErrorPx,
                                 double sigmaPx, double thetaDegrees)
{
    if (!scale)
        return std::nullopt;
    return DefocusUnits(*scale).convert(focusErrorPx, sigmaPx, thetaDegrees);
}

} // namespace autofocus

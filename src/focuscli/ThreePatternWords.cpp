#include "focuscli/ThreePatternWords.h"

#include <cmath>
#include <cstdio>

namespace focuscli
{

namespace
{
// An angle in [0, 360) to the nearest degree, so that 359.9 reads 0, not 360.
double WholeDegrees(double degrees)
{
    return std::fmod(std::round(degrees), 360.0);
}
} // namespace

std::string CollimationWords(const focus::ThreePatternReading &three)
{
    const focus::CollimationReading &c = three.collimation;
    char text[320];
    if (c.collimated)
    {
        std::snprintf(text, sizeof text,
                      "collimated: the three patterns agree within their sigmas (%.3f +- %.3f px)",
                      c.errorPx, c.sigmaPx);
        return text;
    }
    const focus::SubPatternReading &off = three.subPatterns[std::size_t(c.mostOff)];
    std::snprintf(text, sizeof text,
                  "not collimated: %.3f +- %.3f px towards %.0f degrees in the image; the pattern "
                  "at %.0f degrees reads %.3f +- %.3f px %s the other two",
                  c.errorPx, c.sigmaPx, WholeDegrees(c.angleDeg), WholeDegrees(off.phiCentral),
                  std::abs(c.mostOffBy), c.mostOffSigma, c.mostOffBy > 0.0 ? "above" : "below");
    return text;
}

} // namespace focuscli

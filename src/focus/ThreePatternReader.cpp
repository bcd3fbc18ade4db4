#include "focus/ThreePatternReader.h"

#include "focus/ThreePatternSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace focus
{

namespace
{
// The other patterns' spikes are left out over this half-width about their coarse lines, which
// grows with the distance from the star as the coarse angle's error does (half a degree).
constexpr double HiddenHalfWidth = 7.0;
constexpr double HiddenGrowth = 0.01;
// Within this many core radii of the star nothing is hidden: the star must stay whole to be
// found, and the fit keeps out of the core anyway.
constexpr double OpenCore = 1.5;
// Each grating covers a third of the aperture at most, and its parts are wedges and segments:
// out of focus their spikes' cross-profiles are wide and lopsided, and the centre the reader fits
// is not quite the light's centroid, where geometric optics puts the line. On frames computed
// from such a pupil (fine slits, the star 1.5 to 3 px out of focus) the patterns' readings
// missed by up to 0.4 px against sigmas of 0.1: this much is added to each sigma (in quadrature).
constexpr double WedgeBias = 0.1;       // px
constexpr double WedgeBiasShare = 0.15; // of |e|
// An ordinary reading of one of the patterns lies this near it (degrees): the coarse search's
// step and slack.
constexpr double AgreeingAngle = 3.0;
// The three agree when their chi-square about the weighted mean (two degrees of freedom) stays
// under the level that chance exceeds as rarely as three sigmas do (0.27 %).
constexpr double CollimatedChiSquare = 11.83;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The frame with the spikes of the other two patterns left out.
FocusImage WithOnlyPattern(const FocusImage &image, const NineSpikes &nine, int keep)
{
    FocusImage only = image;
    if (only.ignore.empty())
        only.ignore.assign(only.pixels.size(), 0);
    const double open = OpenCore * nine.star.coreRadius + 2.0;
    for (int k = 0; k < 3; ++k)
    {
        if (k == keep || !nine.present[std::size_t(k)])
            continue;
        for (const SpikeLine &line : nine.lines[std::size_t(k)])
        {
            const double phi = Radians(line.phi);
            const double ux = std::cos(phi), uy = std::sin(phi);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                {
                    const double dx = x + 0.5 - line.point.x, dy = y + 0.5 - line.point.y;
                    const double across = std::abs(-uy * dx + ux * dy);
                    const double fromStar =
                        std::hypot(x + 0.5 - nine.star.centre.x, y + 0.5 - nine.star.centre.y);
                    if (fromStar > open && across <= HiddenHalfWidth + HiddenGrowth * fromStar)
                        only.ignore[std::size_t(y) * image.width + x] = 1;
                }
        }
    }
    return only;
}

// A reading's focus error along the normal of `direction` (degrees, any value).
double AlongDirection(const FocusReading &reading, double direction)
{
    const double a = Radians(reading.phiCentral), b = Radians(direction);
    const double alignment = std::cos(a) * std::cos(b) + std::sin(a) * std::sin(b);
    return alignment < 0.0 ? -reading.focusError : reading.focusError;
}

std::string PatternName(const SubPatternReading &sub)
{
    char text[64];
    std::snprintf(text, sizeof text, "the pattern at %.0f degrees", sub.phiCentral);
    return text;
}

FocusReading Refusal(ReadingStatus status, RefusalCode code, std::string message)
{
    FocusReading reading;
    reading.status = status;
    reading.refusal = code;
    reading.message = std::move(message);
    return reading;
}
// Whether the ordinary reading agrees with the patterns found: with none of its own (two patterns
// alone are taken only beside a reading), or with its three lines among theirs (one of the three
// patterns, or where theta is near 20 degrees and the nine lines lie evenly, a triple mixed from
// two of them).
bool Explains(const NineSpikes &nine, const FocusReading &one)
{
    if (!one.ok())
        return nine.present[0] && nine.present[1] && nine.present[2];
    const auto found = [&](double phi)
    {
        for (std::size_t k = 0; k < 3; ++k)
            if (nine.present[k])
                for (const SpikeLine &line : nine.lines[k])
                    if (std::abs(std::sin(Radians(phi - line.phi))) <
                        std::sin(Radians(AgreeingAngle)))
                        return true;
        return false;
    };
    return found(one.phiCentral) && found(one.phiOuter[0]) && found(one.phiOuter[1]);
}
} // namespace

void CombineThreePatterns(const ThreePatternReading &three, FocusReading &reading)
{
    double weights = 0.0, weighted = 0.0, plain = 0.0, plainVariance = 0.0;
    // The weighted mean only judges the agreement.
    double vx = 0.0, vy = 0.0, cxx = 0.0, cxy = 0.0, cyy = 0.0;
    for (const SubPatternReading &s : three.subPatterns)
    {
        const double w = 1.0 / (s.focusErrorSigma * s.focusErrorSigma);
        weights += w;
        weighted += w * s.focusError;
        plain += s.focusError / 3.0;
        plainVariance += s.focusErrorSigma * s.focusErrorSigma / 9.0;
        const double ux = std::cos(Radians(s.phiCentral)), uy = std::sin(Radians(s.phiCentral));
        // e_k = m + v . u_k with sum u_k = 0 and sum u_k u_k^T = 3/2: v = 2/3 sum e_k u_k.
        vx += 2.0 / 3.0 * s.focusError * ux;
        vy += 2.0 / 3.0 * s.focusError * uy;
        const double var = 4.0 / 9.0 * s.focusErrorSigma * s.focusErrorSigma;
        cxx += var * ux * ux;
        cxy += var * ux * uy;
        cyy += var * uy * uy;
    }
    const double mean = weighted / weights;
    CollimationReading &c = reading.threePatterns->collimation;
    c.chiSquare = 0.0;
    for (const SubPatternReading &s : three.subPatterns)
        c.chiSquare += std::pow((s.focusError - mean) / s.focusErrorSigma, 2);
    c.collimated = c.chiSquare <= CollimatedChiSquare;
    c.vx = vx;
    c.vy = vy;
    c.errorPx = std::hypot(vx, vy);
    c.angleDeg = std::fmod(std::atan2(vy, vx) * 180.0 / std::numbers::pi + 360.0, 360.0);
    // The sigma of |v| along v; with no direction to speak of, the mean of the two axes'.
    if (c.errorPx > 0.0)
    {
        const double nx = vx / c.errorPx, ny = vy / c.errorPx;
        c.sigmaPx = std::sqrt(nx * nx * cxx + 2.0 * nx * ny * cxy + ny * ny * cyy);
    }
    else
        c.sigmaPx = std::sqrt(0.5 * (cxx + cyy));
    // The pattern furthest from the other two.
    double furthest = -1.0;
    for (int k = 0; k < 3; ++k)
    {
        const SubPatternReading &s = three.subPatterns[std::size_t(k)];
        const SubPatternReading &a = three.subPatterns[std::size_t((k + 1) % 3)];
        const SubPatternReading &b = three.subPatterns[std::size_t((k + 2) % 3)];
        const double by = s.focusError - 0.5 * (a.focusError + b.focusError);
        const double sigma = std::sqrt(
            s.focusErrorSigma * s.focusErrorSigma +
            0.25 * (a.focusErrorSigma * a.focusErrorSigma + b.focusErrorSigma * b.focusErrorSigma));
        if (std::abs(by) / sigma > furthest)
        {
            furthest = std::abs(by) / sigma;
            c.mostOff = k;
            c.mostOffBy = by;
            c.mostOffSigma = sigma;
        }
    }
    // Their plain mean: e_k = m + v . u_k holds whatever the tilt, so m is the defocus alone. A
    // weighted mean would lean towards the best-read pattern's share of any miscollimation, one
    // that a pattern with a wide sigma can hide from the chi-square.
    reading.focusError = plain;
    reading.focusErrorSigma = std::sqrt(plainVariance);
}

std::optional<FocusReading> ReadThreePatterns(const FocusImage &image, const ReadOptions &options,
                                              const FocusReading &one)
{
    if (image.width < 32 || image.height < 32 ||
        image.pixels.size() != std::size_t(image.width) * image.height ||
        (!image.ignore.empty() && image.ignore.size() != image.pixels.size()))
        return std::nullopt;
    // A reading of an ordinary mask's frame is spared the search unless light lies where the
    // other patterns would.
    const bool lit = one.ok() && OtherPatternsLit(image, one);
    if (one.ok() && !lit)
        return std::nullopt;
    const NineSpikes nine = FindNineSpikes(image, options.starHint);
    if (nine.found == NineSpikes::Found::Nothing || !Explains(nine, one))
    {
        if (!lit)
            return std::nullopt;
        // The other patterns' light is there, but their lines could not be sorted out: the one
        // read is not the whole, so there is no number.
        FocusReading refused = Refusal(ReadingStatus::NoPattern, RefusalCode::PatternsNotToldApart,
                                       "three patterns around the star (a mask with a grating in "
                                       "each third), which could not be told apart");
        ThreePatternReading three;
        three.theta = one.theta;
        const std::array<double, 3> directions = ThreePatternDirections(one.phiCentral);
        for (std::size_t k = 0; k < 3; ++k)
        {
            three.subPatterns[k].phiCentral = directions[k];
            three.subPatterns[k].message = "not told apart from the others";
        }
        refused.threePatterns = three;
        return refused;
    }
    ThreePatternReading three;
    three.theta = nine.theta;
    for (int k = 0; k < 3; ++k)
        three.subPatterns[std::size_t(k)].phiCentral = nine.directions[std::size_t(k)];
    if (nine.found == NineSpikes::Found::TooFaint)
    {
        FocusReading refused = Refusal(ReadingStatus::TooFaint, RefusalCode::SpikesTooFaint,
                                       "three patterns around the star (a mask with a grating in "
                                       "each third), too faint to read");
        for (SubPatternReading &s : three.subPatterns)
            s.message = "too faint";
        refused.threePatterns = three;
        return refused;
    }
    std::array<FocusReading, 3> readings;
    std::string unread;
    ReadingStatus worst = ReadingStatus::Ok;
    for (int k = 0; k < 3; ++k)
    {
        if (!nine.present[std::size_t(k)])
        {
            SubPatternReading &s = three.subPatterns[std::size_t(k)];
            s.message = "its spikes are not found: covered, or off the frame";
            worst = ReadingStatus::NoPattern;
            unread += (unread.empty() ? "" : "; ") + PatternName(s) + ": " + s.message;
            continue;
        }
        ReadOptions one = options;
        one.starHint = nine.star.centre;
        one.knownLines = nine.lines[std::size_t(k)];
        readings[std::size_t(k)] = ReadFocus(WithOnlyPattern(image, nine, k), one);
        const FocusReading &r = readings[std::size_t(k)];
        SubPatternReading &s = three.subPatterns[std::size_t(k)];
        s.read = r.ok();
        if (r.ok())
            continue;
        s.message = r.message;
        if (worst == ReadingStatus::Ok || r.status == ReadingStatus::NoPattern)
            worst = r.status;
        unread += (unread.empty() ? "" : "; ") + PatternName(s) + ": " + r.message;
    }
    three.allRead = unread.empty();
    FocusReading reading;
    if (!three.allRead)
    {
        reading = Refusal(worst, RefusalCode::SubPatternUnread,
                          "of the three patterns around the star, " + unread);
        reading.threePatterns = three;
        return reading;
    }
    // The directions from the three measured lines together, exactly 120 degrees apart, and each
    // error along its own.
    double c = 0.0, sn = 0.0;
    for (const FocusReading &r : readings)
    {
        c += std::cos(Radians(6.0 * r.phiCentral));
        sn += std::sin(Radians(6.0 * r.phiCentral));
    }
    const std::array<double, 3> directions =
        ThreePatternDirections(std::atan2(sn, c) * 180.0 / std::numbers::pi / 6.0);
    // Near 0 / 60 degrees the set may have turned against the coarse one: each reading goes to
    // the direction its line runs along.
    int first = 0;
    for (int k = 0; k < 3; ++k)
    {
        const FocusReading &r = readings[std::size_t(k)];
        std::size_t along = 0;
        for (std::size_t d = 1; d < 3; ++d)
            if (std::abs(std::sin(Radians(r.phiCentral - directions[d]))) <
                std::abs(std::sin(Radians(r.phiCentral - directions[along]))))
                along = d;
        if (along == 0)
            first = k;
        SubPatternReading &s = three.subPatterns[along];
        s.read = true;
        s.phiCentral = directions[along];
        s.focusError = AlongDirection(r, s.phiCentral);
        s.focusErrorSigma =
            std::hypot(r.focusErrorSigma, WedgeBias + WedgeBiasShare * std::abs(r.focusError));
    }
    // The angles, crossing and set-aside pieces are the first pattern's.
    reading = readings[std::size_t(first)];
    reading.phiCentral = three.subPatterns[0].phiCentral;
    reading.threePatterns = three;
    CombineThreePatterns(three, reading);
    return reading;
}

} // namespace focus

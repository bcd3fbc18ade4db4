/*
 * Works out where a three-sector mask puts its nine spikes under a given wavefront. regionOf
 * divides the pupil, a disc of radius 1, into three sectors of three regions; open and coverage
 * add the slits, while regionSpikes averages the wavefront's slope over each region. truth then
 * turns each slope into a shifted line through the star and reads from those lines the crossings,
 * focus errors and collimation terms.
 */
#include "simulator/ThreeSectorMask.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace simulator
{

namespace
{
constexpr double Degree = std::numbers::pi / 180.0;
// The pupil is sampled this finely for the regions' mean slopes: their centroids to 1e-4.
constexpr int SlopeSamples = 700;

double Wrap(double degrees, double period)
{
    const double a = std::fmod(degrees, period);
    return a < 0.0 ? a + period : a;
}

struct Line
{
    double px, py, angle;
};

// Solves a + s A = b + t B for s by Cramer's rule. The determinant is minus the sine of the angle
// between the lines, so they must not be parallel; outer spikes at theta = 20 give sin 40, about
// 0.64, in size.
focus::ImagePoint Crossing(const Line &a, const Line &b)
{
    const double ax = std::cos(a.angle * Degree), ay = std::sin(a.angle * Degree);
    const double bx = std::cos(b.angle * Degree), by = std::sin(b.angle * Degree);
    const double det = ax * -by - ay * -bx;
    const double rx = b.px - a.px, ry = b.py - a.py;
    const double s = (rx * -by - ry * -bx) / det;
    return {a.px + s * ax, a.py + s * ay};
}
} // namespace

ThreeSectorPupil::ThreeSectorPupil(const ThreeSectorMask &mask) : mask_(mask) {}

int ThreeSectorPupil::regionOf(double ux, double uy) const
{
    const double rr = ux * ux + uy * uy;
    const double hole = 0.5 * mask_.obstruction;
    if (rr > 1.0 || rr < hole * hole)
        return -1;
    const double angle = std::atan2(uy, ux) / Degree;
    // Each sector reaches 60 degrees either side of its axis: with rotation 0, an angle of 70
    // gives 130 / 120, sector 1. The final % 3 catches a tiny negative angle that Wrap rounds up
    // to 360.
    const int sector = int(Wrap(angle - mask_.rotation + 60.0, 360.0) / 120.0) % 3;
    const double beta = (mask_.rotation + 120.0 * sector) * Degree;
    const double radial = ux * std::cos(beta) + uy * std::sin(beta);
    const double across = -ux * std::sin(beta) + uy * std::cos(beta);
    // The part beyond the split feeds the central spike; the rest is halved by the sector's axis
    // into the two outer ones. region / 3 and region % 3 recover sector and part.
    if (radial >= mask_.split)
        return 3 * sector;
    return 3 * sector + (across < 0.0 ? 1 : 2);
}

double ThreeSectorPupil::spikeAngle(int region) const
{
    const double central = mask_.rotation + 120.0 * (region / 3) + 90.0;
    const int part = region % 3;
    return part == 0 ? central : part == 1 ? central - mask_.theta : central + mask_.theta;
}

bool ThreeSectorPupil::open(double ux, double uy) const
{
    const int region = regionOf(ux, uy);
    if (region < 0)
        return false;
    // The slits run across the spike: the grating's vector lies along it.
    const double a = spikeAngle(region) * Degree;
    const double period = 2.0 / mask_.slitPeriods;
    const double phase = (ux * std::cos(a) + uy * std::sin(a)) / period;
    // floor rather than truncation keeps the slits regular across the centre: a phase of -0.25
    // becomes 0.75.
    return phase - std::floor(phase) < mask_.slitDuty;
}

float ThreeSectorPupil::coverage(double ux, double uy, double side) const
{
    constexpr int n = 4;
    int inside = 0;
    // Tests the centres of 4 x 4 cells in a square of this side around the point, so the result
    // moves in steps of 1/16.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            inside += open(ux + side * ((i + 0.5) / n - 0.5), uy + side * ((j + 0.5) / n - 0.5));
    return float(inside) / (n * n);
}

std::array<RegionSpike, 9> ThreeSectorPupil::regionSpikes(const Wavefront &w) const
{
    // The mean slope over each region's whole share, slits or not: every diffraction order
    // that makes up the spike carries the share's outline.
    std::array<double, 9> count{}, sx{}, sy{};
    const double step = 2.0 / SlopeSamples;
    for (int j = 0; j < SlopeSamples; ++j)
        for (int i = 0; i < SlopeSamples; ++i)
        {
            const double ux = -1.0 + (i + 0.5) * step, uy = -1.0 + (j + 0.5) * step;
            const int region = regionOf(ux, uy);
            if (region < 0)
                continue;
            const double rr = ux * ux + uy * uy, cu = w.comaX * ux + w.comaY * uy;
            count[region] += 1.0;
            // The gradient of defocus r^2 / 2 + r^2 (coma . u), summed here and divided by the
            // count below, which needs at least one sample in each region.
            sx[region] += w.defocus * ux + 2.0 * ux * cu + rr * w.comaX;
            sy[region] += w.defocus * uy + 2.0 * uy * cu + rr * w.comaY;
        }
    std::array<RegionSpike, 9> spikes;
    for (int r = 0; r < 9; ++r)
        spikes[r] = {spikeAngle(r), sx[r] / count[r], sy[r] / count[r]};
    return spikes;
}

ThreePatternTruth ThreeSectorPupil::truth(focus::ImagePoint star, const Wavefront &wavefront) const
{
    const std::array<RegionSpike, 9> spikes = regionSpikes(wavefront);
    ThreePatternTruth truth;
    truth.star = star;
    // Drawn angles and errors stay as the mask gives them for rendering; phiCentral and focusError
    // are the reported form.
    truth.theta = mask_.theta;
    // All three turned by 180 degrees when the first direction lies in [60, 120) modulo 120.
    const bool turned = Wrap(mask_.rotation + 90.0, 120.0) >= 60.0;
    for (int k = 0; k < 3; ++k)
    {
        Line lines[3];
        for (int part = 0; part < 3; ++part)
        {
            const RegionSpike &s = spikes[3 * k + part];
            lines[part] = {star.x + s.slopeX, star.y + s.slopeY, s.angle};
        }
        ThreePatternTruth::Pattern &p = truth.patterns[k];
        p.crossing = Crossing(lines[1], lines[2]);
        p.drawnPhi = lines[0].angle;
        const double nx = -std::sin(p.drawnPhi * Degree), ny = std::cos(p.drawnPhi * Degree);
        // Signed distance of the central line from the outer crossing, so a shift common to all
        // three lines cancels.
        p.drawnFocusError = nx * (lines[0].px - p.crossing.x) + ny * (lines[0].py - p.crossing.y);
        p.phiCentral = Wrap(p.drawnPhi + (turned ? 180.0 : 0.0), 360.0);
        // The half turn reverses the normal, and the error's sign with it.
        p.focusError = turned ? -p.drawnFocusError : p.drawnFocusError;
    }
    std::sort(truth.patterns.begin(), truth.patterns.end(),
              [](const auto &a, const auto &b) { return a.phiCentral < b.phiCentral; });
    for (const auto &p : truth.patterns)
    {
        // Splits the three errors into m + X cos phi + Y sin phi, exact for directions 120 degrees
        // apart: 2.732, -0.732 and 1 at 30, 150 and 270 give m = 1, X = 2, Y = 0.
        truth.meanFocusError += p.focusError / 3.0;
        truth.collimationX += 2.0 / 3.0 * p.focusError * std::cos(p.phiCentral * Degree);
        truth.collimationY += 2.0 / 3.0 * p.focusError * std::sin(p.phiCentral * Degree);
    }
    return truth;
}

} // namespace simulator

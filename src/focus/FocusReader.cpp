#include "focus/FocusReader.h"

#include "focus/FocusGeometry.h"
#include "focus/ReducedImage.h"
#include "focus/RobustStatistics.h"
#include "focus/SignContinuity.h"
#include "focus/SkyPlane.h"
#include "focus/SpikeFitter.h"
#include "focus/StarFinder.h"
#include "focus/ThreePatternReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

namespace focus
{

namespace
{
constexpr int SmallestSide = 32;
constexpr std::size_t StarsTried = 3;
// The fit's reach along each spike grows as the line settles; a line off by a coarse degree
// stays inside the window over the first reach.
constexpr double Reaches[] = {120.0, 300.0, 0.0, 0.0, 0.0};
constexpr int WidthRounds = 4;
// The rounds from which pieces that do not follow the spike's profile are set aside: the first
// ones only bring the line near, and the screen costs about as much as the rest of a round. From
// the third on (the whole reach, the last width rounds) it is needed: screened from the last
// round alone, a second pattern's spikes crossing the first's got through (tst_FocusScales).
constexpr int FirstScreenedRound = 3;
constexpr int MinimumSamples = 6;
constexpr double LargestSigma = 1.0;
// Near the core a spike is made of the gratings' separate diffraction orders, each spread into
// a short streak by its colours, and sits on the core's rings: the cross-profile there is not
// the spike's, and being bright it would outweigh the rest of the line. The fit starts this
// many core radii out, or just past the core where that leaves too little of the spikes (a wide
// defocused core, a star near the frame's edge) or where the noise outweighs what the near part
// can bias (faint spikes): then the reading with the smaller sigma is kept.
constexpr double FarKeepOut = 5.0;
constexpr double NearKeepOut = 1.0;
constexpr double NearPartBias = 0.1; // pixels of focus error, at most, seen on simulated frames
// A spike read through a hole rests on its profile's symmetry, and the check for a lopsided
// profile is only as strong as the spike is bright: on the analytic frames a faint spike with 30 %
// of its light in a wide side part passed it and was read 1.06 px off with a sigma of 0.32.
// Readings through holes with a larger sigma than this are read again without the holes.
constexpr double LargestSigmaThroughHoles = 0.1;
// Out of focus a real spike's profile has a heavier tail on one side, too slight for that check
// to see but enough to move a symmetric centre: on the simulated frames, with the centre line
// laid along the spike through the star, readings missed by up to 0.23 px at e of 4 to 8 px,
// four of their own sigmas. This much of |e| is added to sigma (in quadrature), which brings
// every one of them within two sigmas.
constexpr double SymmetryBiasShare = 0.03;
// The skewness measured within the window understates a real out-of-focus profile's lopsidedness,
// and with it the allowance below: at 1x the 0.05 px slack of the accuracy goal hides what is
// left, but it grows with the pattern. On pupil-simulated frames enlarged 2 to 8 times, readings
// made at a larger scale missed by up to 9 % of e, 3.3 of their sigmas. This share of e is added
// to sigma (in quadrature) for readings made at a scale above the ordinary one.
constexpr double LargerScaleBiasShare = 0.03;
// Far out of focus the core is a wide disc and, where the frame cuts the spikes short (a large
// scale, a star near the edge), only their part just outside it is left: there the lopsided
// profiles sit on the disc's halo and the reading missed by up to 16 % of e on the analytic
// frames drawn at 6 and 8 times the size (0.6 px at 1x). This share of e is added to sigma
// (in quadrature) when the reading rests on that part and the core is this wide.
constexpr double FarOutCore = 16.0; // px per unit of scale
constexpr double NearFarOutShare = 0.08;
// The scales searched: the reduced frame's blocks, the search's offsets, the core's reach and the
// fit's pieces, windows and reaches all grow with the scale, doubling from one to the next while
// the reduced frame keeps this many blocks across.
constexpr int SmallestReducedSide = 32;
// An ordinary spike's RMS width is 1.3 to 2.4 px (a lopsided one far from focus); a reading whose
// spikes are wider than this many pixels per unit of scale was made at too small a scale.
constexpr double WidestAtScale = 2.6;
// An ordinary core's radius (as StarFinder measures it) stays under this, a disc far out of focus
// (24 px in radius on the analytic frames) included; beyond this many pixels per unit of scale a
// frame too faint at one scale is searched at the next too.
constexpr double LargestCoreAtScale = 30.0;
// The checks of a measured triple against the mask's pattern and against the pixels.
constexpr double NearStar = 6.0;   // px per unit of scale, beyond the core's radius
constexpr double WidthRatio = 3.0; // widest spike against the narrowest (faint: 2.6 seen)
// The pieces' residuals about a spike's line should scatter as noise does: their neighbours'
// differences as large as independent values' (von Neumann's ratio near 1). True spikes went
// down to 0.26 on the analytic frames, so the check is off (0) until it is calibrated. The size
// of the residuals against the pixels' noise says less still: an 8-bit stretch or a resampled
// frame misstates that noise (chi-square 12 to 300 on true spikes), and the line's sigma is
// scaled by the residuals anyway.
constexpr double SmallestNeighbourRatio = 0.0;
// The two sides' lines apart at the star. True spikes stayed within a few sigmas, but 300 hot
// pixels (tst_FocusAccuracy) pushed one to 12; on the scaled frames values up to 16 were seen,
// not all of them told apart as true or wrong lines.
constexpr double HalvesSigmas = 15.0;
constexpr int SideSamples = 3;       // pieces a side must show where the frame has room
constexpr double MaskedReach = 24.0; // px per unit of scale, beyond twice the core's radius
// Two readings of one frame at two scales agree within this many sigmas of their difference
// (taken as independent, which overstates it) plus this share of a pixel per unit of scale.
constexpr double ScalesAgreeSigmas = 3.0;
constexpr double ScalesAgreeSlack = 0.05;

FocusReading Refusal(ReadingStatus status, RefusalCode code, const char *message)
{
    FocusReading reading;
    reading.status = status;
    reading.refusal = code;
    reading.message = message;
    return reading;
}

// A spike of which more than this share of the pieces that could be measured did not follow its
// profile is covered by something drawn over the view: what is left is not taken at its word.
constexpr double LargestCoveredShare = 0.5;

std::string SpikeName(const FittedSpike &spike, int index)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s spike (at %.1f degrees)",
                  index == 0 ? "the central" : "an outer", spike.line().phi);
    return text;
}

bool Covered(const FittedSpike &spike)
{
    return !spike.setAside.empty() &&
           (double(spike.setAside.size()) > LargestCoveredShare * spike.piecesExamined ||
            spike.samples < MinimumSamples || !spike.ok);
}

FocusReading CoveredRefusal(const FittedSpike &spike, int index, double pieceLength)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s is covered by something drawn over the view or crossing it: %zu of its %d "
                  "pieces do not follow its profile",
                  SpikeName(spike, index).c_str(), spike.setAside.size(), spike.piecesExamined);
    FocusReading reading = Refusal(ReadingStatus::TooFaint, RefusalCode::SpikeCovered, text);
    SpikeSetAside &aside = reading.setAside[std::size_t(index)];
    aside.pieces = int(spike.setAside.size());
    aside.pixels = spike.setAsidePixels;
    aside.examined = spike.piecesExamined;
    aside.places = spike.setAside;
    aside.pieceLength = pieceLength;
    aside.halfWidth = spike.halfWidth;
    return reading;
}

// A spike too short or faint once the stretch under ignored pixels was left out, and why.
FocusReading SpikeRefusal(const FittedSpike &spike)
{
    if (spike.lopsidedUnderHole)
        return Refusal(ReadingStatus::TooFaint, RefusalCode::LopsidedWhereHidden,
                       "a spike's profile is too lopsided to read where pixels left out hide "
                       "part of it");
    return Refusal(ReadingStatus::TooFaint, RefusalCode::SpikesTooFaint,
                   "a spike is too faint or too short to measure");
}

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

FittedSpike StartingSpike(const SpikeLine &line)
{
    FittedSpike spike;
    spike.point = line.point;
    const double phi = line.phi * std::numbers::pi / 180.0;
    spike.ux = std::cos(phi);
    spike.uy = std::sin(phi);
    return spike;
}

// The signed angle from a's direction to b's, as lines: (-90, 90] degrees.
double TurnBetween(const FittedSpike &a, const FittedSpike &b)
{
    double turn = Degrees(std::atan2(a.ux * b.uy - a.uy * b.ux, a.ux * b.ux + a.uy * b.uy));
    if (turn > 90.0)
        turn -= 180.0;
    if (turn <= -90.0)
        turn += 180.0;
    return turn;
}

// The part of the line through `from` along (ux, uy), in that direction, that lies in the frame.
double RoomAlong(const FocusImage &image, ImagePoint from, double ux, double uy)
{
    double room = 1e300;
    const double q[2] = {from.x, from.y}, u[2] = {ux, uy};
    const double size[2] = {double(image.width), double(image.height)};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (u[axis] > 1e-12)
            room = std::min(room, (size[axis] - q[axis]) / u[axis]);
        else if (u[axis] < -1e-12)
            room = std::min(room, -q[axis] / u[axis]);
    }
    return std::max(room, 0.0);
}

// Whether any pixel within `reach` of the point is left out.
bool HiddenNear(const FocusImage &image, ImagePoint at, double reach)
{
    if (image.ignore.empty())
        return false;
    const int x0 = std::max(0, int(at.x - reach)),
              x1 = std::min(image.width - 1, int(at.x + reach));
    const int y0 = std::max(0, int(at.y - reach)),
              y1 = std::min(image.height - 1, int(at.y + reach));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (image.ignored(x, y))
                return true;
    return false;
}

// A reading and what the checks between scales need of it.
struct Outcome
{
    FocusReading reading;
    double width = 0.0;      // the spikes' median RMS width, pixels
    double allowance = 0.0;  // what lopsided profiles may move e by, pixels
    double coreRadius = 0.0; // of the star the outcome is about
    // The lines measured (central, then the outer two) and the star, for measuring the same
    // spikes again at another scale.
    std::array<SpikeLine, 3> lines;
    Star star;
};

class PatternMeasurement
{
  public:
    PatternMeasurement(const FocusImage &image, double noise, PixelKinds &kinds, const Star &star,
                       int scale)
        : image_(image), fitter_(image, noise, kinds, true, scale),
          plainFitter_(image, noise, kinds, false, scale), star_(star), scale_(scale)
    {
    }

    Outcome measure(const std::array<SpikeLine, 3> &start) const
    {
        Outcome outcome = measureSpikes(start);
        FocusReading &r = outcome.reading;
        if (r.ok())
            r.focusErrorSigma = std::hypot(r.focusErrorSigma, outcome.allowance);
        if (r.ok() && scale_ > 1)
            r.focusErrorSigma = std::hypot(r.focusErrorSigma, LargerScaleBiasShare * r.focusError);
        return outcome;
    }

  private:
    Outcome measureSpikes(const std::array<SpikeLine, 3> &start) const
    {
        Measured measured = measure(start, fitter_);
        if (!measured.throughHoles || !measured.outcome.reading.ok())
            return measured.outcome;
        FocusReading &reading = measured.outcome.reading;
        if (reading.focusErrorSigma <= LargestSigmaThroughHoles * scale_)
        {
            reading.focusErrorSigma =
                std::hypot(reading.focusErrorSigma, SymmetryBiasShare * reading.focusError);
            return measured.outcome;
        }
        const Measured plain = measure(start, plainFitter_);
        if (plain.outcome.reading.ok())
            return plain.outcome;
        return {Refusal(ReadingStatus::TooFaint, RefusalCode::FaintWhereHidden,
                        "a spike is too faint to read where pixels left out hide part of it")};
    }

    struct Measured
    {
        Outcome outcome;
        bool throughHoles = false;
    };

    Measured measure(const std::array<SpikeLine, 3> &start, const SpikeFitter &fitter) const
    {
        const Measured far = measure(start, fitter, FarKeepOut * star_.coreRadius + 3.0 * scale_);
        const FocusReading &f = far.outcome.reading;
        if (f.ok() && f.focusErrorSigma <= NearPartBias * scale_)
            return far;
        if (!f.ok() && f.status != ReadingStatus::TooFaint)
            return far;
        const Measured near = measure(start, fitter, NearKeepOut * star_.coreRadius + 3.0 * scale_);
        const FocusReading &n = near.outcome.reading;
        if (f.ok() && (!n.ok() || f.focusErrorSigma <= n.focusErrorSigma))
            return far;
        Measured kept = near;
        FocusReading &k = kept.outcome.reading;
        if (k.ok() && star_.coreRadius > FarOutCore * scale_)
            k.focusErrorSigma = std::hypot(k.focusErrorSigma, NearFarOutShare * k.focusError);
        return kept;
    }

    Measured measure(const std::array<SpikeLine, 3> &start, const SpikeFitter &fitter,
                     double coreKeepOut) const
    {
        std::array<FittedSpike, 3> spikes;
        for (int i = 0; i < 3; ++i)
        {
            spikes[i] = StartingSpike(start[i]);
            spikes[i].halfWidth *= scale_;
        }
        const double diagonal = std::hypot(image_.width, image_.height);
        int round = 0;
        for (double reach : Reaches)
        {
            std::array<FittedSpike, 3> refined;
            for (int i = 0; i < 3; ++i)
            {
                KeepOut keepOut{star_.centre, coreKeepOut, {}};
                for (int j = 0; j < 3; ++j)
                    if (j != i)
                        keepOut.others.push_back(spikes[j]);
                refined[i] =
                    fitter.refine(spikes[i], keepOut, reach > 0.0 ? reach * scale_ : diagonal,
                                  round < WidthRounds, round >= FirstScreenedRound);
                if (!refined[i].ok)
                    return {{Covered(refined[i])
                                 ? CoveredRefusal(refined[i], i, fitter.pieceLength())
                                 : SpikeRefusal(refined[i])}};
            }
            spikes = refined;
            ++round;
        }
        bool throughHoles = false;
        for (const FittedSpike &s : spikes)
            throughHoles = throughHoles || s.throughHoles;
        return {reading(spikes, coreKeepOut), throughHoles};
    }

    // What the mask's pattern must be and what the pixels must show, or why not.
    const char *patternFault(const std::array<FittedSpike, 3> &spikes, double coreKeepOut) const
    {
        double narrowest = 1e300, widest = 0.0;
        // Where pixels about the star are hidden (the live reading leaves out the guide's own
        // strokes, which cross the core), the star's centre may be off by as much as they hide
        // and a spike's side may be hidden: the pattern is then checked only more loosely.
        const double neighbourhood = 2.0 * star_.coreRadius + MaskedReach * scale_;
        const bool masked = HiddenNear(image_, star_.centre, neighbourhood);
        const double nearStar =
            star_.coreRadius + NearStar * scale_ + (masked ? neighbourhood : 0.0);
        // Near the star the spikes' strips overlap and their pieces are left out: over this
        // reach, with the outer spikes theta off the central one.
        const double theta = std::max(std::abs(TurnBetween(spikes[0], spikes[1])), 1.0);
        for (const FittedSpike &s : spikes)
        {
            // Through the star's neighbourhood.
            const double across =
                -s.uy * (star_.centre.x - s.point.x) + s.ux * (star_.centre.y - s.point.y);
            if (std::abs(across) > nearStar)
                return "a line found does not pass through the star";
            // On both sides of it, where the frame leaves room for the spike.
            const double overlap =
                2.0 * (s.halfWidth + 4.0 * scale_) / std::sin(theta * std::numbers::pi / 180.0);
            const double need =
                std::max(coreKeepOut, overlap) + (SideSamples + 6) * fitter_.pieceLength();
            const double room[2] = {RoomAlong(image_, star_.centre, -s.ux, -s.uy),
                                    RoomAlong(image_, star_.centre, s.ux, s.uy)};
            const int seen[2] = {s.samplesBefore, s.samplesAfter};
            for (int side = 0; side < 2 && !masked; ++side)
                if (room[side] >= need && seen[side] < SideSamples)
                    return "a line found runs out from the star on one side only";
            if (s.neighbourRatio < SmallestNeighbourRatio)
                return "a line found does not follow the pixels as a spike would";
            if (s.halvesMismatch > HalvesSigmas)
                return "a line found is not one straight spike on both sides of the star";
            if (s.profileWidth > 0.0)
            {
                narrowest = std::min(narrowest, s.profileWidth);
                widest = std::max(widest, s.profileWidth);
            }
        }
        if (widest > 0.0 && widest > WidthRatio * narrowest)
            return "the lines found are of unequal widths, not the mask's three spikes";
        return nullptr;
    }

    Outcome reading(const std::array<FittedSpike, 3> &spikes, double coreKeepOut) const
    {
        for (int i = 0; i < 3; ++i)
            if (Covered(spikes[i]))
                return {CoveredRefusal(spikes[i], i, fitter_.pieceLength())};
        for (const FittedSpike &s : spikes)
            if (s.samples < MinimumSamples)
                return {SpikeRefusal(s)};
        // The outer spikes must still lie on either side of the central one.
        const double turnA = TurnBetween(spikes[0], spikes[1]);
        const double turnB = TurnBetween(spikes[0], spikes[2]);
        if (turnA * turnB >= 0.0 || std::abs(std::abs(turnA) - std::abs(turnB)) > 5.0)
            return {Refusal(ReadingStatus::NoPattern, RefusalCode::NotMaskPattern,
                            "the spikes do not form the mask's pattern")};
        const FittedSpike &before = turnA < 0.0 ? spikes[1] : spikes[2];
        const FittedSpike &after = turnA < 0.0 ? spikes[2] : spikes[1];
        const FocusGeometry geometry = MeasureFocus(spikes[0], before, after);
        if (!geometry.ok)
            return {Refusal(ReadingStatus::NoPattern, RefusalCode::SpikesDoNotCross,
                            "the outer spikes do not cross")};
        if (!(geometry.sigma <= LargestSigma * scale_))
            return {Refusal(ReadingStatus::TooFaint, RefusalCode::SpikesTooFaint,
                            "the spikes are too faint to measure")};
        if (const char *fault = patternFault(spikes, coreKeepOut))
            return {Refusal(ReadingStatus::NoPattern, RefusalCode::NotMaskPattern, fault)};
        FocusReading reading;
        reading.status = ReadingStatus::Ok;
        reading.refusal = RefusalCode::None;
        reading.focusError = geometry.focusError;
        reading.focusErrorSigma = geometry.sigma;
        reading.phiCentral = spikes[0].line().phi;
        reading.phiOuter[0] = before.line().phi;
        reading.phiOuter[1] = after.line().phi;
        reading.theta = std::abs(TurnBetween(before, after)) / 2.0;
        reading.star = star_.centre;
        reading.crossing = geometry.crossing;
        const FittedSpike *ordered[3] = {&spikes[0], &before, &after};
        for (int i = 0; i < 3; ++i)
        {
            SpikeSetAside &aside = reading.setAside[std::size_t(i)];
            aside.pieces = int(ordered[i]->setAside.size());
            aside.pixels = ordered[i]->setAsidePixels;
            aside.examined = ordered[i]->piecesExamined;
            aside.places = ordered[i]->setAside;
            aside.pieceLength = fitter_.pieceLength();
            aside.halfWidth = ordered[i]->halfWidth + 4.0 * scale_;
        }
        double widths[3] = {spikes[0].profileWidth, spikes[1].profileWidth, spikes[2].profileWidth};
        std::sort(widths, widths + 3);
        // The lopsided profiles' possible misses carried through as the noise is.
        std::array<FittedSpike, 3> biased = {spikes[0], before, after};
        for (FittedSpike &s : biased)
        {
            s.offsetVariance = s.lopsidedBias * s.lopsidedBias;
            s.slopeVariance = 0.0;
        }
        const FocusGeometry allowance = MeasureFocus(biased[0], biased[1], biased[2]);
        return {reading,
                widths[1],
                allowance.ok ? allowance.sigma : 0.0,
                star_.coreRadius,
                {spikes[0].line(), before.line(), after.line()},
                star_};
    }

    const FocusImage &image_;
    SpikeFitter fitter_;
    SpikeFitter plainFitter_; // drops pieces with holes whole
    Star star_;
    int scale_;
};

// A reading's focus error along the normal of the central angle phi.
double FocusErrorAlong(const FocusReading &reading, double phi)
{
    return ErrorOnBranch(reading.focusError, reading.phiCentral, phi);
}

// Two readings of one frame agree within ScalesAgreeSigmas of their difference plus the slack
// for the larger of their scales.
bool Agree(const FocusReading &a, const FocusReading &b, int scale)
{
    const double apart = std::abs(FocusErrorAlong(a, b.phiCentral) - b.focusError);
    return apart <= ScalesAgreeSigmas * std::hypot(a.focusErrorSigma, b.focusErrorSigma) +
                        ScalesAgreeSlack * scale;
}

bool WellFormed(const FocusImage &image)
{
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    return !image.empty() && image.pixels.size() == count &&
           (image.ignore.empty() || image.ignore.size() == count);
}
} // namespace

const char *StatusName(ReadingStatus status)
{
    switch (status)
    {
    case ReadingStatus::Ok:
        return "ok";
    case ReadingStatus::NoStar:
        return "no_star";
    case ReadingStatus::NoPattern:
        return "no_pattern";
    case ReadingStatus::TooFaint:
        return "too_faint";
    }
    return "no_star";
}

namespace
{
// The whole reading at one scale: stars, spikes and the fit.
Outcome ReadAtScale(const FocusImage &image, double noise, PixelKinds &kinds, int block, int scale,
                    const ReadOptions &options)
{
    const ReducedImage reduced(image, block * scale);
    const SkyPlane sky(reduced);
    const StarFinder finder(image, reduced, sky, noise, scale);
    const std::vector<Star> stars = finder.find(options.starHint);
    if (stars.empty())
        return {Refusal(ReadingStatus::NoStar, RefusalCode::NoStar, "no star found")};
    const SpikeSearch search(reduced, sky, scale);
    Outcome best{Refusal(ReadingStatus::NoPattern, RefusalCode::NotMaskPattern,
                         "no star shows the mask's three spikes")};
    bool refused = false; // a triple was found but failed the checks
    for (std::size_t i = 0; i < stars.size() && i < StarsTried; ++i)
    {
        const Star star = finder.withCore(stars[i]);
        std::array<SpikeLine, 3> lines;
        if (options.knownLines)
            lines = *options.knownLines;
        else
        {
            const PatternSearch found = search.search(star);
            if (found.status == ReadingStatus::TooFaint &&
                best.reading.status == ReadingStatus::NoPattern && !refused)
            {
                best = {Refusal(ReadingStatus::TooFaint, RefusalCode::SpikesTooFaint,
                                "the spikes are too faint to measure")};
                best.coreRadius = star.coreRadius;
            }
            if (found.status != ReadingStatus::Ok)
                continue;
            lines = {found.central, found.outer[0], found.outer[1]};
        }
        Outcome outcome = PatternMeasurement(image, noise, kinds, star, scale).measure(lines);
        outcome.coreRadius = star.coreRadius;
        if (outcome.reading.ok())
            return outcome;
        if (outcome.reading.status == ReadingStatus::TooFaint && !refused)
            best = outcome;
        else if (outcome.reading.status == ReadingStatus::NoPattern && !refused)
        {
            best = outcome;
            refused = true;
        }
    }
    return best;
}

// Every scale's outcome, and the reading kept among them.
struct ScaleOutcomes
{
    std::deque<std::pair<int, Outcome>> outcomes; // stays put as it grows: kept points into it
    const Outcome *kept = nullptr;
    int keptScale = 0;
};

// From the ordinary scale up, until a reading's spikes are no wider than its scale expects.
ScaleOutcomes ReadScales(const FocusImage &image, double noise, PixelKinds &kinds, int block,
                         const ReadOptions &options)
{
    ScaleOutcomes found;
    const auto fits = [&](int scale)
    {
        return scale == 1 ||
               std::min(image.width, image.height) / (block * scale) >= SmallestReducedSide;
    };
    const auto readAt = [&](int scale)
    {
        found.outcomes.push_back({scale, ReadAtScale(image, noise, kinds, block, scale, options)});
        const Outcome &o = found.outcomes.back().second;
        if (o.reading.ok() && o.width <= WidestAtScale * scale)
        {
            found.kept = &o;
            found.keptScale = scale;
        }
        return &o;
    };
    std::vector<int> skipped;
    for (int scale = 1, next = 2; fits(scale); scale = next, next = 2 * scale)
    {
        const Outcome &o = *readAt(scale);
        if (found.kept)
            break;
        // Spikes measured too wide for this scale are at least that wide (a window too narrow
        // for them understates their width): the scales they are still too wide for are skipped,
        // unless the scale they fit gives no reading.
        while (o.reading.ok() && o.width > WidestAtScale * next && fits(2 * next))
        {
            skipped.push_back(next);
            next *= 2;
        }
        // Spikes too faint to measure at a scale whose core fits them stay so at larger ones.
        if (o.reading.status == ReadingStatus::TooFaint &&
            o.coreRadius <= LargestCoreAtScale * scale)
            break;
    }
    for (std::size_t i = 0; i < skipped.size() && !found.kept; ++i)
        readAt(skipped[i]);
    return found;
}

// No scale's spikes matched it: the reading whose spikes come nearest to its scale's width (an
// unusually wide spike at 1x, nothing larger to try; a larger scale too faint), or else the
// most telling refusal.
const Outcome *NearestOrRefusal(ScaleOutcomes &found)
{
    const Outcome *refusal = nullptr;
    for (const auto &[scale, o] : found.outcomes)
        if (o.reading.ok() &&
            (!found.kept || o.width / scale < found.kept->width / found.keptScale))
        {
            found.kept = &o;
            found.keptScale = scale;
        }
    for (const auto &[scale, o] : found.outcomes)
        if (!o.reading.ok() && (!refusal || (refusal->reading.status != ReadingStatus::TooFaint &&
                                             o.reading.status == ReadingStatus::TooFaint)))
            refusal = &o;
    return refusal;
}

// Every reading made on the way must agree with the one kept.
bool ScalesDisagree(const FocusImage &image, double noise, PixelKinds &kinds,
                    const ScaleOutcomes &found)
{
    const Outcome &kept = *found.kept;
    for (const auto &[scale, o] : found.outcomes)
    {
        if (&o == &kept || !o.reading.ok())
            continue;
        if (Agree(o.reading, kept.reading, std::max(scale, found.keptScale)))
            continue;
        // A scale too small for the spikes reads them with a window, bands and a search cut for
        // narrower ones: on clear frames enlarged 4 to 8 times its centroids moved by pixels and
        // its outer lines settled up to 10 degrees off the spikes. So its triple is measured
        // again as the kept scale measures, and that reading must agree. A triple that the kept
        // scale's fit cannot hold at all was not the spikes and says nothing about e.
        const Outcome again =
            PatternMeasurement(image, noise, kinds, kept.star, found.keptScale).measure(o.lines);
        if (again.reading.ok() && !Agree(again.reading, kept.reading, found.keptScale))
            return true;
    }
    return false;
}

FocusReading ReadOnePattern(const FocusImage &image, const ReadOptions &options)
{
    if (!WellFormed(image))
        return Refusal(ReadingStatus::NoStar, RefusalCode::EmptyImage, "the image holds no pixels");
    if (image.width < SmallestSide || image.height < SmallestSide)
        return Refusal(ReadingStatus::NoStar, RefusalCode::ImageTooSmall,
                       "the image is too small to hold a star's pattern");
    const int block = std::min(image.width, image.height) >= 256 ? 4 : 2;
    const double noise = PixelNoise(image);
    PixelKinds kinds(image, noise);
    ScaleOutcomes found = ReadScales(image, noise, kinds, block, options);
    if (!found.kept)
    {
        const Outcome *refusal = NearestOrRefusal(found);
        if (!found.kept)
            return refusal ? refusal->reading
                           : Refusal(ReadingStatus::NoStar, RefusalCode::NoStar, "no star found");
    }
    if (ScalesDisagree(image, noise, kinds, found))
        return Refusal(ReadingStatus::NoPattern, RefusalCode::ScalesDisagree,
                       "the pattern read at two scales gives two different focus errors");
    return found.kept->reading;
}
} // namespace

FocusReading ReadFocus(const FocusImage &image, const ReadOptions &options)
{
    FocusReading reading = ReadOnePattern(image, options);
    // Lines given say which pattern to read; otherwise a frame of three patterns is read as
    // three, never as whichever one of them came first.
    if (!options.knownLines)
        if (std::optional<FocusReading> three = ReadThreePatterns(image, options, reading))
            return *three;
    return reading;
}

} // namespace focus

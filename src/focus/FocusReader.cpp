#include "focus/FocusReader.h"

#include "focus/FocusGeometry.h"
#include "focus/ReducedImage.h"
#include "focus/RobustStatistics.h"
#include "focus/SkyPlane.h"
#include "focus/SpikeFitter.h"
#include "focus/StarFinder.h"

#include <cmath>
#include <numbers>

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

FocusReading Refusal(ReadingStatus status, const char *message)
{
    FocusReading reading;
    reading.status = status;
    reading.message = message;
    return reading;
}

// A spike too short or faint once the stretch under ignored pixels was left out, and why.
FocusReading SpikeRefusal(const FittedSpike &spike)
{
    if (spike.lopsidedUnderHole)
        return Refusal(ReadingStatus::TooFaint,
                       "a spike's profile is too lopsided to read where it is hidden in part "
                       "(under the guide's centre line)");
    return Refusal(ReadingStatus::TooFaint, "a spike is too faint or too short to measure");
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

class PatternMeasurement
{
  public:
    PatternMeasurement(const FocusImage &image, double noise, const Star &star)
        : image_(image), fitter_(image, noise), plainFitter_(image, noise, false), star_(star)
    {
    }

    FocusReading measure(const std::array<SpikeLine, 3> &start) const
    {
        Measured measured = measure(start, fitter_);
        if (!measured.throughHoles || !measured.reading.ok())
            return measured.reading;
        FocusReading &reading = measured.reading;
        if (reading.focusErrorSigma <= LargestSigmaThroughHoles)
        {
            reading.focusErrorSigma =
                std::hypot(reading.focusErrorSigma, SymmetryBiasShare * reading.focusError);
            return reading;
        }
        const Measured plain = measure(start, plainFitter_);
        if (plain.reading.ok())
            return plain.reading;
        return Refusal(ReadingStatus::TooFaint,
                       "a spike is too faint to read where it is hidden in part (under the "
                       "guide's centre line)");
    }

  private:
    struct Measured
    {
        FocusReading reading;
        bool throughHoles = false;
    };

    Measured measure(const std::array<SpikeLine, 3> &start, const SpikeFitter &fitter) const
    {
        const Measured far = measure(start, fitter, FarKeepOut * star_.coreRadius + 3.0);
        if (far.reading.ok() && far.reading.focusErrorSigma <= NearPartBias)
            return far;
        if (!far.reading.ok() && far.reading.status != ReadingStatus::TooFaint)
            return far;
        const Measured near = measure(start, fitter, NearKeepOut * star_.coreRadius + 3.0);
        if (far.reading.ok() &&
            (!near.reading.ok() || far.reading.focusErrorSigma <= near.reading.focusErrorSigma))
            return far;
        return near;
    }

    Measured measure(const std::array<SpikeLine, 3> &start, const SpikeFitter &fitter,
                     double coreKeepOut) const
    {
        std::array<FittedSpike, 3> spikes;
        for (int i = 0; i < 3; ++i)
            spikes[i] = StartingSpike(start[i]);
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
                refined[i] = fitter.refine(spikes[i], keepOut, reach > 0.0 ? reach : diagonal,
                                           round < WidthRounds);
                if (!refined[i].ok)
                    return {SpikeRefusal(refined[i])};
            }
            spikes = refined;
            ++round;
        }
        bool throughHoles = false;
        for (const FittedSpike &s : spikes)
            throughHoles = throughHoles || s.throughHoles;
        return {reading(spikes), throughHoles};
    }

    FocusReading reading(const std::array<FittedSpike, 3> &spikes) const
    {
        for (const FittedSpike &s : spikes)
            if (s.samples < MinimumSamples)
                return SpikeRefusal(s);
        // The outer spikes must still lie on either side of the central one.
        const double turnA = TurnBetween(spikes[0], spikes[1]);
        const double turnB = TurnBetween(spikes[0], spikes[2]);
        if (turnA * turnB >= 0.0 || std::abs(std::abs(turnA) - std::abs(turnB)) > 5.0)
            return Refusal(ReadingStatus::NoPattern, "the spikes do not form the mask's pattern");
        const FittedSpike &before = turnA < 0.0 ? spikes[1] : spikes[2];
        const FittedSpike &after = turnA < 0.0 ? spikes[2] : spikes[1];
        const FocusGeometry geometry = MeasureFocus(spikes[0], before, after);
        if (!geometry.ok)
            return Refusal(ReadingStatus::NoPattern, "the outer spikes do not cross");
        if (!(geometry.sigma <= LargestSigma))
            return Refusal(ReadingStatus::TooFaint, "the spikes are too faint to measure");
        FocusReading reading;
        reading.status = ReadingStatus::Ok;
        reading.focusError = geometry.focusError;
        reading.focusErrorSigma = geometry.sigma;
        reading.phiCentral = spikes[0].line().phi;
        reading.phiOuter[0] = before.line().phi;
        reading.phiOuter[1] = after.line().phi;
        reading.theta = std::abs(TurnBetween(before, after)) / 2.0;
        reading.star = star_.centre;
        reading.crossing = geometry.crossing;
        return reading;
    }

    const FocusImage &image_;
    SpikeFitter fitter_;
    SpikeFitter plainFitter_; // drops pieces with holes whole
    Star star_;
};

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

FocusReading ReadFocus(const FocusImage &image, const ReadOptions &options)
{
    if (!WellFormed(image))
        return Refusal(ReadingStatus::NoStar, "the image holds no pixels");
    if (image.width < SmallestSide || image.height < SmallestSide)
        return Refusal(ReadingStatus::NoStar, "the image is too small to hold a star's pattern");
    const ReducedImage reduced(image, std::min(image.width, image.height) >= 256 ? 4 : 2);
    const SkyPlane sky(reduced);
    const double noise = PixelNoise(image);
    const std::vector<Star> stars = StarFinder(image, reduced, sky, noise).find(options.starHint);
    if (stars.empty())
        return Refusal(ReadingStatus::NoStar, "no star found");
    const SpikeSearch search(reduced, sky);
    FocusReading best = Refusal(ReadingStatus::NoPattern, "no star shows the mask's three spikes");
    for (std::size_t i = 0; i < stars.size() && i < StarsTried; ++i)
    {
        std::array<SpikeLine, 3> lines;
        if (options.knownLines)
            lines = *options.knownLines;
        else
        {
            const PatternSearch found = search.search(stars[i]);
            if (found.status == ReadingStatus::TooFaint && best.status == ReadingStatus::NoPattern)
                best = Refusal(ReadingStatus::TooFaint, "the spikes are too faint to measure");
            if (found.status != ReadingStatus::Ok)
                continue;
            lines = {found.central, found.outer[0], found.outer[1]};
        }
        FocusReading reading = PatternMeasurement(image, noise, stars[i]).measure(lines);
        if (reading.ok())
            return reading;
        if (reading.status == ReadingStatus::TooFaint)
            best = reading;
    }
    return best;
}

} // namespace focus

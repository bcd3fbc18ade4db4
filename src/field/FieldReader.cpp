#include "field/FieldReader.h"

#include "field/FieldStars.h"
#include "focus/FocusReader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace field
{

namespace
{
constexpr int CropHalf = 160;   // the square each star is read in
constexpr double Alone = 260.0; // no other star this near: its angles can be trusted
constexpr int AngleStars = 12;  // brightest lone stars read for the angles
constexpr int FewestAngleStars = 3;
constexpr double AngleSlack = 1.0; // degrees a star's lines may settle off the shared ones
constexpr double SameStar = 3.0;   // px between the core found and the one read
constexpr double CoreMask = 12.0;  // a neighbour's core left out to this radius
constexpr double SpikeMask = 4.0;  // a neighbour's spike left out this far each side
constexpr double OwnReach = 40.0;  // a neighbour's spike is not hidden this near the star: its own
                                   // spikes meet there, and the reader keeps most of it out of
                                   // its line fits
constexpr double SpikeOverCore = 10.0; // a neighbour's spike this near the core spoils it
constexpr double SpikeShare = 0.1;     // a spike's peak against its core's
constexpr double VisibleSpike = 1.0;   // pixel noise sigmas a spike must reach to be masked
constexpr double SpikeFade = 60.0;     // px over which a spike's light halves, roughly
// Another star's spike over this one's lines at this share of their light or more biases the
// lines where they cross: it is left out, and the star read from what remains.
constexpr double StrongCrossing = 0.1;

double Wrap180(double a)
{
    a = std::fmod(a, 180.0);
    return a < 0 ? a + 180.0 : a;
}

// a - b in (-90, 90], and whether a sign turn lies between them (the central normal flips).
double AngleDifference(double a, double b, bool *flipped = nullptr)
{
    const double raw = a - b;
    const double turns = std::round(raw / 180.0);
    if (flipped)
        *flipped = std::lround(turns) % 2 != 0;
    return raw - 180.0 * turns;
}

double Distance(focus::ImagePoint a, focus::ImagePoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double DistanceToLine(focus::ImagePoint p, focus::ImagePoint on, double phiDegrees)
{
    const double a = phiDegrees * std::numbers::pi / 180.0;
    return std::abs(-std::sin(a) * (p.x - on.x) + std::cos(a) * (p.y - on.y));
}

struct Crop
{
    focus::FocusImage image;
    int left = 0, top = 0;
    focus::ImagePoint local(focus::ImagePoint p) const { return {p.x - left, p.y - top}; }
};

Crop CropAround(const focus::FocusImage &image, focus::ImagePoint centre)
{
    Crop c;
    c.left = std::clamp(int(centre.x) - CropHalf, 0, std::max(0, image.width - 2 * CropHalf));
    c.top = std::clamp(int(centre.y) - CropHalf, 0, std::max(0, image.height - 2 * CropHalf));
    const int w = std::min(2 * CropHalf, image.width), h = std::min(2 * CropHalf, image.height);
    c.image = focus::FocusImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.image.at(x, y) = image.at(c.left + x, c.top + y);
    if (!image.ignore.empty())
    {
        c.image.ignore.assign(static_cast<std::size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                c.image.ignore[static_cast<std::size_t>(y) * w + x] =
                    image.ignored(c.left + x, c.top + y);
    }
    return c;
}

class FrameReader
{
  public:
    FrameReader(const focus::FocusImage &image, const FieldStars &found)
        : image_(image), found_(found)
    {
    }

    FieldReading read()
    {
        FieldReading result;
        if (!shareAngles(result))
            return result;
        for (std::size_t i = 0; i < found_.stars.size(); ++i)
            result.stars.push_back(readStar(i, result));
        return result;
    }

  private:
    bool alone(std::size_t i) const
    {
        for (std::size_t j = 0; j < found_.stars.size(); ++j)
            if (j != i && Distance(found_.stars[i].centre, found_.stars[j].centre) < Alone)
                return false;
        return true;
    }

    // The median of the brightest lone stars' angles, the central one unwrapped about the first.
    bool shareAngles(FieldReading &result) const
    {
        std::vector<double> phis, thetas;
        for (std::size_t i = 0; i < found_.stars.size() && int(phis.size()) < AngleStars; ++i)
        {
            const FieldStar &s = found_.stars[i];
            if (s.blended || s.saturated || !alone(i))
                continue;
            Crop crop = CropAround(image_, s.centre);
            focus::ReadOptions options;
            options.starHint = crop.local(s.centre);
            const focus::FocusReading r = focus::ReadFocus(crop.image, options);
            if (!r.ok() || Distance(r.star, crop.local(s.centre)) > SameStar)
                continue;
            phis.push_back(phis.empty()
                               ? r.phiCentral
                               : phis.front() + AngleDifference(r.phiCentral, phis.front()));
            thetas.push_back(r.theta);
        }
        if (int(phis.size()) < FewestAngleStars)
        {
            result.message =
                found_.stars.empty()
                    ? "no star found in the frame"
                    : "too few stars show the mask's three spikes to tell their angles";
            return false;
        }
        const auto median = [](std::vector<double> v)
        {
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
        };
        result.phiCentral = Wrap180(median(phis));
        result.theta = median(thetas);
        result.anglesKnown = true;
        return true;
    }

    static void hideNeighbour(Crop &crop, focus::ImagePoint self, focus::ImagePoint other,
                              bool spikes, const double (&phis)[3])
    {
        for (int y = 0; y < crop.image.height; ++y)
            for (int x = 0; x < crop.image.width; ++x)
            {
                const focus::ImagePoint p{crop.left + x + 0.5, crop.top + y + 0.5};
                bool hide = Distance(p, other) < CoreMask;
                for (int k = 0; k < 3 && spikes && !hide; ++k)
                    hide = DistanceToLine(p, other, phis[k]) < SpikeMask &&
                           Distance(p, self) > OwnReach;
                if (hide)
                    crop.image.ignore[static_cast<std::size_t>(y) * crop.image.width + x] = 1;
            }
    }

    static double SpikeAt(double peak, double distance)
    {
        return SpikeShare * peak / (1.0 + distance / SpikeFade);
    }

    // The brightest crossing of another star's visible spike over this star's lines in its
    // crop, as a share of this star's spike there; collinear spikes count as overwhelming.
    double strongestCrossing(const FieldStar &self, const FieldStar &other,
                             const double (&phis)[3]) const
    {
        double worst = 0.0;
        const double dx = other.centre.x - self.centre.x, dy = other.centre.y - self.centre.y;
        for (double a : phis)
            for (double b : phis)
            {
                const double ra = a * std::numbers::pi / 180.0, rb = b * std::numbers::pi / 180.0;
                const double ax = std::cos(ra), ay = std::sin(ra), bx = std::cos(rb),
                             by = std::sin(rb);
                const double det = ax * by - ay * bx;
                if (std::abs(det) < 1e-3)
                {
                    if (DistanceToLine(other.centre, self.centre, a) < 2.0 * SpikeMask)
                        return 1e9;
                    continue;
                }
                const double t = (dx * by - dy * bx) / det, u = (dx * ay - dy * ax) / det;
                if (std::abs(t) < OwnReach || std::abs(t) > std::sqrt(2.0) * CropHalf)
                    continue;
                const double theirs = SpikeAt(other.peak, std::abs(u));
                if (theirs < VisibleSpike * found_.pixelNoise)
                    continue;
                worst = std::max(worst, theirs / SpikeAt(self.peak, std::abs(t)));
            }
        return worst;
    }

    // Leaves out the other stars' cores in the crop and, with `spikes`, their visible spikes;
    // says why the star cannot be read when another star's spike runs over its core, and
    // whether a crossing over its lines is bright enough to matter.
    std::string maskNeighbours(std::size_t i, Crop &crop, const FieldReading &shared,
                               bool &strong) const
    {
        const FieldStar &self = found_.stars[i];
        crop.image.ignore.resize(static_cast<std::size_t>(crop.image.width) * crop.image.height, 0);
        const double phis[3] = {shared.phiCentral, shared.phiCentral - shared.theta,
                                shared.phiCentral + shared.theta};
        strong = false;
        std::vector<std::size_t> near;
        for (std::size_t j = 0; j < found_.stars.size(); ++j)
        {
            const FieldStar &other = found_.stars[j];
            const double apart = Distance(other.centre, self.centre);
            if (j == i || apart > 3.0 * CropHalf)
                continue;
            if (apart < 1.5 * CropHalf && apart > CoreMask &&
                SpikeAt(other.peak, apart) > VisibleSpike * found_.pixelNoise)
                for (double phi : phis)
                    if (DistanceToLine(self.centre, other.centre, phi) < SpikeOverCore)
                        return "another star's spike crosses its core";
            strong = strong || strongestCrossing(self, other, phis) > StrongCrossing;
            near.push_back(j);
        }
        for (std::size_t j : near)
        {
            const FieldStar &other = found_.stars[j];
            const double apart = Distance(other.centre, self.centre);
            const double nearest = std::max(0.0, apart - std::sqrt(2.0) * CropHalf);
            const bool spikes =
                strong && SpikeAt(other.peak, nearest) > VisibleSpike * found_.pixelNoise;
            const focus::ImagePoint middle{crop.left + 0.5 * crop.image.width,
                                           crop.top + 0.5 * crop.image.height};
            const double reach = 0.5 * std::hypot(crop.image.width, crop.image.height) + CoreMask;
            bool crosses = Distance(middle, other.centre) < reach;
            for (int k = 0; k < 3 && spikes; ++k)
                crosses = crosses || DistanceToLine(middle, other.centre, phis[k]) < reach;
            if (crosses)
                hideNeighbour(crop, self.centre, other.centre, spikes, phis);
        }
        return {};
    }

    StarReading readStar(std::size_t i, const FieldReading &shared) const
    {
        const FieldStar &s = found_.stars[i];
        StarReading out;
        out.star = s.centre;
        if (s.blended)
        {
            out.reason = "its core is two stars";
            return out;
        }
        if (s.saturated)
        {
            // Clipped, the core and the spikes' roots beside it no longer show where they are.
            out.reason = "its core is saturated";
            return out;
        }
        Crop crop = CropAround(image_, s.centre);
        bool crossed = false;
        if (std::string why = maskNeighbours(i, crop, shared, crossed); !why.empty())
        {
            out.reason = why;
            return out;
        }
        focus::ReadOptions options;
        const focus::ImagePoint local = crop.local(s.centre);
        options.starHint = local;
        options.knownLines = std::array<focus::SpikeLine, 3>{
            focus::SpikeLine{local, shared.phiCentral},
            focus::SpikeLine{local, Wrap180(shared.phiCentral - shared.theta)},
            focus::SpikeLine{local, Wrap180(shared.phiCentral + shared.theta)}};
        const focus::FocusReading r = focus::ReadFocus(crop.image, options);
        if (!r.ok())
        {
            out.reason =
                crossed ? "another star's spikes cross its pattern: " + r.message : r.message;
            return out;
        }
        if (Distance(r.star, local) > SameStar)
        {
            out.reason = "the pattern read belongs to another star";
            return out;
        }
        bool flipped = false;
        const double off = AngleDifference(r.phiCentral, shared.phiCentral, &flipped);
        if (std::abs(off) > AngleSlack || std::abs(r.theta - shared.theta) > AngleSlack)
        {
            out.reason = "its lines settle at other angles than the frame's spikes";
            return out;
        }
        out.star = {r.star.x + crop.left, r.star.y + crop.top};
        out.focusError = flipped ? -r.focusError : r.focusError;
        out.focusErrorSigma = r.focusErrorSigma;
        out.read = true;
        return out;
    }

    const focus::FocusImage &image_;
    const FieldStars &found_;
};
} // namespace

FieldReading ReadField(const focus::FocusImage &image)
{
    const FieldStars found = FindFieldStars(image);
    return FrameReader(image, found).read();
}

} // namespace field

#include "focus/ThreePatternSearch.h"

#include "focus/ReducedImage.h"
#include "focus/RobustStatistics.h"
#include "focus/SkyPlane.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace focus
{

namespace
{
constexpr int Angles = 180;          // one-degree steps: the fine fit does the rest
constexpr int AnnulusReach = 40;     // reduced pixels beyond the core
constexpr double OffsetReach = 40.0; // full-resolution pixels either side of the star
// As for one pattern: the annulus in two parts, a direction scoring by its weaker part, and a
// line's sum taken over its neighbours' a few bins to either side.
constexpr double InnerPartReach = 12.0;
constexpr int SideBins = 3;
// Directions kept: nine spikes and whatever else stands out.
constexpr std::size_t Kept = 24;
// The weakest of the nine over the typical direction, in noise sigmas: one pattern's search
// asks the same of its three. Below FaintScore nothing is claimed; the six extra lines of three
// patterns at the places these angles demand do not rise from noise alone.
constexpr double DetectScore = 6.0;
constexpr double FaintScore = 3.0;
// The gratings' angle, and how far the coarse directions may stray from the pattern's.
constexpr int SmallestTheta = 4;
constexpr int LargestTheta = 24;
constexpr int Slack = 2;
// Where the nine lines are ambiguous (theta near 20 degrees lays them 20 degrees apart), the
// central spikes, from half of each grating, are the brighter: among matches whose weakest line
// is nearly the best one's, the brightest centrals win.
constexpr double NearlyBest = 0.7;
// A bright spike also lights the directions a few degrees to either side, over the part of the
// annulus where their lines still cross it, and hot pixels and noise light a few more: on
// ordinary frames far out of focus or with hot pixels, such weak maxima beside the three spikes
// made up patterns. A match is taken only where each pattern looks like one: no line of theirs
// this many times fainter than the frame's brightest, each central spike (half of its grating)
// not much fainter than its outer ones, and no brighter line between them.
constexpr double FaintestShare = 0.15;
constexpr double CentralShare = 0.7;
// The reduced frame keeps at least this many blocks across at a larger scale.
constexpr int SmallestReducedSide = 32;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

struct Direction
{
    int angle = 0;
    double fine = 0.0;   // degrees, between the steps: the fit starts within its reach
    double offset = 0.0; // full-resolution pixels along the normal from the star
    double significance = 0.0;
};

int Gap(int a, int b)
{
    const int d = ((a - b) % Angles + Angles) % Angles;
    return std::min(d, Angles - d);
}

class DirectionSums
{
  public:
    DirectionSums(const ReducedImage &reduced, const SkyPlane &sky, const Star &star)
        : reduced_(reduced), sky_(sky), star_(star)
    {
    }

    std::vector<Direction> strongest() const
    {
        const double f = reduced_.factor();
        const double inner = star_.coreRadius / f + 2.0, outer = inner + AnnulusReach;
        const int middle = int(outer) + SideBins + 2;
        const int bins = 2 * middle + 2;
        const int reach = std::min(int(OffsetReach / f), middle - SideBins - 1);
        const std::size_t part = std::size_t(Angles) * bins;
        std::vector<float> sums(2 * part, 0.0f), counts(2 * part, 0.0f);
        const double split = inner + InnerPartReach;
        const double sx = star_.centre.x / f - 0.5, sy = star_.centre.y / f - 0.5;
        const int x0 = std::max(0, int(sx - outer)),
                  x1 = std::min(reduced_.width() - 1, int(sx + outer));
        const int y0 = std::max(0, int(sy - outer)),
                  y1 = std::min(reduced_.height() - 1, int(sy + outer));
        float cosines[Angles], sines[Angles];
        for (int a = 0; a < Angles; ++a)
        {
            cosines[a] = float(std::cos(Radians(a)));
            sines[a] = float(std::sin(Radians(a)));
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const float dx = float(x - sx), dy = float(y - sy);
                const float r = std::sqrt(dx * dx + dy * dy);
                if (r < inner || r > outer || !reduced_.usable(x, y))
                    continue;
                const float v =
                    reduced_.at(x, y) - float(sky_.at(reduced_.fullX(x), reduced_.fullY(y)));
                const std::size_t base = r < split ? 0 : part;
                for (int a = 0; a < Angles; ++a)
                {
                    const float p = -sines[a] * dx + cosines[a] * dy + float(middle);
                    const int low = int(p);
                    const float share = p - float(low);
                    const std::size_t i = base + std::size_t(a) * bins + low;
                    sums[i] += (1.0f - share) * v;
                    counts[i] += 1.0f - share;
                    sums[i + 1] += share * v;
                    counts[i + 1] += share;
                }
            }
        const double noise = sky_.reducedNoise();
        const auto level = [&](std::size_t i)
        {
            return counts[i] < 4.0f ? 0.0 : sums[i] / (noise * std::sqrt(double(counts[i])));
        };
        const auto overSides = [&](std::size_t i)
        {
            return level(i) - 0.5 * (level(i - SideBins) + level(i + SideBins));
        };
        std::vector<double> best(Angles, 0.0), bestOffset(Angles, 0.0);
        const auto score = [&](int a, int b)
        {
            const std::size_t i = std::size_t(a) * bins + b;
            return std::sqrt(2.0) * std::min(overSides(i), overSides(i + part));
        };
        for (int a = 0; a < Angles; ++a)
        {
            int at = middle;
            for (int b = middle - reach; b <= middle + reach; ++b)
                if (const double s = score(a, b); s > best[a])
                {
                    best[a] = s;
                    at = b;
                }
            // Between the bins, as between the angles below: a block's width is more than the
            // fit's first window forgives on a pattern with outer spikes close together.
            const double before = score(a, at - 1), after = score(a, at + 1);
            const double curvature = before - 2.0 * best[a] + after;
            const double shift =
                curvature < 0.0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
            bestOffset[a] = (at + shift - middle) * f;
        }
        std::vector<double> typical(best);
        const double baseline = RobustLevelOf(typical).median;
        std::vector<Direction> found;
        for (int a = 0; a < Angles; ++a)
        {
            bool highest = true;
            for (int d = 1; d <= 2 && highest; ++d)
                highest =
                    best[a] >= best[(a + d) % Angles] && best[a] > best[(a + Angles - d) % Angles];
            // Only what stands out can be a spike, or be taken for a pattern's missing one.
            if (!highest || best[a] - baseline < FaintScore)
                continue;
            const double before = best[(a + Angles - 1) % Angles], after = best[(a + 1) % Angles];
            const double curvature = before - 2.0 * best[a] + after;
            const double shift =
                curvature < 0.0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
            found.push_back({a, a + shift, bestOffset[a], best[a] - baseline});
        }
        std::sort(found.begin(), found.end(),
                  [](const Direction &p, const Direction &q)
                  { return p.significance > q.significance; });

        if (found.size() > Kept)
            found.resize(Kept);
        return found;
    }

  private:
    const ReducedImage &reduced_;
    const SkyPlane &sky_;
    const Star &star_;
};

struct Match
{
    int theta = 0;
    std::array<std::array<int, 3>, 3> members{}; // per pattern: central, then outer, indices
    double weakest = 0.0;
    double centrals = 0.0;
    int present = 0; // patterns whose three lines were all found
};

// The strongest direction within Slack of `angle`, or -1.
int Near(const std::vector<Direction> &found, int angle)
{
    int best = -1;
    for (int i = 0; i < int(found.size()); ++i)
        if (Gap(found[i].angle, angle) <= Slack &&
            (best < 0 || found[i].significance > found[best].significance))
            best = i;
    return best;
}

bool LooksLikePatterns(const Match &m, const std::vector<Direction> &found)
{
    double brightest = 0.0;
    for (const Direction &d : found)
        brightest = std::max(brightest, d.significance);
    if (m.weakest < FaintestShare * brightest)
        return false;
    for (const auto &pattern : m.members)
    {
        if (pattern[0] < 0)
            continue;
        const Direction &central = found[pattern[0]];
        for (int side = 1; side < 3; ++side)
        {
            const Direction &outer = found[pattern[side]];
            if (central.significance < CentralShare * outer.significance)
                return false;
            const int span = Gap(central.angle, outer.angle);
            for (const Direction &d : found)
                if (Gap(d.angle, central.angle) < span && Gap(d.angle, outer.angle) < span &&
                    d.significance > central.significance)
                    return false;
        }
    }
    return true;
}

std::vector<Match> Matches(const std::vector<Direction> &found)
{
    std::vector<Match> matches;
    const int n = int(found.size());
    for (int i = 0; i < n; ++i)
        for (int theta = SmallestTheta; theta <= LargestTheta; ++theta)
        {
            Match m;
            m.theta = theta;
            bool whole = true;
            std::vector<int> used;
            for (int k = 0; k < 3 && whole; ++k)
            {
                const int centre = k == 0 ? i : Near(found, found[i].angle + 60 * k);
                if (centre < 0)
                {
                    m.members[k] = {-1, -1, -1};
                    continue;
                }
                const int c = found[centre].angle;
                m.members[k] = {centre, Near(found, c - theta), Near(found, c + theta)};
                for (int member : m.members[k])
                {
                    whole = whole && member >= 0 &&
                            std::find(used.begin(), used.end(), member) == used.end();
                    used.push_back(member);
                }
                // The outer pair lies evenly about its central spike.
                if (whole)
                    whole = std::abs(Gap(found[m.members[k][1]].angle, c) -
                                     Gap(found[m.members[k][2]].angle, c)) <= Slack;
            }
            if (!whole)
                continue;
            m.weakest = 1e300;
            for (const auto &pattern : m.members)
            {
                if (pattern[0] < 0)
                    continue;
                ++m.present;
                for (int member : pattern)
                    m.weakest = std::min(m.weakest, found[member].significance);
                m.centrals += found[pattern[0]].significance;
            }
            if (!LooksLikePatterns(m, found))
                continue;
            matches.push_back(m);
        }
    return matches;
}

SpikeLine LineOf(const Direction &d, const Star &star)
{
    const double phi = Radians(d.fine);
    return {{star.centre.x - std::sin(phi) * d.offset, star.centre.y + std::cos(phi) * d.offset},
            std::fmod(d.fine + Angles, double(Angles))};
}

NineSpikes Describe(const Match &m, const std::vector<Direction> &found, const Star &star)
{
    NineSpikes nine;
    nine.found = m.weakest >= DetectScore ? NineSpikes::Found::Yes : NineSpikes::Found::TooFaint;
    nine.star = star;
    nine.directions = ThreePatternDirections(found[m.members[0][0]].angle);
    double thetaSum = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        // The pattern whose central line runs along this direction.
        const int direction = int(std::lround(nine.directions[k]));
        int which = -1;
        for (int j = 0; j < 3; ++j)
            if (m.members[j][0] >= 0 && Gap(found[m.members[j][0]].angle, direction) <= 2 * Slack)
                which = j;
        nine.present[k] = which >= 0;
        if (which < 0)
            continue;
        for (int s = 0; s < 3; ++s)
            nine.lines[k][s] = LineOf(found[m.members[which][s]], star);
        thetaSum += Gap(found[m.members[which][1]].angle, found[m.members[which][0]].angle) +
                    Gap(found[m.members[which][2]].angle, found[m.members[which][0]].angle);
    }
    nine.theta = thetaSum / (2.0 * m.present);
    return nine;
}
} // namespace

namespace
{
// The quick look: each line summed from this far out to this far (or the frame's edge), within
// this many pixels across for the spike and from this band on for the sky beside it.
constexpr double LookFrom = 24.0;
constexpr double LookTo = 200.0;
constexpr int LookSpike = 4;
constexpr int LookSkyFrom = 8;
constexpr int LookSkyTo = 12;
constexpr double LookRowStep = 2.0; // px along the line
// A line lit stands this many sigmas over its sky and over what every direction shows, and at
// least this share of the reading's own central spike. On clear ordinary frames the six lines
// stood at 0 to 3 sigmas, against 500 of the spike's, on three-pattern ones at 100 and more; on
// small 8-bit, JPEG and dotted ordinary pictures single lines reached 7 over the rest. Both other
// central lines lit, or three of the six (as where the third pattern is covered), say three.
constexpr double LookScore = 10.0;
constexpr int LookLines = 3;
constexpr int LookCoreReach = 128; // px

// The spike's light over the sky beside it, along the line through `star` at `phi`, in sigmas: the
// median over the line's rows at the best offset across it, so that hot pixels and stars that
// the line passes through light only a few rows and count for nothing.
double LineSignificance(const FocusImage &image, ImagePoint star, double phi)
{
    const double ux = std::cos(Radians(phi)), uy = std::sin(Radians(phi));
    constexpr int Across = 2 * LookSpike + 1;
    std::array<std::vector<double>, Across> excess;
    std::vector<double> sky;
    for (int side : {-1, 1})
        for (double r = LookFrom; r <= LookTo; r += LookRowStep)
        {
            const double cx = star.x + side * r * ux, cy = star.y + side * r * uy;
            std::array<double, 2 * LookSkyTo + 1> row{};
            bool whole = true;
            for (int o = -LookSkyTo; o <= LookSkyTo && whole; ++o)
            {
                const int x = int(std::floor(cx - o * uy)), y = int(std::floor(cy + o * ux));
                whole =
                    x >= 0 && y >= 0 && x < image.width && y < image.height && !image.ignored(x, y);
                if (whole)
                    row[std::size_t(o + LookSkyTo)] = image.at(x, y);
            }
            if (!whole)
                continue;
            double skyRow = 0.0;
            for (int o = LookSkyFrom; o <= LookSkyTo; ++o)
                skyRow += row[std::size_t(LookSkyTo + o)] + row[std::size_t(LookSkyTo - o)];
            skyRow /= 2.0 * (LookSkyTo - LookSkyFrom + 1);
            sky.push_back(skyRow);
            for (int o = -LookSpike; o <= LookSpike; ++o)
                excess[std::size_t(o + LookSpike)].push_back(row[std::size_t(o + LookSkyTo)] -
                                                             skyRow);
        }
    if (sky.size() < 16)
        return 0.0;
    // The scatter of neighbouring rows' sky (free of its slow fall with the distance from the
    // star), as the noise of one pixel.
    std::vector<double> steps;
    for (std::size_t i = 1; i < sky.size(); ++i)
        steps.push_back(std::abs(sky[i] - sky[i - 1]));
    double noise = 1.4826 * RobustLevelOf(steps).median / std::sqrt(2.0) *
                   std::sqrt(2.0 * (LookSkyTo - LookSkyFrom + 1));
    // An 8-bit sky is often one flat level along a line: the frame's own noise then, never zero.
    if (!(noise > 0.0))
        noise = PixelNoise(image);
    double best = 0.0;
    for (std::vector<double> &values : excess)
        best = std::max(best, RobustLevelOf(values).median);
    // A median of n values scatters 1.25 times as much as their mean.
    return best / (1.2533 * noise / std::sqrt(double(sky.size())));
}

bool OtherPatternsLitAround(const FocusImage &image, const FocusReading &one, ImagePoint star)
{
    // The mask lays its patterns exactly 60 degrees apart as lines and the reading's angles are
    // good to a hundredth of a degree: the lines are summed where they must be.
    const double own = LineSignificance(image, star, one.phiCentral);
    // What every direction shows (diffraction rings at a large scale, a JPEG's blocks), from the
    // lines 30 degrees off the centrals, where no spike of the nine can lie: measured only once a
    // line looks lit.
    std::optional<double> everywhere;
    const auto isLit = [&](double phi)
    {
        const double s = LineSignificance(image, star, phi);
        if (s < LookScore || s < FaintestShare * own)
            return false;
        if (!everywhere)
            everywhere = std::max({LineSignificance(image, star, one.phiCentral + 30.0),
                                   LineSignificance(image, star, one.phiCentral + 90.0),
                                   LineSignificance(image, star, one.phiCentral + 150.0)});
        return s - *everywhere >= std::max(LookScore, FaintestShare * (own - *everywhere));
    };
    // The other two central spikes first: a triple mixed from two patterns (theta near 20) has
    // its central line among the nine but not always its outer ones' turns.
    const bool second = isLit(one.phiCentral + 60.0), third = isLit(one.phiCentral + 120.0);
    if (second && third)
        return true;
    int lit = int(second) + int(third), dark = 2 - lit;
    for (int k = 1; k < 3; ++k)
        for (double turn : {-one.theta, one.theta})
        {
            (isLit(one.phiCentral + 60.0 * k + turn) ? lit : dark) += 1;
            if (lit >= LookLines)
                return true;
            if (dark > 6 - LookLines)
                return false;
        }
    return false;
}

// The brightest pixel within `reach` of a point that is not left out: on a three-pattern frame,
// the star's core.
ImagePoint Brightest(const FocusImage &image, ImagePoint near, int reach)
{
    const int x0 = std::max(0, int(near.x) - reach),
              x1 = std::min(image.width, int(near.x) + reach);
    const int y0 = std::max(0, int(near.y) - reach),
              y1 = std::min(image.height, int(near.y) + reach);
    ImagePoint at = near;
    float best = -1e30f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.at(x, y) > best && !image.ignored(x, y))
            {
                best = image.at(x, y);
                at = {x + 0.5, y + 0.5};
            }
    return at;
}
} // namespace

bool OtherPatternsLit(const FocusImage &image, const FocusReading &one)
{
    if (OtherPatternsLitAround(image, one, one.star))
        return true;
    // Nine spikes can cross where the ordinary reader takes them for a star and a pattern of
    // its own (seen with theta 8, 57 px from the core): the lines are looked for about the
    // brightest pixel near the reading's star too.
    const ImagePoint core = Brightest(image, one.star, LookCoreReach);
    return std::hypot(core.x - one.star.x, core.y - one.star.y) > 3.0 &&
           OtherPatternsLitAround(image, one, core);
}

std::array<double, 3> ThreePatternDirections(double phi)
{
    double first = std::fmod(phi, 60.0);
    if (first < 0.0)
        first += 60.0;
    return {first, first + 120.0, first + 240.0};
}

namespace
{
NineSpikes SearchAtScale(const FocusImage &image, const std::optional<ImagePoint> &starHint,
                         int block, int scale)
{
    const ReducedImage reduced(image, block * scale);
    const SkyPlane sky(reduced);
    const StarFinder finder(image, reduced, sky, PixelNoise(image), scale);
    const std::vector<Star> stars = finder.find(starHint);
    if (stars.empty())
        return {};
    const Star star = finder.withCore(stars.front());
    const std::vector<Direction> found = DirectionSums(reduced, sky, star).strongest();
    const std::vector<Match> matches = Matches(found);
    // All three patterns if they are there; two clear ones (a third covered or off the frame)
    // still say that this is no ordinary mask's frame.
    const Match *strongest = nullptr;
    for (const Match &m : matches)
        if (m.present >= 2 && (!strongest || m.present > strongest->present ||
                               (m.present == strongest->present && m.weakest > strongest->weakest)))
            strongest = &m;
    if (!strongest || strongest->weakest < (strongest->present == 3 ? FaintScore : DetectScore))
        return {};
    const Match *kept = strongest;
    for (const Match &m : matches)
        if (m.present == strongest->present && m.weakest >= NearlyBest * strongest->weakest &&
            m.centrals > kept->centrals)
            kept = &m;
    return Describe(*kept, found, star);
}
} // namespace

NineSpikes FindNineSpikes(const FocusImage &image, const std::optional<ImagePoint> &starHint)
{
    const int block = std::min(image.width, image.height) >= 256 ? 4 : 2;
    // Each of the three gratings spans a third of the aperture at most, so its spikes are two to
    // four times as wide as an ordinary mask's: where the ordinary blocks see none, blocks twice
    // as large (the searches' side bands clear of a wide spike) are tried too.
    NineSpikes nine = SearchAtScale(image, starHint, block, 1);
    if (nine.found != NineSpikes::Found::Yes &&
        std::min(image.width, image.height) / (2 * block) >= SmallestReducedSide)
    {
        NineSpikes wider = SearchAtScale(image, starHint, block, 2);
        if (wider.found == NineSpikes::Found::Yes || nine.found == NineSpikes::Found::Nothing)
            nine = wider;
    }
    return nine;
}

} // namespace focus

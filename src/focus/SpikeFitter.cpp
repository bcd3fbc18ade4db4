#include "focus/SpikeFitter.h"

#include "focus/ProfileOutliers.h"
#include "focus/RobustStatistics.h"
#include "focus/SymmetricProfileFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace focus
{

namespace
{
constexpr double PieceLength = 6.0;
constexpr double BandWidth = 4.0;
constexpr int MinimumBandPixels = 6;
constexpr double MinimumPieceSnr = 2.0;
// The centroid window in profile sigmas either side: wide enough for a lopsided profile's
// far side, narrow enough to keep the noise down.
constexpr double WindowSigmas = 3.0;
constexpr double SmallestHalfWidth = 3.0;
// The window's margin beyond WindowSigmas widths: a pixel per unit of scale, so that the window
// about a pattern k times the size cuts every profile where the ordinary window cuts the profile
// k times narrower, which is what the 1x figures and the bias allowance below were measured
// with. (A margin of 0.43 widths matched only spikes of 2.3 px RMS per unit of scale: narrower
// ones were cut closer, which moved a lopsided profile's centroid further and hid more of its
// skewness, so that enlarged frames read up to 10 % of e off, beyond their sigma.)
constexpr double WindowMargin = 1.0;
constexpr double LargestHalfWidth = 16.0;
// Pieces read through a hole (the guide's centre line along the spike) count only when there
// are enough of them to tell a lopsided profile, which their symmetric centres would misplace,
// from the noise: their summed tail imbalance must lie within this many of its own sigmas. On
// the analytic frames symmetric spikes stayed under 2.3, while lopsided ones (15 to 30 % of the
// light in a wide side part) reached 3.7 to 20 but for the faintest.
constexpr std::size_t SmallestHiddenCount = 8;
constexpr double LopsidedTailSigmas = 3.0;
constexpr double LopsidedBiasShare = 0.1;
// A side of the star needs this many pieces for a line of its own.
constexpr int HalfSamples = 5;
// Pieces either side of one that does not follow the profile that are set aside with it.
constexpr int FringePieces = 1;
constexpr double LargestScreenedShare = 0.4;
constexpr double DoubtedSpread = 4.0;
constexpr std::size_t SmallestFooting = 6;
constexpr int SmallestCoveredSide = 4;
constexpr double CoveredSideShare = 0.5;

// The mean of the values over its standard error, from their own scatter.
double MeanOverError(const std::vector<double> &values)
{
    const double n = double(values.size());
    double sum = 0.0, squares = 0.0;
    for (double v : values)
        sum += v;
    const double mean = sum / n;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    const double error = std::sqrt(squares / (n - 1.0) / n);
    return error > 0.0 ? mean / error : 0.0;
}

// Whether pieces set aside are centred on the line through the others as their noise allows:
// the mean square of their residuals, each in its own sigma (scaled as the line's fit scales
// them), within DoubtedSpread.
bool AgreeWithLine(const std::vector<ProfileSample> &doubted, const LineFitResult &line)
{
    if (!line.ok || doubted.empty())
        return false;
    const double scale = std::max(line.reducedChiSquare, 1.0);
    double squares = 0.0;
    for (const ProfileSample &s : doubted)
    {
        const double r = s.offset - line.intercept - line.slope * (s.t - line.centre);
        squares += r * r / (s.variance * scale);
    }
    return squares / double(doubted.size()) <= DoubtedSpread;
}

// The part [tFrom, tTo] of the line q + t u that lies inside the frame.
bool InsideFrame(const FittedSpike &line, int width, int height, double &tFrom, double &tTo)
{
    const double q[2] = {line.point.x, line.point.y}, u[2] = {line.ux, line.uy};
    const double size[2] = {double(width), double(height)};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (std::abs(u[axis]) < 1e-12)
        {
            if (q[axis] < 0.0 || q[axis] > size[axis])
                return false;
            continue;
        }
        double a = (0.0 - q[axis]) / u[axis], b = (size[axis] - q[axis]) / u[axis];
        if (a > b)
            std::swap(a, b);
        tFrom = std::max(tFrom, a);
        tTo = std::min(tTo, b);
    }
    return tFrom < tTo;
}
} // namespace

SpikeLine FittedSpike::line() const
{
    double phi = std::atan2(uy, ux) * 180.0 / std::numbers::pi;
    phi = std::fmod(phi + 360.0, 180.0);
    return {point, phi >= 180.0 ? phi - 180.0 : phi};
}

// Sums over one piece of the strip: the window's pixels and the bands' pixels.
struct SpikeFitter::Piece
{
    double n = 0, so = 0, soo = 0, sooo = 0, soooo = 0, sv = 0, svo = 0, svoo = 0, svooo = 0;
    double st = 0;
    double bn = 0, bo = 0, boo = 0, bv = 0, bvo = 0;
    int bandLow = 0, bandHigh = 0;
    bool spoiled = false;
    bool hidden = false; // some of the window's pixels are ignored
    bool keptOut = false;
    bool nearOther = false; // some of its pixels may lie in another spike's window
    std::vector<CrossSample> window, band;
    std::vector<float> windowAlong, bandAlong; // each pixel's place along the strip

    // Empty again, its buffers kept: a fit's rounds lay out as many pieces each time, and
    // buffers given back and taken again cost more in page faults than the walk itself.
    void reset()
    {
        std::vector<CrossSample> keptWindow = std::move(window), keptBand = std::move(band);
        std::vector<float> keptWindowAlong = std::move(windowAlong),
                           keptBandAlong = std::move(bandAlong);
        *this = Piece{};
        window = std::move(keptWindow);
        band = std::move(keptBand);
        windowAlong = std::move(keptWindowAlong);
        bandAlong = std::move(keptBandAlong);
        window.clear();
        band.clear();
        windowAlong.clear();
        bandAlong.clear();
    }
};

SpikeFitter::~SpikeFitter() = default;

SpikeFitter::SpikeFitter(const FocusImage &image, double pixelNoise, PixelKinds &kinds,
                         bool readThroughHoles, double scale)
    : image_(image), kinds_(kinds), noise_(pixelNoise), readThroughHoles_(readThroughHoles),
      scale_(scale), pieceLength_(PieceLength * scale), bandWidth_(BandWidth * scale)
{
}

bool SpikeFitter::keptOut(const FittedSpike &line, double t0, double t1, double halfWidth,
                          double windowHalfWidth, const KeepOut &keepOut) const
{
    const double nx = -line.uy, ny = line.ux;
    const double sx = keepOut.star.x - line.point.x, sy = keepOut.star.y - line.point.y;
    const double ts = line.ux * sx + line.uy * sy, os = nx * sx + ny * sy;
    const double dt = std::max({t0 - ts, 0.0, ts - t1});
    const double dn = std::max(std::abs(os) - halfWidth, 0.0);
    if (std::hypot(dt, dn) < keepOut.starRadius)
        return true;
    for (const FittedSpike &other : keepOut.others)
    {
        const double onx = -other.uy, ony = other.ux;
        double lowest = 1e300, highest = -1e300;
        for (double t : {t0, t1})
            for (double o : {-windowHalfWidth, windowHalfWidth})
            {
                const double cx = line.point.x + t * line.ux + o * nx;
                const double cy = line.point.y + t * line.uy + o * ny;
                const double d = onx * (cx - other.point.x) + ony * (cy - other.point.y);
                lowest = std::min(lowest, d);
                highest = std::max(highest, d);
            }
        if (highest > -other.halfWidth && lowest < other.halfWidth)
            return true;
    }
    return false;
}

// Whether any pixel centre of the piece's strip may lie in another spike's window: the distance
// from the other line is linear, so its extremes over the piece lie at the strip's corners. A hair
// of slack keeps rounding from deciding it.
bool SpikeFitter::nearOther(const FittedSpike &line, double t0, double t1, double halfWidth,
                            const KeepOut &keepOut) const
{
    constexpr double Slack = 1e-6;
    const double nx = -line.uy, ny = line.ux;
    for (const FittedSpike &other : keepOut.others)
    {
        const double onx = -other.uy, ony = other.ux;
        double lowest = 1e300, highest = -1e300;
        for (double t : {t0, t1})
            for (double o : {-halfWidth, halfWidth})
            {
                const double cx = line.point.x + t * line.ux + o * nx;
                const double cy = line.point.y + t * line.uy + o * ny;
                const double d = onx * (cx - other.point.x) + ony * (cy - other.point.y);
                lowest = std::min(lowest, d);
                highest = std::max(highest, d);
            }
        if (highest > -other.halfWidth - Slack && lowest < other.halfWidth + Slack)
            return true;
    }
    return false;
}

bool SpikeFitter::inOtherWindow(const KeepOut &keepOut, int x, int y) const
{
    for (const FittedSpike &other : keepOut.others)
    {
        const double d =
            -other.uy * (x + 0.5 - other.point.x) + other.ux * (y + 0.5 - other.point.y);
        if (std::abs(d) < other.halfWidth)
            return true;
    }
    return false;
}

// Pieces where the fit must not look are known before the walk: their pixels are passed over.
std::vector<SpikeFitter::Piece> &SpikeFitter::layPieces(const FittedSpike &line,
                                                        const KeepOut &keepOut, double reach,
                                                        bool screen) const
{
    const double inner = line.halfWidth, outer = inner + bandWidth_;
    const int pieceCount = int(std::ceil(2.0 * reach / pieceLength_));
    std::vector<Piece> &pieces = pieces_;
    pieces.resize(static_cast<std::size_t>(pieceCount));
    for (Piece &piece : pieces)
        piece.reset();
    // Each piece's pixels are kept for the screen, and the window's for centring a piece through
    // a hole: about the piece's length times the strip's width.
    const bool keepWindows = screen || (readThroughHoles_ && !image_.ignore.empty());
    const std::size_t perPiece =
        std::size_t(pieceLength_ * 2.0 * (line.halfWidth + bandWidth_)) + 8;
    for (int k = 0; k < pieceCount; ++k)
    {
        Piece &piece = pieces[static_cast<std::size_t>(k)];
        if (keepWindows)
            piece.window.reserve(perPiece);
        if (screen)
        {
            piece.windowAlong.reserve(perPiece);
            piece.band.reserve(perPiece / 2);
            piece.bandAlong.reserve(perPiece / 2);
        }
        const double t0 = -reach + k * pieceLength_;
        piece.keptOut = keptOut(line, t0, t0 + pieceLength_, outer, inner, keepOut);
        piece.nearOther = !piece.keptOut && nearOther(line, t0, t0 + pieceLength_, outer, keepOut);
    }
    return pieces;
}

void SpikeFitter::walk(const FittedSpike &line, const KeepOut &keepOut, double reach, double tFrom,
                       double tTo, bool screen, std::vector<Piece> &pieces) const
{
    const double inner = line.halfWidth, outer = inner + bandWidth_;
    const int pieceCount = int(pieces.size());
    const bool keepWindows = screen || (readThroughHoles_ && !image_.ignore.empty());
    const double ux = line.ux, uy = line.uy, nx = -uy, ny = ux;
    const double qx = line.point.x, qy = line.point.y;
    // Walk the strip along its major axis, one column (or row) at a time.
    const bool alongX = std::abs(ux) >= std::abs(uy);
    const double qMajor = alongX ? qx : qy, qMinor = alongX ? qy : qx;
    const double uMajor = alongX ? ux : uy;
    const double nMajor = alongX ? nx : ny, nMinor = alongX ? ny : nx;
    const double spanA = qMajor + tFrom * uMajor, spanB = qMajor + tTo * uMajor;
    const double slack = outer * std::abs(nMajor) + 1.0;
    const int first = int(std::floor(std::min(spanA, spanB) - slack));
    const int last = int(std::ceil(std::max(spanA, spanB) + slack));
    const int majorSize = alongX ? image_.width : image_.height;
    const int minorSize = alongX ? image_.height : image_.width;
    for (int i = first; i <= last; ++i)
    {
        const double cMajor = i + 0.5 - qMajor;
        double lo = (-outer - nMajor * cMajor) / nMinor, hi = (outer - nMajor * cMajor) / nMinor;
        if (lo > hi)
            std::swap(lo, hi);
        const int jFirst = int(std::ceil(qMinor + lo - 0.5)),
                  jLast = int(std::floor(qMinor + hi - 0.5));
        for (int j = jFirst; j <= jLast; ++j)
        {
            const double cMinor = j + 0.5 - qMinor;
            const double dx = alongX ? cMajor : cMinor, dy = alongX ? cMinor : cMajor;
            const double t = ux * dx + uy * dy;
            if (t < tFrom || t >= tTo)
                continue;
            const double o = nx * dx + ny * dy;
            const int k = int((t + reach) / pieceLength_);
            if (k < 0 || k >= pieceCount || std::abs(o) > outer ||
                pieces[static_cast<std::size_t>(k)].keptOut)
                continue;
            Piece &piece = pieces[static_cast<std::size_t>(k)];
            const bool inFrame = i >= 0 && i < majorSize && j >= 0 && j < minorSize;
            const int x = alongX ? i : j, y = alongX ? j : i;
            if (!inFrame)
            {
                piece.spoiled = true;
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(y) * image_.width + x;
            const PixelKinds::Kind kind = kinds_.at(index, x, y);
            if (kind == PixelKinds::Unusable)
            {
                piece.hidden = piece.hidden || std::abs(o) <= inner;
                continue;
            }
            if (kind == PixelKinds::Hot)
            {
                piece.spoiled = piece.spoiled || std::abs(o) <= inner;
                continue;
            }
            const double v = image_.pixels[index];
            if (std::abs(o) <= inner)
            {
                piece.n += 1.0;
                piece.so += o;
                piece.soo += o * o;
                piece.sooo += o * o * o;
                piece.soooo += o * o * o * o;
                piece.sv += v;
                piece.svo += v * o;
                piece.svoo += v * o * o;
                piece.svooo += v * o * o * o;
                piece.st += t;
                if (keepWindows)
                    piece.window.push_back({o, v});
                if (screen)
                    piece.windowAlong.push_back(float(t));
            }
            else if (!piece.nearOther || !inOtherWindow(keepOut, x, y))
            {
                piece.bn += 1.0;
                piece.bo += o;
                piece.boo += o * o;
                piece.bv += v;
                piece.bvo += v * o;
                if (screen)
                {
                    piece.band.push_back({o, v});
                    piece.bandAlong.push_back(float(t));
                }
                (o < 0 ? piece.bandLow : piece.bandHigh)++;
            }
        }
    }
}

SpikeFitter::Measured SpikeFitter::measure(const std::vector<Piece> &pieces, double inner,
                                           double reach) const
{
    const double var = noise_ * noise_;
    Measured measured;
    for (int k = 0; k < int(pieces.size()); ++k)
    {
        const Piece &p = pieces[static_cast<std::size_t>(k)];
        if (p.spoiled || p.n < 3 || p.bn < MinimumBandPixels || p.bandLow < 2 || p.bandHigh < 2)
            continue;
        if (p.keptOut)
            continue;
        // The sky across the piece: a straight line through the bands.
        const double bMean = p.bo / p.bn, bSpread = p.boo - p.bo * bMean;
        if (bSpread <= 0.0)
            continue;
        const double c1 = (p.bvo - p.bv * bMean) / bSpread;
        const double c0 = p.bv / p.bn - c1 * bMean;
        if (p.hidden && !readThroughHoles_)
            continue;
        if (p.hidden)
        {
            const SymmetricCentre centre = centreThroughHole(p, c0, c1, inner);
            if (centre.ok)
            {
                measured.hiddenSamples.push_back({p.st / p.n, centre.centre, centre.variance});
                measured.tails.push_back(centre.tailImbalance);
            }
            continue;
        }
        const double flux = p.sv - c0 * p.n - c1 * p.so;
        if (flux < MinimumPieceSnr * noise_ * std::sqrt(p.n))
            continue;
        const double centroid = (p.svo - c0 * p.so - c1 * p.soo) / flux;
        if (std::abs(centroid) > inner)
        {
            // Light enough, but centred off the window: not the spike's profile either.
            continue;
        }
        // Error propagation: the pixels' noise through the centroid, and the sky line's
        // uncertainty (level at the bands' mean offset, and slope).
        const double spread = p.soo - 2.0 * centroid * p.so + centroid * centroid * p.n;
        const double levelLever = (p.so - centroid * p.n);
        const double slopeLever = p.soo - centroid * p.so - bMean * (p.so - centroid * p.n);
        const double variance =
            var * (spread + levelLever * levelLever / p.bn + slopeLever * slopeLever / bSpread) /
            (flux * flux);
        // The profile's second and third moments, for the window's width and the allowance.
        const double m2 = (p.svoo - c0 * p.soo - c1 * p.sooo) / flux;
        const double m3 = (p.svooo - c0 * p.sooo - c1 * p.soooo) / flux;
        measured.candidates.push_back({k, {p.st / p.n, centroid, variance}, flux, m2, m3});
        measured.profiles.push_back({centroid, flux, c0, c1, &p.window, &p.band, &p.windowAlong,
                                     &p.bandAlong, -reach + k * pieceLength_, pieceLength_});
    }
    return measured;
}

namespace
{
// Where most of a spike's pieces would go, the profile itself may be what changes along the
// spike (on frames computed from the pupil the gratings' orders break it into dots whose shape
// differs from piece to piece) rather than a drawing over most of it. What tells the two apart
// is whether the pieces would move the line: a dotted spike's pieces are centred on it all the
// same, a drawing's are pulled off it. So there they are taken back when their centroids agree
// with the line through the others.
void TakeBackDotted(const std::vector<ProfileSample> &candidates, std::vector<bool> &aside)
{
    if (double(std::count(aside.begin(), aside.end(), true)) <=
        LargestScreenedShare * double(aside.size()))
        return;
    std::vector<ProfileSample> kept, doubted;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        (aside[i] ? doubted : kept).push_back(candidates[i]);
    // With too few pieces left to draw a line through, the screen has nothing to stand on.
    if (kept.size() < SmallestFooting || AgreeWithLine(doubted, FitLine(kept)))
        aside.assign(aside.size(), false);
}

// A side of the star that lost most of its pieces is covered there, unless those pieces are
// centred on the line through the others all the same (a dotted spike): what is left of a
// covered side is the drawing's fringe as likely as the spike, and would tilt the line, so the
// whole side goes.
void SetAsideCoveredSides(const std::vector<ProfileSample> &candidates, double ts,
                          std::vector<bool> &aside)
{
    for (int side = 0; side < 2; ++side)
    {
        const auto onSide = [&](std::size_t i)
        {
            return (candidates[i].t < ts) == (side == 0);
        };
        int count = 0;
        std::vector<ProfileSample> kept, doubted;
        for (std::size_t i = 0; i < candidates.size(); ++i)
        {
            if (onSide(i))
                ++count;
            (aside[i] && onSide(i) ? doubted : kept).push_back(candidates[i]);
        }
        if (count < SmallestCoveredSide || double(doubted.size()) <= CoveredSideShare * count ||
            kept.size() < SmallestFooting)
            continue;
        const bool dotted = AgreeWithLine(doubted, FitLine(kept));
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (onSide(i))
                aside[i] = !dotted;
    }
}
} // namespace

std::vector<bool> SpikeFitter::setAside(const Measured &measured, double outer, double ts,
                                        bool screen) const
{
    const std::vector<Candidate> &candidates = measured.candidates;
    // Pieces that something drawn over the view (or another star's line) touches are set aside
    // before they move the line or widen the window.
    // A drawing's faint fringe reaches the pieces next to those it covers: they go too.
    const std::vector<bool> found =
        screen ? ProfileOutliers(measured.profiles, outer, noise_, screenBuffers_)
               : std::vector<bool>(measured.profiles.size());
    std::vector<bool> aside(found);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        for (std::size_t j : {i - 1, i + 1})
            if (j < candidates.size() && found[j] &&
                std::abs(candidates[j].piece - candidates[i].piece) <= FringePieces)
                aside[i] = true;
    std::vector<ProfileSample> placed;
    placed.reserve(candidates.size());
    for (const Candidate &c : candidates)
        placed.push_back(c.sample);
    TakeBackDotted(placed, aside);
    SetAsideCoveredSides(placed, ts, aside);
    return aside;
}

SpikeFitter::Sampled SpikeFitter::sample(const FittedSpike &line, const KeepOut &keepOut,
                                         double reach, bool screen) const
{
    const double inner = line.halfWidth, outer = inner + bandWidth_;
    std::vector<Piece> &pieces = layPieces(line, keepOut, reach, screen);
    double tFrom = -reach, tTo = reach;
    Sampled result;
    if (!InsideFrame(line, image_.width, image_.height, tFrom, tTo))
        return result;
    walk(line, keepOut, reach, tFrom, tTo, screen, pieces);
    const Measured measured = measure(pieces, inner, reach);
    const double ts =
        line.ux * (keepOut.star.x - line.point.x) + line.uy * (keepOut.star.y - line.point.y);
    const std::vector<bool> aside = setAside(measured, outer, ts, screen);
    double widthSum = 0.0, widthWeight = 0.0, skewSum = 0.0;
    for (std::size_t i = 0; i < measured.candidates.size(); ++i)
    {
        const Candidate &c = measured.candidates[i];
        if (aside[i])
        {
            const Piece &p = pieces[static_cast<std::size_t>(c.piece)];
            result.setAside.push_back(c.sample.t);
            result.setAsidePixels += int(p.window.size() + p.band.size());
            continue;
        }
        result.samples.push_back(c.sample);
        const double centroid = c.sample.offset;
        widthSum += c.flux * (c.m2 - centroid * centroid);
        widthWeight += c.flux;
        skewSum += c.flux * (c.m3 - 3.0 * centroid * c.m2 + 2.0 * centroid * centroid * centroid);
    }
    result.examined = int(measured.candidates.size());
    if (widthWeight > 0.0 && widthSum > 0.0)
    {
        result.profileWidth = std::sqrt(widthSum / widthWeight);
        result.profileSkewness = skewSum / widthWeight / std::pow(result.profileWidth, 3);
    }
    if (measured.hiddenSamples.size() >= SmallestHiddenCount)
    {
        if (std::abs(MeanOverError(measured.tails)) <= LopsidedTailSigmas)
        {
            result.samples.insert(result.samples.end(), measured.hiddenSamples.begin(),
                                  measured.hiddenSamples.end());
            result.throughHoles = true;
        }
        else
            result.lopsidedUnderHole = true;
    }
    return result;
}

SymmetricCentre SpikeFitter::centreThroughHole(const Piece &p, double c0, double c1,
                                               double halfWidth) const
{
    std::vector<CrossSample> visible;
    visible.reserve(p.window.size());
    double flux = 0.0;
    for (const CrossSample &s : p.window)
    {
        visible.push_back({s.offset, s.value - c0 - c1 * s.offset});
        flux += visible.back().value;
    }
    if (flux < MinimumPieceSnr * noise_ * std::sqrt(p.n))
        return {};
    SymmetricCentre centre = SymmetricProfileFit(std::move(visible), halfWidth, noise_).fit();
    centre.ok = centre.ok && std::abs(centre.centre) <= halfWidth;
    return centre;
}

FittedSpike SpikeFitter::refine(const FittedSpike &start, const KeepOut &keepOut, double reach,
                                bool adaptWidth, bool screen) const
{
    const Sampled sampled = sample(start, keepOut, reach, screen);
    const LineFitResult fit = FitLine(sampled.samples);
    const double width = sampled.profileWidth;
    FittedSpike result = start;
    result.ok = fit.ok;
    result.lopsidedUnderHole = sampled.lopsidedUnderHole;
    result.throughHoles = sampled.throughHoles;
    result.setAside.clear();
    for (double t : sampled.setAside)
        result.setAside.push_back({start.point.x + t * start.ux, start.point.y + t * start.uy});
    result.setAsidePixels = sampled.setAsidePixels;
    result.piecesExamined = sampled.examined;
    if (!fit.ok)
        return result;
    const double nx = -start.uy, ny = start.ux;
    result.point = {start.point.x + fit.centre * start.ux + fit.intercept * nx,
                    start.point.y + fit.centre * start.uy + fit.intercept * ny};
    const double dx = start.ux + fit.slope * nx, dy = start.uy + fit.slope * ny;
    const double length = std::hypot(dx, dy);
    result.ux = dx / length;
    result.uy = dy / length;
    result.offsetVariance = fit.interceptVariance;
    // The slope's variance as an angle's: d(angle) = d(slope) / (1 + slope^2).
    result.slopeVariance = fit.slopeVariance / std::pow(1.0 + fit.slope * fit.slope, 2);
    result.samples = fit.used;
    result.profileWidth = width;
    result.profileSkewness = sampled.profileSkewness;
    // A lopsided profile's centroid within the window misses the line by a share of the width
    // that grows with its skewness (the window cuts the heavier tail): that much is added to the
    // reading's sigma at the end (FocusReader). On the analytic frames' lopsided spikes (15 to 30 %
    // of the light in a side part twice as wide) the miss was up to LopsidedBiasShare x skewness x
    // width.
    result.lopsidedBias = LopsidedBiasShare * std::abs(sampled.profileSkewness) * width;
    result.reducedChiSquare = fit.reducedChiSquare;
    result.neighbourRatio = fit.neighbourRatio;
    // The two sides of the star fitted apart: one straight spike gives one line.
    const double ts =
        start.ux * (keepOut.star.x - start.point.x) + start.uy * (keepOut.star.y - start.point.y);
    std::vector<ProfileSample> sides[2];
    for (const ProfileSample &s : sampled.samples)
        sides[s.t < ts ? 0 : 1].push_back(s);
    LineFitResult halves[2];
    for (int side = 0; side < 2; ++side)
        halves[side] = FitLine(sides[side]);
    result.samplesBefore = halves[0].ok ? halves[0].used : int(sides[0].size());
    result.samplesAfter = halves[1].ok ? halves[1].used : int(sides[1].size());
    result.halvesMismatch = 0.0;
    if (halves[0].ok && halves[1].ok && halves[0].used >= HalfSamples &&
        halves[1].used >= HalfSamples)
    {
        double at[2], variance[2];
        for (int side = 0; side < 2; ++side)
        {
            const LineFitResult &h = halves[side];
            const double lever = ts - h.centre;
            at[side] = h.intercept + h.slope * lever;
            variance[side] = h.interceptVariance + h.slopeVariance * lever * lever;
        }
        const double offsetMiss = std::abs(at[0] - at[1]) / std::sqrt(variance[0] + variance[1]);
        const double slopeMiss = std::abs(halves[0].slope - halves[1].slope) /
                                 std::sqrt(halves[0].slopeVariance + halves[1].slopeVariance);
        result.halvesMismatch = std::max(offsetMiss, slopeMiss);
    }
    if (adaptWidth && width > 0.0)
        result.halfWidth = std::clamp(WindowSigmas * width + WindowMargin * scale_,
                                      SmallestHalfWidth, LargestHalfWidth * scale_);
    return result;
}

} // namespace focus

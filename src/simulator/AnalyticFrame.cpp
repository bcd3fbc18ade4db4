/*
 * Draws an artificial star frame with three spikes from a layout and reports the truth that a
 * measurement of it should find. MakeAnalyticFrame works out the truth first, because the spikes
 * are drawn from its angles and star position. Light is then added layer by layer into one float
 * image: sky, spikes, core and an optional second star. Noise, stretch, JPEG and halving follow in
 * that order, each working on the result of the one before. Pixel i covers i to i + 1, so its
 * centre is at i + 0.5.
 */
#include "simulator/AnalyticFrame.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace simulator
{
namespace
{

constexpr double pi = std::numbers::pi;

double NormalPdf(double t)
{
    return std::exp(-0.5 * t * t) / std::sqrt(2.0 * pi);
}
double NormalCdf(double t)
{
    return 0.5 * std::erfc(-t / std::numbers::sqrt2);
}
// Second antiderivative of the normal density: integrating twice over a pixel's two sides
// gives the exact pixel average of a Gaussian ridge at any angle.
double NormalCdfIntegral(double t)
{
    return t * NormalCdf(t) + NormalPdf(t);
}

// Mean of the standard normal density over t0 + a u + b v, u and v in [0, 1].
double PixelMeanOfPdf(double t0, double a, double b)
{
    // Below this a slope counts as zero: dividing a tiny difference by a tiny slope would leave
    // mostly rounding error, so the midpoint stands in for that side. A spike at 0 degrees has a =
    // 0 and takes the second branch; at 90 degrees b is all but zero and it takes the third.
    constexpr double flat = 1e-5;
    if (std::abs(a) < flat && std::abs(b) < flat)
        return NormalPdf(t0 + 0.5 * (a + b));
    if (std::abs(a) < flat)
        return (NormalCdf(t0 + 0.5 * a + b) - NormalCdf(t0 + 0.5 * a)) / b;
    if (std::abs(b) < flat)
        return (NormalCdf(t0 + 0.5 * b + a) - NormalCdf(t0 + 0.5 * b)) / a;
    // The second antiderivative, added and subtracted at the four corners, gives the double
    // integral over the pixel; dividing by a * b turns it into a mean.
    return (NormalCdfIntegral(t0 + a + b) - NormalCdfIntegral(t0 + a) - NormalCdfIntegral(t0 + b) +
            NormalCdfIntegral(t0)) /
           (a * b);
}

// Folds an angle into one half-turn, as a line at 210 degrees is the line at 30. fmod keeps the
// sign, so -30 stays -30 and needs 180 added to give 150.
double Wrap180(double degrees)
{
    double r = std::fmod(degrees, 180.0);
    return r < 0.0 ? r + 180.0 : r;
}

struct Line
{
    double px = 0.0; // a point on the line
    double py = 0.0;
    double dx = 1.0; // direction
    double dy = 0.0;
    double peak = 0.0;
};

// Shifts the line by offset along its normal (-sin, cos): at 0 degrees an offset of 2 moves it by
// +2 in y.
Line LineAt(double phiDegrees, focus::ImagePoint through, double offset, double peak)
{
    const double phi = phiDegrees * pi / 180.0;
    Line line;
    line.dx = std::cos(phi);
    line.dy = std::sin(phi);
    line.px = through.x - std::sin(phi) * offset;
    line.py = through.y + std::cos(phi) * offset;
    line.peak = peak;
    return line;
}

// One Gaussian part of a cross-profile: its share of the light, its place across the spike
// and its width.
struct ProfilePart
{
    double share = 1.0;
    double mean = 0.0;
    double sigma = 1.0;
};

std::vector<ProfilePart> CrossProfile(const AnalyticFrameLayout &frameLayout)
{
    const double s = std::clamp(frameLayout.lopsidedShare, 0.0, 0.9);
    if (s <= 0.0)
        return {{1.0, 0.0, frameLayout.spikeSigma}};
    // Centroid on the line: (1 - s) m1 + s m2 = 0 with m2 - m1 = offset.
    const double separation = frameLayout.lopsidedOffset * frameLayout.spikeSigma;
    // With s = 0.2, an offset of 3 and sigma 1 the parts sit at -0.6 and 2.4, and 0.8 * -0.6 + 0.2
    // * 2.4 = 0. The second part is twice as wide, so the profile leans while its centroid stays
    // put.
    return {{1.0 - s, -s * separation, frameLayout.spikeSigma},
            {s, (1.0 - s) * separation, 2.0 * frameLayout.spikeSigma}};
}

double AlongFactor(const AnalyticFrameLayout &frameLayout, double r)
{
    const double distance = std::abs(r);
    double f = 1.0 / (1.0 + distance / frameLayout.spikeFalloff);
    if (frameLayout.spikeLength > 0.0)
    {
        // A soft end over a few pixels, so the spike's end adds no sharp edge of its own.
        const double fade = std::clamp((frameLayout.spikeLength - distance) / 4.0, 0.0, 1.0);
        // Smoothstep: with a length of 100, distance 98 gives fade 0.5 and factor 0.5, 97 gives
        // 0.75 and about 0.84, and from 100 on the factor is 0.
        f *= fade * fade * (3.0 - 2.0 * fade);
    }
    if (frameLayout.dotSpacing > 0.0)
    {
        // The orders k = 1, 2, ... as Gaussians along the spike, their mean over a spacing 1.
        const double s = frameLayout.dotSpacing, sigma = frameLayout.spikeSigma;
        // Orders start at 1, so no dot lies on the star itself. Three orders either side are
        // enough while the dots are narrow against their spacing.
        const double nearest = std::max(1.0, std::round(distance / s));
        double comb = 0.0;
        for (double k = std::max(1.0, nearest - 3.0); k <= nearest + 3.0; k += 1.0)
            comb += std::exp(-0.5 * std::pow((distance - k * s) / sigma, 2));
        // A dot's area is sigma * sqrt(2 pi), spread over a spacing s; dividing by that mean keeps
        // the spike's average light as it is without dots.
        f *= comb * s / (sigma * std::sqrt(2.0 * pi));
    }
    return f;
}

void AddSpike(focus::FocusImage &image, const AnalyticFrameLayout &frameLayout, const Line &line,
              focus::ImagePoint origin)
{
    const auto parts = CrossProfile(frameLayout);
    const double nx = -line.dy, ny = line.dx;
    // The total light across the spike equals that of a plain Gaussian of the given peak.
    const double area = line.peak * frameLayout.spikeSigma * std::sqrt(2.0 * pi);
    const double reach =
        10.0 * frameLayout.spikeSigma + 2.0 * std::abs(frameLayout.lopsidedOffset) + 2.0;
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i)
        {
            // The distance across the spike is taken at the pixel's corner, because PixelMeanOfPdf
            // integrates from there; one step in x or y adds nx or ny.
            const double d0 = nx * (i - line.px) + ny * (j - line.py);
            if (std::abs(d0) > reach)
                continue;
            // The distance along the spike is taken at the pixel's centre and from the star, not
            // from the line's own point, so a shifted core moves the brightness but not the line.
            const double r = line.dx * (i + 0.5 - origin.x) + line.dy * (j + 0.5 - origin.y);
            const double along = AlongFactor(frameLayout, r);
            if (along <= 0.0)
                continue;
            double value = 0.0;
            for (const auto &part : parts)
                value +=
                    part.share * area / part.sigma *
                    PixelMeanOfPdf((d0 - part.mean) / part.sigma, nx / part.sigma, ny / part.sigma);
            image.at(i, j) += static_cast<float>(value * along);
        }
}

// Searches in steps of 0.01, since a lopsided profile does not peak at zero. A plain one gives
// back very nearly peak itself.
double PeakOfProfile(const AnalyticFrameLayout &frameLayout, double peak)
{
    const auto parts = CrossProfile(frameLayout);
    const double area = peak * frameLayout.spikeSigma * std::sqrt(2.0 * pi);
    double best = 0.0;
    for (double d = -6.0 * frameLayout.spikeSigma; d <= 6.0 * frameLayout.spikeSigma; d += 0.01)
    {
        double v = 0.0;
        for (const auto &part : parts)
            v += part.share * area / part.sigma * NormalPdf((d - part.mean) / part.sigma);
        best = std::max(best, v);
    }
    return best;
}

// Gaussian core, integrated over each pixel (the Gaussian separates in x and y).
void AddGaussianStar(focus::FocusImage &image, focus::ImagePoint at, double peak, double sigma)
{
    const double reach = 8.0 * sigma + 2.0;
    // The whole volume of a two-dimensional Gaussian of this peak; fx and fy are the shares of it
    // that fall in the pixel's column and row.
    const double scale = peak * 2.0 * pi * sigma * sigma;
    const int i0 = std::max(0, static_cast<int>(std::floor(at.x - reach)));
    const int i1 = std::min(image.width - 1, static_cast<int>(std::ceil(at.x + reach)));
    const int j0 = std::max(0, static_cast<int>(std::floor(at.y - reach)));
    const int j1 = std::min(image.height - 1, static_cast<int>(std::ceil(at.y + reach)));
    for (int j = j0; j <= j1; ++j)
    {
        const double fy = NormalCdf((j + 1 - at.y) / sigma) - NormalCdf((j - at.y) / sigma);
        for (int i = i0; i <= i1; ++i)
        {
            const double fx = NormalCdf((i + 1 - at.x) / sigma) - NormalCdf((i - at.x) / sigma);
            image.at(i, j) += static_cast<float>(scale * fx * fy);
        }
    }
}

// A defocused core: a flat disc with the obstruction's hole, sampled 6 x 6 in each pixel.
void AddDiscStar(focus::FocusImage &image, focus::ImagePoint at, double peak, double radius,
                 double hole)
{
    const double holeRadius = hole * radius;
    const int i0 = std::max(0, static_cast<int>(std::floor(at.x - radius - 1)));
    const int i1 = std::min(image.width - 1, static_cast<int>(std::ceil(at.x + radius + 1)));
    const int j0 = std::max(0, static_cast<int>(std::floor(at.y - radius - 1)));
    const int j1 = std::min(image.height - 1, static_cast<int>(std::ceil(at.y + radius + 1)));
    constexpr int n = 6;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
        {
            int inside = 0;
            for (int v = 0; v < n; ++v)
                for (int u = 0; u < n; ++u)
                {
                    const double x = i + (u + 0.5) / n - at.x, y = j + (v + 0.5) / n - at.y;
                    const double rr = std::hypot(x, y);
                    inside += rr <= radius && rr >= holeRadius;
                }
            image.at(i, j) += static_cast<float>(peak * inside / (n * n));
        }
}

void AddSky(focus::FocusImage &image, const AnalyticFrameLayout &frameLayout)
{
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i)
            image.at(i, j) += static_cast<float>(
                frameLayout.background + frameLayout.gradientX * (i + 0.5 - image.width / 2.0) +
                frameLayout.gradientY * (j + 0.5 - image.height / 2.0));
}

// The order matters: photon noise is drawn from the noiseless light, hot pixels go in after the
// noise so that it does not alter them, and saturation then clips them too.
void AddNoise(focus::FocusImage &image, const AnalyticFrameLayout &frameLayout,
              std::mt19937_64 &random)
{
    std::normal_distribution<double> unit(0.0, 1.0);
    for (float &value : image.pixels)
    {
        double v = value;
        if (frameLayout.gain > 0.0)
        {
            // gain is electrons per image unit. A value of 100 at gain 4 is 400 electrons with a
            // spread of 20, which is 5 back in image units, the same as NoiseAt's sqrt(100 / 4).
            const double electrons = std::max(0.0, v * frameLayout.gain);
            double counted;
            if (electrons > 1000.0)
                counted = electrons + std::sqrt(electrons) * unit(random);
            else
                counted = std::poisson_distribution<long>(electrons)(random);
            v = counted / frameLayout.gain;
        }
        if (frameLayout.readNoise > 0.0)
            v += frameLayout.readNoise * unit(random);
        value = static_cast<float>(v);
    }
    std::uniform_int_distribution<std::size_t> where(0, image.pixels.size() - 1);
    for (int k = 0; k < frameLayout.hotPixels; ++k)
        image.pixels[where(random)] = static_cast<float>(frameLayout.hotPixelValue);
    if (frameLayout.saturation > 0.0)
        for (float &value : image.pixels)
            value = std::min(value, static_cast<float>(frameLayout.saturation));
}

void Stretch(focus::FocusImage &image, const AnalyticFrameLayout &frameLayout)
{
    double black = frameLayout.stretchBlack, white = frameLayout.stretchWhite;
    // Both limits at zero ask for automatic ones: background 100 and spikePeak 200 give black 100
    // and white 200. With gamma 2, a value of 150 then becomes 255 * sqrt(0.5), rounded to 180.
    if (black == 0.0 && white == 0.0)
    {
        black = frameLayout.background;
        white = frameLayout.background + frameLayout.spikePeak / 2.0;
    }
    for (float &value : image.pixels)
    {
        const double t = std::clamp((value - black) / (white - black), 0.0, 1.0);
        value = static_cast<float>(std::round(255.0 * std::pow(t, 1.0 / frameLayout.stretchGamma)));
    }
}

void CompressJpeg(focus::FocusImage &image, int quality)
{
    QImage picture(image.width, image.height, QImage::Format_Grayscale8);
    for (int j = 0; j < image.height; ++j)
    {
        uchar *row = picture.scanLine(j);
        // What lies above 255 is cut and fractions are dropped, so a frame that was not stretched
        // first loses its brighter levels here.
        for (int i = 0; i < image.width; ++i)
            row[i] = static_cast<uchar>(std::clamp(image.at(i, j), 0.0f, 255.0f));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", quality);
    QImage decoded;
    decoded.loadFromData(bytes, "JPG");
    decoded = decoded.convertToFormat(QImage::Format_Grayscale8);
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i)
            image.at(i, j) = decoded.constScanLine(j)[i];
}

focus::FocusImage Halve(const focus::FocusImage &image)
{
    // Integer division drops an odd last row or column. Averaging four pixels keeps the brightness
    // scale while lengths halve.
    focus::FocusImage half(image.width / 2, image.height / 2);
    for (int j = 0; j < half.height; ++j)
        for (int i = 0; i < half.width; ++i)
            half.at(i, j) = 0.25f * (image.at(2 * i, 2 * j) + image.at(2 * i + 1, 2 * j) +
                                     image.at(2 * i, 2 * j + 1) + image.at(2 * i + 1, 2 * j + 1));
    return half;
}

double NoiseAt(const AnalyticFrameLayout &frameLayout, double level)
{
    double variance = frameLayout.readNoise * frameLayout.readNoise;
    if (frameLayout.gain > 0.0)
        variance += std::max(0.0, level) / frameLayout.gain;
    return std::sqrt(variance);
}

FrameTruth TruthOf(const AnalyticFrameLayout &frameLayout)
{
    FrameTruth truth;
    truth.phiCentral = Wrap180(frameLayout.phiCentral);
    truth.phiOuter[0] = Wrap180(truth.phiCentral - frameLayout.theta);
    truth.phiOuter[1] = Wrap180(truth.phiCentral + frameLayout.theta);
    truth.theta = frameLayout.theta;
    truth.focusError = frameLayout.focusError;
    truth.crossing = frameLayout.crossing;
    truth.star = {frameLayout.crossing.x + frameLayout.coreOffset.x,
                  frameLayout.crossing.y + frameLayout.coreOffset.y};
    const double along = 1.0 / (1.0 + spikeSnrDistance / frameLayout.spikeFalloff);
    // The outer spikes have spikePeak and the central one has that times centralPeakRatio, so the
    // ratio reported describes the faintest of the three.
    const double weakest = frameLayout.spikePeak * std::min(1.0, frameLayout.centralPeakRatio);
    const double peak = PeakOfProfile(frameLayout, weakest) * along;
    const double noise = NoiseAt(frameLayout, frameLayout.background + peak);
    truth.spikePeakSnr = noise > 0.0 ? peak / noise : 1e9;
    return truth;
}

} // namespace

focus::FocusImage MakeAnalyticFrame(const AnalyticFrameLayout &frameLayout, FrameTruth *truth)
{
    FrameTruth t = TruthOf(frameLayout);
    focus::FocusImage image(frameLayout.width, frameLayout.height, 0.0f);
    AddSky(image, frameLayout);
    const double central = frameLayout.spikePeak * frameLayout.centralPeakRatio;
    // Only the central spike is displaced, by focusError from the crossing of the outer two.
    // Turning an angle by 180 degrees flips the normal, so the wrapped angle is drawn and the side
    // agrees with the phiCentral reported.
    AddSpike(image, frameLayout,
             LineAt(t.phiCentral, frameLayout.crossing, frameLayout.focusError, central), t.star);
    AddSpike(image, frameLayout,
             LineAt(t.phiOuter[0], frameLayout.crossing, 0.0, frameLayout.spikePeak), t.star);
    AddSpike(image, frameLayout,
             LineAt(t.phiOuter[1], frameLayout.crossing, 0.0, frameLayout.spikePeak), t.star);
    if (frameLayout.coreDiscRadius > 0.0)
        AddDiscStar(image, t.star, frameLayout.corePeak, frameLayout.coreDiscRadius,
                    frameLayout.coreObstruction);
    else
        AddGaussianStar(image, t.star, frameLayout.corePeak, frameLayout.coreSigma);
    if (frameLayout.secondStarPeak > 0.0)
        AddGaussianStar(image, frameLayout.secondStar, frameLayout.secondStarPeak,
                        frameLayout.coreSigma);

    // One generator, started from the seed, feeds all the draws, so a layout gives the same frame
    // again with the same standard library.
    std::mt19937_64 random(frameLayout.seed);
    AddNoise(image, frameLayout, random);
    if (frameLayout.stretch8Bit)
        Stretch(image, frameLayout);
    if (frameLayout.jpegQuality > 0)
        CompressJpeg(image, frameLayout.jpegQuality);
    if (frameLayout.halfSize)
    {
        image = Halve(image);
        // Whole numbers are pixel edges, not centres, so plain halving maps positions exactly.
        // Angles do not change, and spikePeakSnr keeps its full-size value.
        t.crossing = {t.crossing.x / 2.0, t.crossing.y / 2.0};
        t.star = {t.star.x / 2.0, t.star.y / 2.0};
        t.focusError /= 2.0;
    }
    if (truth)
        *truth = t;
    return image;
}

} // namespace simulator

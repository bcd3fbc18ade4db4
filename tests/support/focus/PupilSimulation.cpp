/*
 * Renders a star as diffraction through a slit mask shows it, and works out the geometry the image
 * should have. The constructor samples the mask once per wavelength; each render adds defocus and
 * tilt as phase, transforms to the focal plane, sums the intensities and bins them into pixels.
 * Blur follows, then the optional truth and error floor are taken from the still noise-free image,
 * and sky and noise go on last. The truth, the floor and the signal-to-noise figure all rest on
 * spikeLines, which must agree with the phase in focalPlaneIntensity.
 */
#include "PupilSimulation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fftw3.h>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>

namespace focustest
{
namespace
{
constexpr double Pi = std::numbers::pi;
constexpr double Degree = Pi / 180.0;
constexpr int Q = PupilSimulation::SamplesPerPixel;

double Wrap180(double degrees)
{
    // fmod keeps the sign of its input, so -20 stays -20 here and needs the extra half turn to
    // become 160, the same undirected line.
    const double a = std::fmod(degrees, 180.0);
    return a < 0.0 ? a + 180.0 : a;
}

// Owns a zeroed single-precision complex array. It comes from fftwf_malloc for the alignment
// FFTW's vector code wants, so it must go back through fftwf_free, and copying is barred because
// two owners would free it twice.
struct FftwBuffer
{
    explicit FftwBuffer(std::size_t n)
        : data(static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * n)))
    {
        if (!data)
            throw std::bad_alloc();
        std::fill_n(&data[0][0], 2 * n, 0.0f);
    }
    ~FftwBuffer() { fftwf_free(data); }
    FftwBuffer(const FftwBuffer &) = delete;
    FftwBuffer &operator=(const FftwBuffer &) = delete;
    fftwf_complex *data;
};

struct PlanDeleter
{
    void operator()(fftwf_plan_s *plan) const { fftwf_destroy_plan(plan); }
};
using Plan = std::unique_ptr<fftwf_plan_s, PlanDeleter>;

// One-dimensional transforms of `count` lines of length n, in place: `stride` apart within
// a line, `distance` from one line to the next.
Plan LinesPlan(fftwf_complex *first, int n, int count, int stride, int distance)
{
    // A rank of 1 lets &n stand for the array of dimensions. The plan is bound to this address and
    // layout, so the buffer has to stay in place for as long as the plan is executed.
    return Plan(fftwf_plan_many_dft(1, &n, count, first, nullptr, stride, distance, first, nullptr,
                                    stride, distance, FFTW_FORWARD, FFTW_ESTIMATE));
}

// Separable Gaussian blur; weights renormalised at the edges so that no light is lost there.
void GaussianBlur(focus::FocusImage &image, double sigma)
{
    if (sigma <= 0.0)
        return;
    // Four sigmas hold practically all the light: sigma 1.3 gives radius 6 and 13 weights.
    const int radius = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    for (int k = -radius; k <= radius; ++k)
        kernel[k + radius] = std::exp(-0.5 * k * k / (sigma * sigma));
    auto pass = [&](int length, int lines, auto index)
    {
        // Each line is copied out before it is overwritten, otherwise pixels already blurred would
        // feed into their neighbours.
        std::vector<double> line(length);
        for (int l = 0; l < lines; ++l)
        {
            for (int i = 0; i < length; ++i)
                line[i] = image.pixels[index(i, l)];
            for (int i = 0; i < length; ++i)
            {
                double sum = 0.0, weight = 0.0;
                // The limits cut the kernel at the ends of the line; dividing by the weight
                // actually used also normalises the kernel, which is never scaled beforehand.
                for (int k = std::max(-radius, -i); k <= std::min(radius, length - 1 - i); ++k)
                {
                    sum += kernel[k + radius] * line[i + k];
                    weight += kernel[k + radius];
                }
                image.pixels[index(i, l)] = static_cast<float>(sum / weight);
            }
        }
    };
    const std::size_t w = image.width;
    pass(image.width, image.height, [w](int i, int l) { return l * w + i; });
    pass(image.height, image.width, [w](int i, int l) { return i * w + l; });
}

void AddSkyAndNoise(focus::FocusImage &image, const Exposure &exposure)
{
    std::mt19937_64 random(exposure.seed);
    std::normal_distribution<double> read(0.0, exposure.readNoise);
    for (float &value : image.pixels)
    {
        double v = value + exposure.background;
        if (exposure.gain > 0.0)
        {
            // Shot noise is drawn in electrons and converted back, so its variance in image units
            // is v / gain. At v = 500 and gain 2, 1000 electrons scatter by about 32, or 16 units.
            // The variances in focusErrorFloor and weakestSpikeSnr use the same model.
            std::poisson_distribution<long long> electrons(std::max(v, 0.0) * exposure.gain);
            v = static_cast<double>(electrons(random)) / exposure.gain;
        }
        if (exposure.readNoise > 0.0)
            v += read(random);
        // Clipping comes after both noises, so no pixel ends above the saturation level.
        if (exposure.saturation > 0.0)
            v = std::min(v, exposure.saturation);
        value = static_cast<float>(v);
    }
}

// Bilinear value at a point, pixel centres at (i + 0.5, j + 0.5); 0 outside.
double Sample(const focus::FocusImage &image, double x, double y)
{
    // Moves to coordinates in which whole numbers are pixel centres: x = 10.5 gives fx = 10 and
    // returns pixel column 10 unmixed.
    const double fx = x - 0.5, fy = y - 0.5;
    const int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fy));
    if (i < 0 || j < 0 || i + 1 >= image.width || j + 1 >= image.height)
        return 0.0;
    const double ax = fx - i, ay = fy - j;
    return (1 - ax) * (1 - ay) * image.at(i, j) + ax * (1 - ay) * image.at(i + 1, j) +
           (1 - ax) * ay * image.at(i, j + 1) + ax * ay * image.at(i + 1, j + 1);
}
} // namespace

PupilSimulation::PupilSimulation(const MaskGeometry &mask, const Telescope &telescope)
    : mask_(mask), telescope_(telescope), pupil_(mask)
{
    // With the shortest scale at 1 or more, the pupil radius stays within fftSize / (2 Q). The
    // size must be even because n / 2 serves as the centre sample throughout.
    if (telescope.shortestScale < 1.0 || telescope.longestScale < telescope.shortestScale ||
        telescope.wavelengths < 1 || telescope.fftSize < 64 || telescope.fftSize % 2 != 0)
        throw std::invalid_argument("telescope out of range");
    // Wavelength 0 has the shortest scale and so the largest pupil, which makes this band wide
    // enough for all the others. The spare samples leave room for the soft edge: a radius of 64
    // gives a band of 132, running from -66 to 65 about the centre. It must be set before the
    // transmissions are sampled.
    band_ = 2 * static_cast<int>(std::ceil(radiusInSamples(0))) + 4;
    sampleTransmissions();
}

// Wavelengths spaced evenly in log: each takes the same share of the spike's length.
double PupilSimulation::scaleOf(int wavelength) const
{
    // A single wavelength would divide by zero below.
    if (telescope_.wavelengths == 1)
        return telescope_.shortestScale;
    // Scales 2 to 8 over three wavelengths come out as 2, 4 and 8.
    const double ratio = telescope_.longestScale / telescope_.shortestScale;
    return telescope_.shortestScale *
           std::pow(ratio, static_cast<double>(wavelength) / (telescope_.wavelengths - 1));
}

// The aperture's radius in pupil samples that makes one focal-plane sample 1 / Q pixel at
// this wavelength: the focal plane's sample is lambda F / (N dx), so R = N / (2 Q scale).
double PupilSimulation::radiusInSamples(int wavelength) const
{
    return telescope_.fftSize / (2.0 * Q * scaleOf(wavelength));
}

void PupilSimulation::sampleTransmissions()
{
    const int half = band_ / 2;
    for (int w = 0; w < telescope_.wavelengths; ++w)
    {
        const double r = radiusInSamples(w);
        std::vector<float> t(static_cast<std::size_t>(band_) * band_);
        double energy = 0.0;
        for (int n = 0; n < band_; ++n)
            for (int m = 0; m < band_; ++m)
            {
                const float c = pupil_.coverage((m - half) / r, (n - half) / r, 1.0 / r);
                t[static_cast<std::size_t>(n) * band_ + m] = c;
                // The coverage acts as an amplitude, so the light it passes goes with its square.
                // This sum is what the normalisation in focalPlaneIntensity divides by.
                energy += static_cast<double>(c) * c;
            }
        transmission_.push_back(std::move(t));
        energy_.push_back(energy);
    }
}

// The frame's focal plane at Q x Q samples per pixel, normalised so that the whole plane
// (beyond the frame too) holds 1.
std::vector<double> PupilSimulation::focalPlaneIntensity(const Exposure &exposure) const
{
    const int n = telescope_.fftSize;
    const int cropW = Q * exposure.width, cropH = Q * exposure.height;
    const int k0x = n / 2 - Q * (exposure.width / 2), k0y = n / 2 - Q * (exposure.height / 2);
    // Sample k sits at (k - k0 + 0.5) / Q pixels for the sums over each pixel to be midpoint
    // rules; the untilted image falls on sample n / 2.
    const double axisX = (n / 2 - k0x + 0.5) / Q, axisY = (n / 2 - k0y + 0.5) / Q;
    // The shift in pixels from where the untilted image falls to the wanted star position; it
    // enters the phase below as a linear term, so fractions of a pixel are exact.
    const double tiltX = exposure.star.x - axisX, tiltY = exposure.star.y - axisY;

    FftwBuffer buffer(static_cast<std::size_t>(n) * n);
    const int first = n / 2 - band_ / 2;
    // Columns holding pupil first, then only the rows the frame needs: the pruned 2-D FFT.
    const Plan columns = LinesPlan(buffer.data + first, n, band_, n, 1);
    // Once the columns are done each output row depends on its own row alone, so rows outside the
    // frame can be left untransformed. The column pass must therefore run first.
    const Plan rows = LinesPlan(buffer.data + static_cast<std::size_t>(k0y) * n, n, cropH, 1, n);

    std::vector<double> intensity(static_cast<std::size_t>(cropW) * cropH, 0.0);
    for (int w = 0; w < telescope_.wavelengths; ++w)
    {
        // The transforms work in place and leave the previous wavelength's result behind, so the
        // whole buffer is cleared before the next pupil is written.
        std::fill_n(&buffer.data[0][0], 2 * static_cast<std::size_t>(n) * n, 0.0f);
        // This factor makes a phase of k * tilt * u move the image by exactly tilt pixels at every
        // wavelength. The defocus term has slope defocus * u, so light from pupil point u lands
        // defocus * u pixels from the star, which is the rule spikeLines uses.
        const double r = radiusInSamples(w), k = Pi / scaleOf(w);
        const std::vector<float> &t = transmission_[w];
        for (int row = 0; row < band_; ++row)
            for (int col = 0; col < band_; ++col)
            {
                const float amplitude = t[static_cast<std::size_t>(row) * band_ + col];
                if (amplitude == 0.0f)
                    continue;
                const int pn = first + row, pm = first + col;
                const double ux = (pm - n / 2) / r, uy = (pn - n / 2) / r;
                // Defocus and tilt, plus (-1)^(n+m) to bring the zero frequency to n / 2.
                const double phase =
                    k * (0.5 * exposure.defocus * (ux * ux + uy * uy) + tiltX * ux + tiltY * uy) +
                    Pi * ((pn + pm) & 1);
                fftwf_complex &z = buffer.data[static_cast<std::size_t>(pn) * n + pm];
                z[0] = static_cast<float>(amplitude * std::cos(phase));
                z[1] = static_cast<float>(amplitude * std::sin(phase));
            }
        fftwf_execute(columns.get());
        fftwf_execute(rows.get());
        // FFTW does not scale its output: by Parseval the plane sums to n * n times the pupil's
        // energy. Dividing by that and by the number of wavelengths gives each wavelength an equal
        // share of a total of 1.
        const double norm =
            1.0 / (static_cast<double>(n) * n * energy_[w] * telescope_.wavelengths);
        for (int y = 0; y < cropH; ++y)
        {
            const fftwf_complex *line = buffer.data + static_cast<std::size_t>(k0y + y) * n + k0x;
            double *out = intensity.data() + static_cast<std::size_t>(y) * cropW;
            // Intensities are added, not amplitudes, since different wavelengths do not interfere.
            for (int x = 0; x < cropW; ++x)
                out[x] += norm * (static_cast<double>(line[x][0]) * line[x][0] +
                                  static_cast<double>(line[x][1]) * line[x][1]);
        }
    }
    return intensity;
}

focus::FocusImage PupilSimulation::render(const Exposure &exposure, FrameTruth *truth,
                                          double *floor) const
{
    if (exposure.width < 2 || exposure.height < 2 || Q * exposure.width > telescope_.fftSize ||
        Q * exposure.height > telescope_.fftSize)
        throw std::invalid_argument("frame larger than the computed focal plane");
    const std::vector<double> fine = focalPlaneIntensity(exposure);
    focus::FocusImage image(exposure.width, exposure.height);
    const int cropW = Q * exposure.width;
    for (int y = 0; y < exposure.height; ++y)
        for (int x = 0; x < exposure.width; ++x)
        {
            double sum = 0.0;
            for (int j = 0; j < Q; ++j)
                for (int i = 0; i < Q; ++i)
                    sum += fine[static_cast<std::size_t>(Q * y + j) * cropW + Q * x + i];
            // The flux is the star's light over the whole plane, so the frame itself holds less
            // when spikes run past its edges.
            image.at(x, y) = static_cast<float>(sum * exposure.starFlux);
        }
    GaussianBlur(image, exposure.seeingSigma);
    // Truth and floor have to be taken between the blur and the noise: both read the image as the
    // noise-free signal with no sky in it, and add the background themselves where they need it.
    if (truth)
    {
        *truth = geometricTruth(exposure);
        truth->spikePeakSnr = weakestSpikeSnr(image, exposure, *truth);
    }
    if (floor)
        *floor = focusErrorFloor(image, exposure);
    AddSkyAndNoise(image, exposure);
    return image;
}

std::array<SpikeLine, 3> PupilSimulation::spikeLines(const Exposure &exposure) const
{
    std::array<SpikeLine, 3> lines;
    for (int k = 0; k < 3; ++k)
    {
        const SubAperture &sub = pupil_.subApertures()[k];
        lines[k].point = {exposure.star.x + exposure.defocus * sub.centroid[0],
                          exposure.star.y + exposure.defocus * sub.centroid[1]};
        lines[k].angle = Wrap180(sub.spikeAngle);
    }
    return lines;
}

FrameTruth PupilSimulation::geometricTruth(const Exposure &exposure) const
{
    const std::array<SpikeLine, 3> lines = spikeLines(exposure);
    // Crossing of the outer two: p1 + a d1 = p2 + b d2, solved for a by Cramer's rule.
    const SpikeLine &l1 = lines[1], &l2 = lines[2];
    const double d1x = std::cos(l1.angle * Degree), d1y = std::sin(l1.angle * Degree);
    const double d2x = std::cos(l2.angle * Degree), d2y = std::sin(l2.angle * Degree);
    // This equals the sine of the angle between the outer spikes, so theta must not be a multiple
    // of 90 degrees, where they run parallel and have no single crossing.
    const double det = d1x * -d2y - d1y * -d2x;
    const double rx = l2.point.x - l1.point.x, ry = l2.point.y - l1.point.y;
    const double a = (rx * -d2y - ry * -d2x) / det;

    FrameTruth truth;
    truth.crossing = {l1.point.x + a * d1x, l1.point.y + a * d1y};
    truth.phiCentral = lines[0].angle;
    truth.phiOuter[0] = l1.angle;
    truth.phiOuter[1] = l2.angle;
    truth.theta = mask_.theta;
    truth.star = exposure.star;
    const double nx = -std::sin(truth.phiCentral * Degree),
                 ny = std::cos(truth.phiCentral * Degree);
    truth.focusError =
        nx * (lines[0].point.x - truth.crossing.x) + ny * (lines[0].point.y - truth.crossing.y);
    truth.spikePeakSnr = std::numeric_limits<double>::infinity();
    return truth;
}

// The Cramer-Rao bound for each spike's place across itself, from the pixels near it and
// clear of the core and of the other spikes (moving a spike changes them by the image's slope
// across it), carried into the focus error through the geometry of the three lines.
double PupilSimulation::focusErrorFloor(const focus::FocusImage &noiseFree,
                                        const Exposure &exposure) const
{
    if (exposure.readNoise <= 0.0 && exposure.gain <= 0.0)
        return 0.0;
    const std::array<SpikeLine, 3> lines = spikeLines(exposure);
    // Both limits grow with defocus, as the spikes widen and the core spreads: at defocus 10 they
    // are 9.5 and 35 pixels.
    const double halfWidth = 3.5 + 0.6 * std::abs(exposure.defocus);
    const double clearOfCore = 15.0 + 2.0 * std::abs(exposure.defocus);
    double information[3] = {0.0, 0.0, 0.0};
    // The border pixels are left out because the slope below needs a neighbour on each side.
    for (int j = 1; j + 1 < noiseFree.height; ++j)
        for (int i = 1; i + 1 < noiseFree.width; ++i)
        {
            const double px = i + 0.5, py = j + 0.5;
            if (std::hypot(px - exposure.star.x, py - exposure.star.y) < clearOfCore)
                continue;
            // A pixel counts toward its nearest line alone, so no pixel's information is used
            // twice; a tie goes to the lower index.
            int nearest = 0;
            double nearestDistance = std::numeric_limits<double>::infinity();
            for (int k = 0; k < 3; ++k)
            {
                const double a = lines[k].angle * Degree;
                const double d = std::abs(-std::sin(a) * (px - lines[k].point.x) +
                                          std::cos(a) * (py - lines[k].point.y));
                if (d < nearestDistance)
                    nearestDistance = d, nearest = k;
            }
            if (nearestDistance > halfWidth)
                continue;
            const double a = lines[nearest].angle * Degree;
            // Central differences projected on the line's normal: the change in this pixel when
            // the spike moves one pixel across itself.
            const double slope =
                -std::sin(a) * 0.5 * (noiseFree.at(i + 1, j) - noiseFree.at(i - 1, j)) +
                std::cos(a) * 0.5 * (noiseFree.at(i, j + 1) - noiseFree.at(i, j - 1));
            const double value = exposure.background + noiseFree.at(i, j);
            const double variance =
                exposure.readNoise * exposure.readNoise +
                (exposure.gain > 0.0 ? std::max(value, 0.0) / exposure.gain : 0.0);
            // Fisher information adds up over independent pixels, and its inverse bounds the
            // variance of the spike's position. Flat pixels contribute nothing however bright they
            // are.
            information[nearest] += slope * slope / variance;
        }
    // How the focus error follows each line's move across itself.
    const double e0 = FocusErrorOf(lines);
    double variance = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        // Shifts one line by a pixel along its normal, so the difference from e0 reads as focus
        // error per pixel of shift.
        std::array<SpikeLine, 3> moved = lines;
        const double a = lines[k].angle * Degree;
        moved[k].point.x -= std::sin(a);
        moved[k].point.y += std::cos(a);
        const double sensitivity = FocusErrorOf(moved) - e0;
        // The three position errors are treated as independent, so their variances add. A spike
        // with no usable pixels has zero information and, given a nonzero sensitivity, drives the
        // floor to infinity.
        variance += sensitivity * sensitivity / information[k];
    }
    return std::sqrt(variance);
}

// Each spike's peak over the sky at spikeSnrDistance from the crossing (mean of both sides),
// against the noise at that peak; the weakest spike's.
double PupilSimulation::weakestSpikeSnr(const focus::FocusImage &noiseFree,
                                        const Exposure &exposure, const FrameTruth &truth) const
{
    const std::array<SpikeLine, 3> lines = spikeLines(exposure);
    double weakest = std::numeric_limits<double>::infinity();
    for (const SpikeLine &line : lines)
    {
        const double dx = std::cos(line.angle * Degree), dy = std::sin(line.angle * Degree);
        // Foot of the crossing on this line.
        const double along =
            (truth.crossing.x - line.point.x) * dx + (truth.crossing.y - line.point.y) * dy;
        double snr = 0.0;
        for (int side : {-1, 1})
        {
            const double cx = line.point.x + (along + side * spikeSnrDistance) * dx;
            const double cy = line.point.y + (along + side * spikeSnrDistance) * dy;
            // Scans a cut of 5 pixels to either side across the spike. Its lowest value stands for
            // the local level, which takes the core's glow out of the signal. In focus with theta
            // 20, the neighbouring spike is 13.7 pixels away at this distance and stays out of the
            // cut.
            double peak = 0.0, floor = std::numeric_limits<double>::infinity();
            for (double o = -5.0; o <= 5.0; o += 0.25)
            {
                const double v = Sample(noiseFree, cx - o * dy, cy + o * dx);
                peak = std::max(peak, v);
                floor = std::min(floor, v);
            }
            const double signal = peak - floor;
            const double variance =
                exposure.readNoise * exposure.readNoise +
                (exposure.gain > 0.0 ? (exposure.background + peak) / exposure.gain : 0.0);
            // Each side carries half the weight. Without any noise the ratio is infinite, which
            // the minimum below handles; with noise, a side wholly outside the frame samples as 0
            // and adds nothing.
            snr += 0.5 * (variance > 0.0 ? signal / std::sqrt(variance)
                                         : std::numeric_limits<double>::infinity());
        }
        weakest = std::min(weakest, snr);
    }
    return weakest;
}

} // namespace focustest

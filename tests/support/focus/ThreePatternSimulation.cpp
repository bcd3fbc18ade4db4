#include "ThreePatternSimulation.h"

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>

namespace focustest
{
namespace
{
constexpr double Pi = std::numbers::pi;
constexpr int Q = ThreePatternSimulation::SamplesPerPixel;

struct PlanDeleter
{
    void operator()(fftwf_plan_s *plan) const { fftwf_destroy_plan(plan); }
};

struct BufferDeleter
{
    void operator()(fftwf_complex *data) const { fftwf_free(data); }
};

void AddSkyAndNoise(focus::FocusImage &image, const Exposure &exposure)
{
    std::mt19937_64 random(exposure.seed);
    std::normal_distribution<double> read(0.0, exposure.readNoise);
    for (float &value : image.pixels)
    {
        double v = value + exposure.background;
        if (exposure.gain > 0.0)
            v = double(std::poisson_distribution<long long>(std::max(v, 0.0) *
                                                            exposure.gain)(random)) /
                exposure.gain;
        if (exposure.readNoise > 0.0)
            v += read(random);
        value = float(v);
    }
}
} // namespace

ThreePatternSimulation::ThreePatternSimulation(const simulator::ThreeSectorMask &mask,
                                               const Telescope &telescope)
    : pupil_(mask), telescope_(telescope)
{
    if (telescope.shortestScale < 1.0 || telescope.longestScale < telescope.shortestScale ||
        telescope.wavelengths < 1 || telescope.fftSize < 64 || telescope.fftSize % 2 != 0)
        throw std::invalid_argument("telescope out of range");
    band_ = 2 * int(std::ceil(radiusInSamples(0))) + 4;
    const int half = band_ / 2;
    for (int w = 0; w < telescope_.wavelengths; ++w)
    {
        const double r = radiusInSamples(w);
        std::vector<float> t(std::size_t(band_) * band_);
        double energy = 0.0;
        for (int n = 0; n < band_; ++n)
            for (int m = 0; m < band_; ++m)
            {
                const float c = pupil_.coverage((m - half) / r, (n - half) / r, 1.0 / r);
                t[std::size_t(n) * band_ + m] = c;
                energy += double(c) * c;
            }
        transmission_.push_back(std::move(t));
        energy_.push_back(energy);
    }
}

double ThreePatternSimulation::scaleOf(int wavelength) const
{
    if (telescope_.wavelengths == 1)
        return telescope_.shortestScale;
    return telescope_.shortestScale * std::pow(telescope_.longestScale / telescope_.shortestScale,
                                               double(wavelength) / (telescope_.wavelengths - 1));
}

double ThreePatternSimulation::radiusInSamples(int wavelength) const
{
    return telescope_.fftSize / (2.0 * Q * scaleOf(wavelength));
}

focus::FocusImage ThreePatternSimulation::render(const Exposure &exposure,
                                                 const simulator::Wavefront &wavefront,
                                                 simulator::ThreePatternTruth *truth) const
{
    const int n = telescope_.fftSize;
    if (exposure.width < 2 || exposure.height < 2 || Q * exposure.width > n ||
        Q * exposure.height > n)
        throw std::invalid_argument("frame larger than the computed focal plane");
    const int k0x = n / 2 - Q * (exposure.width / 2), k0y = n / 2 - Q * (exposure.height / 2);
    // The untilted image falls on sample n / 2, sample k at (k - k0 + 0.5) / Q pixels.
    const double tiltX = exposure.star.x - (n / 2 - k0x + 0.5) / Q;
    const double tiltY = exposure.star.y - (n / 2 - k0y + 0.5) / Q;
    std::unique_ptr<fftwf_complex, BufferDeleter> buffer(
        static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * std::size_t(n) * n)));
    if (!buffer)
        throw std::bad_alloc();
    const std::unique_ptr<fftwf_plan_s, PlanDeleter> plan(
        fftwf_plan_dft_2d(n, n, buffer.get(), buffer.get(), FFTW_FORWARD, FFTW_ESTIMATE));
    const int first = n / 2 - band_ / 2;
    focus::FocusImage image(exposure.width, exposure.height, 0.0f);
    for (int w = 0; w < telescope_.wavelengths; ++w)
    {
        std::fill_n(&buffer.get()[0][0], 2 * std::size_t(n) * n, 0.0f);
        const double r = radiusInSamples(w), k = Pi / scaleOf(w);
        const std::vector<float> &t = transmission_[std::size_t(w)];
        for (int row = 0; row < band_; ++row)
            for (int col = 0; col < band_; ++col)
            {
                const float amplitude = t[std::size_t(row) * band_ + col];
                if (amplitude == 0.0f)
                    continue;
                const int pn = first + row, pm = first + col;
                const double ux = (pm - n / 2) / r, uy = (pn - n / 2) / r;
                const double rr = ux * ux + uy * uy;
                const double wave = 0.5 * wavefront.defocus * rr +
                                    rr * (wavefront.comaX * ux + wavefront.comaY * uy) +
                                    tiltX * ux + tiltY * uy;
                // (-1)^(n+m) brings the zero frequency to n / 2.
                const double phase = k * wave + Pi * ((pn + pm) & 1);
                fftwf_complex &z = buffer.get()[std::size_t(pn) * n + pm];
                z[0] = float(amplitude * std::cos(phase));
                z[1] = float(amplitude * std::sin(phase));
            }
        fftwf_execute(plan.get());
        const double norm =
            exposure.starFlux / (double(n) * n * energy_[std::size_t(w)] * telescope_.wavelengths);
        for (int y = 0; y < Q * exposure.height; ++y)
        {
            const fftwf_complex *line = buffer.get() + std::size_t(k0y + y) * n + k0x;
            for (int x = 0; x < Q * exposure.width; ++x)
                image.at(x / Q, y / Q) += float(
                    norm * (double(line[x][0]) * line[x][0] + double(line[x][1]) * line[x][1]));
        }
    }
    if (truth)
        *truth = pupil_.truth(exposure.star, wavefront);
    AddSkyAndNoise(image, exposure);
    return image;
}

} // namespace focustest

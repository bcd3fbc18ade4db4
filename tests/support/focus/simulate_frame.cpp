// Writes a frame simulated from the mask's pupil as a 16-bit PNG (clipped to 0..65535, as a
// camera saturates) and prints its truth as one JSON line, to look at or to read by hand.
//   sparvel-simulate-frame OUT.png [name=value ...]   e.g. rotation=40 focusError=1.5
#include "support/focus/PupilSimulation.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>

using focustest::Exposure;
using focustest::MaskGeometry;
using focustest::Telescope;

namespace
{
struct Settings
{
    MaskGeometry mask;
    Telescope telescope;
    Exposure exposure;
    double focusError = std::nan(""); // if given, the defocus is worked out from it
};

using Setter = std::function<void(Settings &, double)>;

std::map<QString, Setter> Setters()
{
    return {
        {"rotation",
         [](Settings &s, double v)
         {
             s.mask.rotation = v;
         }},
        {"theta",
         [](Settings &s, double v)
         {
             s.mask.theta = v;
         }},
        {"obstruction",
         [](Settings &s, double v)
         {
             s.mask.obstruction = v;
         }},
        {"slitPeriods",
         [](Settings &s, double v)
         {
             s.mask.slitPeriods = int(v);
         }},
        {"slitDuty",
         [](Settings &s, double v)
         {
             s.mask.slitDuty = v;
         }},
        {"wavelengths",
         [](Settings &s, double v)
         {
             s.telescope.wavelengths = int(v);
         }},
        {"fftSize",
         [](Settings &s, double v)
         {
             s.telescope.fftSize = int(v);
         }},
        {"width",
         [](Settings &s, double v)
         {
             s.exposure.width = int(v);
         }},
        {"height",
         [](Settings &s, double v)
         {
             s.exposure.height = int(v);
         }},
        {"starX",
         [](Settings &s, double v)
         {
             s.exposure.star.x = v;
         }},
        {"starY",
         [](Settings &s, double v)
         {
             s.exposure.star.y = v;
         }},
        {"defocus",
         [](Settings &s, double v)
         {
             s.exposure.defocus = v;
         }},
        {"focusError",
         [](Settings &s, double v)
         {
             s.focusError = v;
         }},
        {"seeingSigma",
         [](Settings &s, double v)
         {
             s.exposure.seeingSigma = v;
         }},
        {"starFlux",
         [](Settings &s, double v)
         {
             s.exposure.starFlux = v;
         }},
        {"background",
         [](Settings &s, double v)
         {
             s.exposure.background = v;
         }},
        {"gain",
         [](Settings &s, double v)
         {
             s.exposure.gain = v;
         }},
        {"readNoise",
         [](Settings &s, double v)
         {
             s.exposure.readNoise = v;
         }},
        {"saturation",
         [](Settings &s, double v)
         {
             s.exposure.saturation = v;
         }},
        {"seed",
         [](Settings &s, double v)
         {
             s.exposure.seed = static_cast<std::uint64_t>(v);
         }},
    };
}

QJsonArray Pair(double a, double b)
{
    return QJsonArray{a, b};
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const char *const usage = "usage: sparvel-simulate-frame OUT.png [name=value ...]\n";
    if (!args.isEmpty() && (args[0] == "--help" || args[0] == "-h"))
    {
        std::fputs(usage, stdout);
        std::fputs("settings:", stdout);
        for (const auto &[name, setter] : Setters())
            std::printf(" %s", qPrintable(name));
        std::fputs("\n", stdout);
        return 0;
    }
    // A name starting with '-' is an option misspelt, not a file to write.
    if (args.isEmpty() || args[0].startsWith('-'))
    {
        std::fputs(usage, stderr);
        return 2;
    }
    Settings settings;
    settings.exposure.background = 300.0;
    settings.exposure.gain = 1.0;
    settings.exposure.readNoise = 5.0;
    const auto setters = Setters();
    for (const QString &arg : args.mid(1))
    {
        const QStringList parts = arg.split('=');
        bool number = false;
        const double value = parts.size() == 2 ? parts[1].toDouble(&number) : 0.0;
        const auto setter = setters.find(parts[0]);
        if (!number || setter == setters.end())
        {
            std::fprintf(stderr, "sparvel-simulate-frame: not a setting: %s\n", qPrintable(arg));
            return 2;
        }
        setter->second(settings, value);
    }
    try
    {
        const focustest::PupilSimulation sim(settings.mask, settings.telescope);
        if (!std::isnan(settings.focusError))
        {
            Exposure unit = settings.exposure;
            unit.defocus = 1.0;
            settings.exposure.defocus = settings.focusError / sim.geometricTruth(unit).focusError;
        }
        focustest::FrameTruth truth;
        const focus::FocusImage frame = sim.render(settings.exposure, &truth);
        QImage image(frame.width, frame.height, QImage::Format_Grayscale16);
        for (int y = 0; y < frame.height; ++y)
        {
            auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
            for (int x = 0; x < frame.width; ++x)
                line[x] = static_cast<quint16>(std::clamp(std::lround(frame.at(x, y)), 0L, 65535L));
        }
        if (!image.save(args[0], "PNG"))
        {
            std::fprintf(stderr, "sparvel-simulate-frame: cannot write %s\n", qPrintable(args[0]));
            return 2;
        }
        const QJsonObject json{{"focus_error_px", truth.focusError},
                               {"phi_central", truth.phiCentral},
                               {"phi_outer", Pair(truth.phiOuter[0], truth.phiOuter[1])},
                               {"theta", truth.theta},
                               {"star_xy", Pair(truth.star.x, truth.star.y)},
                               {"crossing_xy", Pair(truth.crossing.x, truth.crossing.y)},
                               {"defocus_px", settings.exposure.defocus},
                               {"spike_peak_snr", truth.spikePeakSnr}};
        std::printf("%s\n", QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "sparvel-simulate-frame: %s\n", e.what());
        return 2;
    }
    return 0;
}

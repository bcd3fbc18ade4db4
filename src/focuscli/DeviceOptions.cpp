#include "focuscli/DeviceOptions.h"

#include <cmath>

namespace focuscli
{

namespace
{

// A number in [low, high], or the reason it is not one.
std::optional<QString> ReadNumber(const QCommandLineParser &parser,
                                  const QCommandLineOption &option, double low, double high,
                                  double &value)
{
    const QString text = parser.value(option);
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < low || number > high)
        return "--" + option.names().first() + " wants a number from " + QString::number(low) +
               " to " + QString::number(high) + "; got '" + text + "'";
    value = number;
    return std::nullopt;
}

std::optional<QString> ReadWhole(const QCommandLineParser &parser, const QCommandLineOption &option,
                                 int low, int high, int &value)
{
    const QString text = parser.value(option);
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < low || number > high)
        return "--" + option.names().first() + " wants a whole number from " +
               QString::number(low) + " to " + QString::number(high) + "; got '" + text + "'";
    value = number;
    return std::nullopt;
}

} // namespace

DeviceOptionSet::DeviceOptionSet()
    : indi_("indi",
            "Read frames from a camera on the INDI server at HOST (port 7624 unless "
            "given).",
            "HOST[:PORT]"),
      alpaca_("alpaca", "Read frames from an ASCOM camera through the Alpaca server at HOST:PORT.",
              "HOST:PORT"),
      camera_("camera", "The camera: its INDI device name, or its Alpaca device number.", "DEVICE"),
      focuser_("focuser", "The focuser: its INDI device name, or its Alpaca device number.",
               "DEVICE"),
      exposure_("exposure", "Exposure time in seconds (default 1).", "SECONDS"),
      frames_("frames", "Take N exposures and read each (default 1).", "N"),
      listen_("listen", "Read every frame the camera sends, while another program takes "
                        "them, until interrupted; nothing is moved or exposed."),
      autofocus_("autofocus", "Drive the focuser until the focus error is within the "
                              "tolerance."),
      backlash_("backlash",
                "The focuser's backlash in steps, or auto (the default): its own setting when "
                "above 0, else measured by the loop.",
                "STEPS|auto"),
      measureBacklash_("measure-backlash", "Measure the focuser's backlash, print it and move "
                                           "the focuser back to the start."),
      range_("range", "Never move further than this from the start (default 5000).", "STEPS"),
      tolerance_("tolerance",
                 "In focus when |e| is within this, in pixels: the goal of --autofocus (default "
                 "0.1), and for files, frames and served readings a verdict on each (with two "
                 "sigmas of room).",
                 "PX"),
      pixelSize_("pixel-size",
                 "The camera's pixel size in micrometres, for the defocus in micrometres (else "
                 "the frame's XPIXSZ, or what the camera reports).",
                 "UM"),
      focalRatio_("focal-ratio",
                  "The telescope's focal ratio, for the defocus in micrometres (else the "
                  "frame's FOCALLEN / APTDIA).",
                  "N")
{
}

void DeviceOptionSet::addTo(QCommandLineParser &parser) const
{
    for (const QCommandLineOption *option :
         {&indi_, &alpaca_, &camera_, &focuser_, &exposure_, &frames_, &listen_, &autofocus_,
          &backlash_, &measureBacklash_, &range_, &tolerance_, &pixelSize_, &focalRatio_})
        parser.addOption(*option);
}

bool DeviceOptionSet::anyGiven(const QCommandLineParser &parser) const
{
    for (const QCommandLineOption *option :
         {&indi_, &alpaca_, &camera_, &focuser_, &exposure_, &frames_, &listen_, &autofocus_,
          &backlash_, &measureBacklash_, &range_})
        if (parser.isSet(*option))
            return true;
    return false;
}

std::variant<DeviceOptions, QString> DeviceOptionSet::read(const QCommandLineParser &parser,
                                                           bool json) const
{
    DeviceOptions options;
    options.json = json;
    if (std::optional<QString> problem = readServer(parser, options))
        return *problem;
    if (std::optional<QString> problem = readMode(parser, options))
        return *problem;
    if (std::optional<QString> problem = readNumbers(parser, options))
        return *problem;
    return options;
}

std::optional<QString> DeviceOptionSet::readServer(const QCommandLineParser &parser,
                                                   DeviceOptions &options) const
{
    if (parser.isSet(indi_) && parser.isSet(alpaca_))
        return QString("give either --indi or --alpaca, not both");
    if (!parser.isSet(indi_) && !parser.isSet(alpaca_))
        return QString("the camera options need --indi HOST[:PORT] or --alpaca HOST:PORT");
    const bool alpaca = parser.isSet(alpaca_);
    const QString server = alpaca ? "--alpaca" : "--indi";
    if (!parser.isSet(camera_))
        return server + " needs --camera " + (alpaca ? "N" : "DEVICE");
    if (!parser.positionalArguments().isEmpty())
        return "give either image files or " + server + ", not both";
    options.backend = alpaca ? DeviceOptions::Backend::Alpaca : DeviceOptions::Backend::Indi;
    options.server = parser.value(alpaca ? alpaca_ : indi_).toStdString();
    options.camera = parser.value(camera_).toStdString();
    options.focuser = parser.value(focuser_).toStdString();
    if (options.camera.empty() || (parser.isSet(focuser_) && options.focuser.empty()))
        return QString("a device name cannot be empty");
    if (!alpaca)
        return std::nullopt;
    // Alpaca names its devices by number.
    int number = 0;
    std::optional<QString> problem = ReadWhole(parser, camera_, 0, 1'000'000, number);
    if (!problem && parser.isSet(focuser_))
        problem = ReadWhole(parser, focuser_, 0, 1'000'000, number);
    if (!problem && parser.isSet(listen_))
        problem = "--listen needs --indi: an Alpaca camera tells nobody of others' frames";
    return problem;
}

std::optional<QString> DeviceOptionSet::readMode(const QCommandLineParser &parser,
                                                 DeviceOptions &options) const
{
    if (parser.isSet(listen_) && parser.isSet(autofocus_))
        return QString("--listen and --autofocus cannot go together");
    if (parser.isSet(listen_) && (parser.isSet(frames_) || parser.isSet(exposure_)))
        return QString("--listen exposes nothing: --frames and --exposure do not apply");
    if (parser.isSet(autofocus_) && parser.isSet(frames_))
        return QString("--autofocus takes as many exposures as it needs: drop --frames");
    if (parser.isSet(autofocus_) && options.focuser.empty())
        return QString("--autofocus needs --focuser DEVICE");
    if (parser.isSet(measureBacklash_))
        return readMeasureMode(parser, options);
    if ((parser.isSet(backlash_) || parser.isSet(range_)) && !parser.isSet(autofocus_))
        return QString("--backlash and --range go with --autofocus");
    if (parser.isSet(listen_))
        options.mode = DeviceOptions::Mode::Listen;
    else if (parser.isSet(autofocus_))
        options.mode = DeviceOptions::Mode::Autofocus;
    return std::nullopt;
}

std::optional<QString> DeviceOptionSet::readMeasureMode(const QCommandLineParser &parser,
                                                        DeviceOptions &options) const
{
    if (parser.isSet(autofocus_) || parser.isSet(listen_) || parser.isSet(frames_))
        return QString("--measure-backlash goes alone: not with --autofocus, --listen or --frames");
    if (parser.isSet(backlash_))
        return QString("--measure-backlash measures the backlash: drop --backlash");
    if (options.focuser.empty())
        return QString("--measure-backlash needs --focuser DEVICE");
    options.mode = DeviceOptions::Mode::MeasureBacklash;
    return std::nullopt;
}

autofocus::AutofocusOptions DeviceOptions::loopOptions() const
{
    autofocus::AutofocusOptions loop;
    loop.rangeSteps = rangeSteps;
    loop.backlashSteps = backlashSteps; // empty: the loop asks the focuser, or measures
    loop.tolerancePx = tolerancePx;
    loop.exposureSeconds = exposureSeconds;
    loop.pixelSizeMicrons = pixelSizeMicrons;
    loop.focalRatio = focalRatio;
    return loop;
}

std::optional<QString> DeviceOptionSet::readNumbers(const QCommandLineParser &parser,
                                                    DeviceOptions &options) const
{
    std::optional<QString> problem;
    if (!problem && parser.isSet(exposure_))
        problem = ReadNumber(parser, exposure_, 0.001, 3600, options.exposureSeconds);
    if (!problem && parser.isSet(frames_))
        problem = ReadWhole(parser, frames_, 1, 1'000'000, options.frames);
    if (!problem && parser.isSet(backlash_) && parser.value(backlash_).trimmed() != "auto")
    {
        int steps = 0;
        if (ReadWhole(parser, backlash_, 0, 1'000'000, steps))
            problem = "--backlash wants auto or a whole number of steps from 0 to 1000000; got '" +
                      parser.value(backlash_) + "'";
        options.backlashSteps = steps;
    }
    if (!problem && parser.isSet(range_))
        problem = ReadWhole(parser, range_, 1, 100'000'000, options.rangeSteps);
    JudgingOptions judging;
    if (!problem)
        problem = readJudging(parser, judging);
    options.toleranceGiven = judging.tolerancePx.has_value();
    options.tolerancePx = judging.tolerancePx.value_or(options.tolerancePx);
    options.pixelSizeMicrons = judging.pixelSizeMicrons;
    options.focalRatio = judging.focalRatio;
    return problem;
}

std::optional<QString> DeviceOptionSet::readJudging(const QCommandLineParser &parser,
                                                    JudgingOptions &judging) const
{
    const auto read = [&parser](const QCommandLineOption &option, double low, double high,
                                std::optional<double> &into) -> std::optional<QString>
    {
        if (!parser.isSet(option))
            return std::nullopt;
        double value = 0;
        if (std::optional<QString> problem = ReadNumber(parser, option, low, high, value))
            return problem;
        into = value;
        return std::nullopt;
    };
    if (std::optional<QString> problem = read(tolerance_, 0.001, 100, judging.tolerancePx))
        return problem;
    if (std::optional<QString> problem = read(pixelSize_, 0.1, 100, judging.pixelSizeMicrons))
        return problem;
    return read(focalRatio_, 0.5, 100, judging.focalRatio);
}

} // namespace focuscli

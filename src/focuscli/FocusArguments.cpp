#include "focuscli/FocusArguments.h"

#include <QCommandLineParser>
#include <cmath>
#include <optional>
#include <variant>

namespace focuscli
{

namespace
{

const char *const kDescription =
    "Reads the pattern of a star seen through a Sparvel focusing mask in each image file\n"
    "(FITS, PNG, JPEG, TIFF, BMP) and prints the focus error: how far, in pixels, the central\n"
    "spike passes from the crossing point of the outer two, along its normal. Each file is\n"
    "read alone, unless --series is given.\n"
    "\n"
    "With --indi it reads the frames of a camera on an INDI server instead (with --alpaca,\n"
    "an ASCOM camera through an Alpaca server), and with --autofocus drives the focuser\n"
    "there until the focus error is within the tolerance. --alpaca-discover [ADDRESS] lists\n"
    "the Alpaca servers that answer and their devices.\n"
    "\n"
    "Exit status: 0 when every file gave a reading, 1 when some gave none, 2 when a file\n"
    "could not be read or the options are wrong. With --autofocus: 0 when focused, 1 when\n"
    "it stopped without focus, 2 for connection, device and option errors.";

// "X,Y" in image pixels, x right and y down from the top-left corner.
std::optional<focus::ImagePoint> ParsePoint(const QString &text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false, yOk = false;
    const double x = parts[0].trimmed().toDouble(&xOk);
    const double y = parts[1].trimmed().toDouble(&yOk);
    if (!xOk || !yOk || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return focus::ImagePoint{x, y};
}

// Qt's help names the program by the path it was started with; the manual and the usage
// errors call it by its name.
std::string HelpText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const qsizetype firstLineEnd = text.indexOf('\n');
    const qsizetype options = text.indexOf(" [options]");
    if (text.startsWith("Usage: ") && options > 0 && options < firstLineEnd)
        text.replace(7, options - 7, "sparvel-focus");
    if (!text.endsWith('\n'))
        text += '\n';
    return text.toStdString();
}

FocusArguments Refused(const QString &problem)
{
    FocusArguments parsed;
    parsed.problem = problem;
    return parsed;
}

} // namespace

FocusArguments ParseFocusArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption json("json", "Print one JSON object a line instead of a table.");
    const QCommandLineOption star(
        "star", "Look for the star near X,Y (pixels from the top-left corner, y down).", "X,Y");
    const QCommandLineOption series(
        "series", "Read the files as one telescope's frames, in the order given: the central "
                  "spike's angle is kept continuous, so that the sign of the focus error holds "
                  "when the pattern turns through 0/180 degrees.");
    const QCommandLineOption serveAt(
        "serve",
        "While reading a camera, serve the readings and a page for a phone over HTTP. A PORT "
        "alone listens on this computer only; ADDRESS:PORT (such as 0.0.0.0:8080) on the "
        "network.",
        "[ADDRESS:]PORT");
    parser.addOption(json);
    parser.addOption(star);
    parser.addOption(series);
    parser.addOption(serveAt);
    parser.addPositionalArgument("FILE", "Image files to read.", "FILE...");
    const DeviceOptionSet deviceOptions;
    deviceOptions.addTo(parser);
    const QCommandLineOption discover(
        "alpaca-discover",
        "List the Alpaca servers that answer on the local network, or at the ADDRESS given "
        "(ADDRESS[:PORT], PORT the discovery port), and their devices.");
    parser.addOption(discover);

    if (!parser.parse(arguments))
        return Refused(parser.errorText());
    FocusArguments parsed;
    if (parser.isSet(help) || parser.isSet("help-all"))
    {
        parsed.action = FocusArguments::Action::Help;
        parsed.text = HelpText(parser);
        return parsed;
    }
    if (parser.isSet(version))
    {
        parsed.action = FocusArguments::Action::Version;
        return parsed;
    }
    parsed.json = parser.isSet(json);
    parsed.series = parser.isSet(series);
    parsed.positional = parser.positionalArguments();
    if (parser.isSet(star))
    {
        parsed.readOptions.starHint = ParsePoint(parser.value(star));
        if (!parsed.readOptions.starHint)
            return Refused("--star wants X,Y in pixels, such as 512,384; got '" +
                           parser.value(star) + "'");
    }
    if (parser.isSet(discover))
    {
        parsed.action = FocusArguments::Action::Discover;
        return parsed;
    }
    if (parser.isSet(serveAt) && parser.value(serveAt).trimmed().isEmpty())
        return Refused("--serve wants PORT or ADDRESS:PORT, such as 8080");
    if (deviceOptions.anyGiven(parser))
    {
        if (parser.isSet(series))
            return Refused("--series is for files: a camera's frames are always read as a "
                           "series");
        const std::variant<DeviceOptions, QString> devices =
            deviceOptions.read(parser, parsed.json);
        if (const QString *problem = std::get_if<QString>(&devices))
            return Refused(*problem);
        parsed.action = FocusArguments::Action::Devices;
        parsed.devices = std::get<DeviceOptions>(devices);
        parsed.serveAt = parser.value(serveAt);
        return parsed;
    }
    if (parser.isSet(serveAt))
        return Refused("--serve needs a camera: --indi HOST --camera NAME or --alpaca "
                       "HOST:PORT --camera N, with --listen, --frames or --autofocus");
    if (parsed.positional.isEmpty())
        return Refused("no image files given");
    parsed.action = FocusArguments::Action::Files;
    return parsed;
}

} // namespace focuscli

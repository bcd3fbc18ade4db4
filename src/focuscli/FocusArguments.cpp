#include "focuscli/FocusArguments.h"

#include <QCommandLineOption>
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
    "(FITS, XISF, PNG, JPEG, TIFF, BMP) and prints the focus error: how far, in pixels, the\n"
    "central spike passes from the crossing point of the outer two, along its normal. Each\n"
    "file is read alone, unless --series is given. With --watch DIR it reads each file saved\n"
    "into the folder from then on, until Ctrl-C.\n"
    "\n"
    "With --indi it reads the frames of a camera on an INDI server instead (with --alpaca,\n"
    "an ASCOM camera through an Alpaca server), and with --autofocus drives the focuser\n"
    "there until the focus error is within the tolerance. --alpaca-discover [ADDRESS] lists\n"
    "the Alpaca servers that answer and their devices.\n"
    "\n"
    "Exit status: 0 when every file gave a reading, 1 when some gave none, 2 when a file\n"
    "could not be read or the options are wrong. With --autofocus: 0 when focused, 1 when\n"
    "it stopped without focus, 2 for connection, device and option errors. With --watch: 0\n"
    "when ended by Ctrl-C or SIGTERM, 2 when the folder cannot be watched or the options are\n"
    "wrong.";

// Every option of the command, registered on one parser in the order --help lists them.
struct OptionSet
{
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption json{"json", "Print one JSON object a line instead of a table."};
    QCommandLineOption star{
        "star", "Look for the star near X,Y (pixels from the top-left corner, y down).", "X,Y"};
    QCommandLineOption series{
        "series",
        "Read the files as one telescope's frames, in the order given: the central spike's "
        "angle is kept continuous, so that the sign of the focus error holds when the pattern "
        "turns through 0/180 degrees. At the end, what the frames teach from their headers' "
        "focuser positions, filters and temperatures: px per step, each filter's offset in "
        "steps and the best focus's drift in steps per degree, each with its sigma."};
    QCommandLineOption serveAt{
        "serve",
        "While reading a camera or watching a folder, serve the readings and a page for a phone "
        "over HTTP. A PORT "
        "alone listens on this computer only; ADDRESS:PORT (such as 0.0.0.0:8080) on the "
        "network.",
        "[ADDRESS:]PORT"};
    QCommandLineOption watchFolder{
        "watch",
        "Read each image file saved into DIR or a folder below it from now on, once it is "
        "complete, until Ctrl-C. Files already there are left alone; hidden and temporary "
        "names are passed over.",
        "DIR"};
    QCommandLineOption explain{
        "explain",
        "Draw what was read into a PNG: the lines measured, the star, the crossing, "
        "and in red the parts of the spikes set aside (text or lines drawn over the "
        "view, another star's light). One image file only.",
        "FILE.png"};
    QCommandLineOption fieldMap{
        "field",
        "Read every star of each frame and fit the sensor's focus over them: the focus error "
        "at the centre and the four corners (tilt and backfocus), and the curvature when enough "
        "stars show it."};
    QCommandLineOption tiltPlate{
        "tilt-plate",
        "With --field --series: the screws that tilt the sensor, on a circle of RADIUS_MM about "
        "its centre, PITCH_MM a turn, at these angles in the image as stored (degrees from +x "
        "towards +y); gives each screw's turns to square the sensor.",
        "RADIUS_MM:PITCH_MM:ANGLE,ANGLE,ANGLE[,ANGLE]"};
    QCommandLineOption stepSize{"step-size",
                                "With --field --series: the focuser's step in micrometres.", "UM"};
    QCommandLineOption focuserReversed{
        "focuser-reversed",
        "With --field --series: a larger focuser position moves the sensor towards the "
        "telescope (the usual kind moves it away)."};
    QCommandLineOption mapPicture{
        "map",
        "With --field: write a picture of the map (of the series with --series) as PNG: the "
        "stars coloured by focus error, the plane's contours, the corners and the screws.",
        "FILE.png"};
    QCommandLineOption fieldMove{
        "field-move",
        "With --field, a camera and its --focuser: take the frames alternately where the "
        "focuser is and STEPS on (within its travel), and bring it back at the end, so that "
        "--series tells which side of focus the sensor is.",
        "STEPS"};
    QCommandLineOption maskTurned{
        "mask-turned",
        "With --field: FILE is a frame of the same field with the mask turned by 180 degrees "
        "(give it once for each such frame). A sensor's tilt flips every reading's sign when the "
        "mask turns, an optical fault (coma) does not: the maps are compared, and a warning "
        "says when they disagree beyond their sigmas.",
        "FILE"};
    DeviceOptionSet devices;
    QCommandLineOption discover{
        "alpaca-discover",
        "List the Alpaca servers that answer on the local network, or at the ADDRESS given "
        "(ADDRESS[:PORT], PORT the discovery port), and their devices."};
    QCommandLineOption verbose{
        "verbose", "With a camera: say also what the protocol said when a device fails (the "
                   "Alpaca request and its HTTP status or ErrorNumber)."};

    OptionSet()
    {
        parser.setApplicationDescription(kDescription);
        for (const QCommandLineOption *option :
             {&json, &fieldMap, &tiltPlate, &stepSize, &focuserReversed, &mapPicture, &fieldMove,
              &maskTurned, &watchFolder, &explain, &star, &series, &serveAt})
            parser.addOption(*option);
        parser.addPositionalArgument("FILE", "Image files to read.", "FILE...");
        devices.addTo(parser);
        parser.addOption(discover);
        parser.addOption(verbose);
    }
};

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

FocusArguments &Refuse(FocusArguments &parsed, const QString &problem)
{
    parsed.action = FocusArguments::Action::UsageError;
    parsed.problem = problem;
    return parsed;
}

std::optional<QString> ReadFieldSettings(const OptionSet &set, FocusArguments &parsed);

// --field with a camera: frames (taken or listened to) read as fields; a series needs an end.
FocusArguments &ReadCameraField(const OptionSet &set, FocusArguments &parsed)
{
    const QCommandLineParser &parser = set.parser;
    const DeviceOptions &devices = parsed.devices;
    if (devices.mode == DeviceOptions::Mode::Autofocus ||
        devices.mode == DeviceOptions::Mode::MeasureBacklash)
        return Refuse(parsed, "--field reads frames; it does not take --autofocus or "
                              "--measure-backlash");
    if (parser.isSet(set.star) || parser.isSet(set.explain) || parser.isSet(set.maskTurned))
        return Refuse(parsed, "--field with a camera takes no --star, --explain or --mask-turned");
    if (!parsed.positional.isEmpty())
        return Refuse(parsed, "--field with a camera reads its frames; name no FILE");
    if (parsed.series && devices.mode == DeviceOptions::Mode::Listen)
        return Refuse(parsed, "--series with --listen has no end: give --frames N instead");
    parsed.judging = devices.judging();
    if (std::optional<QString> problem = ReadFieldSettings(set, parsed))
        return Refuse(parsed, *problem);
    if (parser.isSet(set.fieldMove))
    {
        bool ok = false;
        const int steps = parser.value(set.fieldMove).toInt(&ok);
        if (!ok || steps == 0)
            return Refuse(parsed, "--field-move wants a number of focuser steps, such as 500; "
                                  "got '" +
                                      parser.value(set.fieldMove) + "'");
        if (devices.focuser.empty() || !parsed.series || devices.frames < 2)
            return Refuse(parsed, "--field-move needs --focuser, --series and --frames 2 or "
                                  "more");
        parsed.field.moveSteps = steps;
    }
    parsed.action = FocusArguments::Action::FieldDevices;
    return parsed;
}

// A camera's options; --watch does not go with one, nor --series but with --field.
FocusArguments &ReadDevices(const OptionSet &set, FocusArguments &parsed)
{
    const QCommandLineParser &parser = set.parser;
    if (parser.isSet(set.watchFolder))
        return Refuse(parsed, "--watch reads a folder's files; it does not take a camera");
    const bool field = parser.isSet(set.fieldMap);
    if (parser.isSet(set.series) && !field)
        return Refuse(parsed, "--series is for files: a camera's frames are always read as a "
                              "series");
    if (!field)
        for (const QCommandLineOption *o : {&set.tiltPlate, &set.stepSize, &set.focuserReversed,
                                            &set.mapPicture, &set.fieldMove, &set.maskTurned})
            if (parser.isSet(*o))
                return Refuse(parsed, "--" + o->names().front() + " goes with --field");
    const std::variant<DeviceOptions, QString> devices = set.devices.read(parser, parsed.json);
    if (const QString *problem = std::get_if<QString>(&devices))
        return Refuse(parsed, *problem);
    parsed.action = FocusArguments::Action::Devices;
    parsed.devices = std::get<DeviceOptions>(devices);
    return field ? ReadCameraField(set, parsed) : parsed;
}

FocusArguments &ReadWatch(const OptionSet &set, FocusArguments &parsed)
{
    if (!parsed.positional.isEmpty())
        return Refuse(parsed, "--watch reads the files that appear in its folder; name no "
                              "FILE with it");
    parsed.watchFolder = set.parser.value(set.watchFolder);
    if (parsed.watchFolder.isEmpty())
        return Refuse(parsed, "--watch wants a folder");
    parsed.action = FocusArguments::Action::Watch;
    return parsed;
}

FocusArguments &ReadFiles(const OptionSet &set, FocusArguments &parsed)
{
    const QCommandLineParser &parser = set.parser;
    if (parser.isSet(set.serveAt))
        return Refuse(parsed, "--serve needs a camera or a folder: --indi HOST --camera NAME or "
                              "--alpaca HOST:PORT --camera N, with --listen, --frames or "
                              "--autofocus; or --watch DIR");
    if (parsed.positional.isEmpty())
        return Refuse(parsed, "no image files given");
    if (parser.isSet(set.explain))
    {
        if (parsed.positional.size() != 1)
            return Refuse(parsed, "--explain draws one reading: give one image file");
        if (parser.value(set.explain).trimmed().isEmpty())
            return Refuse(parsed, "--explain wants the name of the PNG to write");
        parsed.explainTo = parser.value(set.explain);
    }
    parsed.action = FocusArguments::Action::Files;
    return parsed;
}

// --field's own options, for files and cameras alike; the plate, the step and the focuser's
// sense need a series, whose focuser moves tell which side of focus the sensor is.
std::optional<QString> ReadFieldSettings(const OptionSet &set, FocusArguments &parsed)
{
    const QCommandLineParser &parser = set.parser;
    FieldSettings &field = parsed.field;
    field.json = parsed.json;
    field.series = parsed.series;
    field.judging = parsed.judging;
    field.focuserReversed = parser.isSet(set.focuserReversed);
    field.mapPath = parser.value(set.mapPicture);
    if (parser.isSet(set.mapPicture) && field.mapPath.isEmpty())
        return QStringLiteral("--map wants a file name, such as map.png");
    if ((parser.isSet(set.tiltPlate) || parser.isSet(set.stepSize) ||
         parser.isSet(set.focuserReversed)) &&
        !field.series)
        return QStringLiteral(
            "--tilt-plate, --step-size and --focuser-reversed need --series: the focuser's move "
            "tells which side of focus the sensor is");
    if (parser.isSet(set.tiltPlate))
    {
        std::string problem;
        field.plate = field::ParseTiltPlate(parser.value(set.tiltPlate).toStdString(), problem);
        if (!field.plate)
            return QString::fromStdString(problem);
    }
    if (parser.isSet(set.stepSize))
    {
        bool ok = false;
        const double um = parser.value(set.stepSize).toDouble(&ok);
        if (!ok || !std::isfinite(um) || um <= 0.0 || um > 1e5)
            return "--step-size wants the focuser's step in micrometres, such as 2.5; got '" +
                   parser.value(set.stepSize) + "'";
        field.stepMicrons = um;
    }
    return std::nullopt;
}

FocusArguments &ReadField(const OptionSet &set, FocusArguments &parsed)
{
    const QCommandLineParser &parser = set.parser;
    if (parser.isSet(set.watchFolder) || parser.isSet(set.serveAt) || parser.isSet(set.star))
        return Refuse(parsed, "--field reads the files named; it takes no --watch, --serve or "
                              "--star (--serve goes with a camera)");
    if (parser.isSet(set.fieldMove))
        return Refuse(parsed, "--field-move moves a camera's focuser: give --indi or --alpaca");
    if (parsed.positional.isEmpty())
        return Refuse(parsed, "no image files given");
    if (std::optional<QString> problem = ReadFieldSettings(set, parsed))
        return Refuse(parsed, *problem);
    parsed.field.maskTurned = parser.values(set.maskTurned);
    for (const QString &file : parsed.field.maskTurned)
        if (file.isEmpty())
            return Refuse(parsed, "--mask-turned wants the file of a frame with the mask turned");
    if (!parsed.field.maskTurned.isEmpty() && parsed.series)
        return Refuse(parsed, "--mask-turned compares two maps of one pointing; it does not take "
                              "--series");
    if (parser.isSet(set.mapPicture) && parsed.positional.size() > 1 && !parsed.series &&
        parsed.field.maskTurned.isEmpty())
        return Refuse(parsed, "--map draws one map: name one file, or give --series");
    parsed.action = FocusArguments::Action::Field;
    return parsed;
}

// What goes with --field only, and what does not go with it.
std::optional<QString> FieldMisuse(const OptionSet &set)
{
    const QCommandLineParser &parser = set.parser;
    if (parser.isSet(set.fieldMap))
    {
        if (parser.isSet(set.watchFolder))
            return QStringLiteral("--field reads the files named; it does not take --watch");
        if (parser.isSet(set.explain))
            return QStringLiteral(
                "--explain draws one star's reading; with --field, --map draws the map");
        return std::nullopt;
    }
    for (const QCommandLineOption *o : {&set.tiltPlate, &set.stepSize, &set.focuserReversed,
                                        &set.mapPicture, &set.fieldMove, &set.maskTurned})
        if (parser.isSet(*o))
            return "--" + o->names().front() + " goes with --field";
    return std::nullopt;
}

// What follows --help and --version, in the order the checks are made.
FocusArguments &ReadRequest(const OptionSet &set, FocusArguments &parsed)
{
    const QCommandLineParser &parser = set.parser;
    if (parser.isSet(set.star))
    {
        parsed.readOptions.starHint = ParsePoint(parser.value(set.star));
        if (!parsed.readOptions.starHint)
            return Refuse(parsed, "--star wants X,Y in pixels, such as 512,384; got '" +
                                      parser.value(set.star) + "'");
    }
    if (parser.isSet(set.discover))
    {
        parsed.action = FocusArguments::Action::Discover;
        return parsed;
    }
    parsed.serveAt = parser.value(set.serveAt);
    if (parser.isSet(set.serveAt) && parsed.serveAt.trimmed().isEmpty())
        return Refuse(parsed, "--serve wants PORT or ADDRESS:PORT, such as 8080");
    if (set.devices.anyGiven(parser))
        return ReadDevices(set, parsed);
    if (std::optional<QString> problem = set.devices.readJudging(parser, parsed.judging))
        return Refuse(parsed, *problem);
    if (std::optional<QString> problem = FieldMisuse(set))
        return Refuse(parsed, *problem);
    if (parser.isSet(set.fieldMap))
        return ReadField(set, parsed);
    if (parser.isSet(set.watchFolder))
        return ReadWatch(set, parsed);
    return ReadFiles(set, parsed);
}

} // namespace

FocusArguments ParseFocusArguments(const QStringList &arguments)
{
    OptionSet set;
    FocusArguments parsed;
    if (!set.parser.parse(arguments))
        return Refuse(parsed, set.parser.errorText());
    if (set.parser.isSet(set.help) || set.parser.isSet("help-all"))
    {
        parsed.action = FocusArguments::Action::Help;
        parsed.text = HelpText(set.parser);
        return parsed;
    }
    if (set.parser.isSet(set.version))
    {
        parsed.action = FocusArguments::Action::Version;
        return parsed;
    }
    parsed.verbose = set.parser.isSet(set.verbose);
    parsed.json = set.parser.isSet(set.json);
    parsed.series = set.parser.isSet(set.series);
    parsed.positional = set.parser.positionalArguments();
    return ReadRequest(set, parsed);
}

} // namespace focuscli

#include "focuscli/FocusCommand.h"

#include "focus/SignContinuity.h"
#include "focuscli/DeviceOptions.h"
#include "focuscli/FieldRun.h"
#include "focuscli/FilePrinter.h"
#include "focuscli/ExplainPicture.h"
#include "focuscli/FileReport.h"
#include "focuscli/ReadingJudge.h"
#include "focuscli/ReportJson.h"
#include "focuscli/ReportTable.h"
#include "focuscli/WatchRun.h"
#if defined(SPARVEL_HAVE_INDI) || defined(SPARVEL_HAVE_ALPACA)
#include "devices/ProtocolDetail.h"
#endif
#if defined(SPARVEL_HAVE_INDI) || defined(SPARVEL_HAVE_ALPACA)
#include "focuscli/DeviceCommand.h"
#endif
#ifdef SPARVEL_HAVE_ALPACA
#include "focuscli/AlpacaDiscoverCommand.h"
#endif
#ifdef SPARVEL_HAVE_SERVE
#include "serve/ReadingBoard.h"
#include "serve/ReadingServer.h"
#include "serve/ServeAddress.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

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

} // namespace

int ExitStatusOf(const FileReport &report)
{
    switch (report.status)
    {
    case FileStatus::Ok:
        return kAllRead;
    case FileStatus::NoStar:
    case FileStatus::NoPattern:
        return kSomeWithoutReading;
    case FileStatus::Unreadable:
        return kUnreadableOrBadUsage;
    }
    return kUnreadableOrBadUsage;
}

FocusCommand::FocusCommand(std::ostream &out, std::ostream &err, FrameMeasure measure)
    : out_(out), err_(err), measure_(std::move(measure)),
      say_([this](const std::string &line) { err_ << line << "\n"
                                                  << std::flush; })
{
}

void FocusCommand::onNotice(std::function<void(const std::string &)> say)
{
    say_ = std::move(say);
}

int FocusCommand::usageError(const QString &problem)
{
    err_ << "sparvel-focus: " << problem.toStdString() << "\n"
         << "Try 'sparvel-focus --help' for more information.\n";
    return kUnreadableOrBadUsage;
}

int FocusCommand::runWithDevices(const std::variant<DeviceOptions, QString> &options,
                                 const QString &serveAt)
{
    if (const QString *problem = std::get_if<QString>(&options))
        return usageError(*problem);
    const DeviceOptions &chosen = std::get<DeviceOptions>(options);
    if (!serveAt.isEmpty())
        return runServed(serveAt,
                         [&](const ReadingSink &readings) { return runOn(chosen, readings); });
    return runOn(chosen, {});
}

// The camera's backend, each reading also handed to `readings` when it is set.
int FocusCommand::runOn(const DeviceOptions &options, const ReadingSink &readings)
{
    if (options.backend == DeviceOptions::Backend::Alpaca)
#ifdef SPARVEL_HAVE_ALPACA
        return DeviceCommand(out_, err_, readings, say_).run(options);
#else
        return usageError("this build of sparvel-focus cannot reach Alpaca devices (built "
                          "without Qt Network)");
#endif
#ifdef SPARVEL_HAVE_INDI
    return DeviceCommand(out_, err_, readings, say_).run(options);
#else
    (void)readings;
    return usageError("this build of sparvel-focus cannot reach INDI devices (built without "
                      "libindi)");
#endif
}

int FocusCommand::runDiscovery(const QStringList &addresses, bool json)
{
#ifdef SPARVEL_HAVE_ALPACA
    return AlpacaDiscoverCommand(out_, err_).run(addresses, json);
#else
    Q_UNUSED(addresses);
    Q_UNUSED(json);
    return usageError("this build of sparvel-focus cannot reach Alpaca devices (built without "
                      "Qt Network)");
#endif
}

int FocusCommand::runServed(const QString &serveAt,
                            const std::function<int(const ReadingSink &)> &run)
{
#ifdef SPARVEL_HAVE_SERVE
    std::string problem;
    const std::optional<serve::ServeAddress> address =
        serve::ParseServeAddress(serveAt.toStdString(), problem);
    if (!address)
        return usageError(QString::fromStdString(problem));
    serve::ReadingBoard board;
    serve::ReadingServer server(*address, board);
    if (const std::string failure = server.start(); !failure.empty())
    {
        err_ << "sparvel-focus: " << failure << "\n";
        return kUnreadableOrBadUsage;
    }
    say_("sparvel-focus: " + serve::ListeningNotice(*address));
    return run([&board](const QJsonObject &reading) { board.publish(reading); });
#else
    (void)run;
    (void)serveAt;
    return usageError("this build of sparvel-focus cannot serve the readings (built without "
                      "cpp-httplib)");
#endif
}

int FocusCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption json("json", "Print one JSON object a line instead of a table.");
    const QCommandLineOption star(
        "star", "Look for the star near X,Y (pixels from the top-left corner, y down).", "X,Y");
    const QCommandLineOption series(
        "series",
        "Read the files as one telescope's frames, in the order given: the central spike's "
        "angle is kept continuous, so that the sign of the focus error holds when the pattern "
        "turns through 0/180 degrees. At the end, what the frames teach from their headers' "
        "focuser positions, filters and temperatures: px per step, each filter's offset in "
        "steps and the best focus's drift in steps per degree, each with its sigma.");
    const QCommandLineOption serveAt(
        "serve",
        "While reading a camera or watching a folder, serve the readings and a page for a phone "
        "over HTTP. A PORT "
        "alone listens on this computer only; ADDRESS:PORT (such as 0.0.0.0:8080) on the "
        "network.",
        "[ADDRESS:]PORT");
    const QCommandLineOption watchFolder(
        "watch",
        "Read each image file saved into DIR or a folder below it from now on, once it is "
        "complete, until Ctrl-C. Files already there are left alone; hidden and temporary "
        "names are passed over.",
        "DIR");
    const QCommandLineOption explain(
        "explain",
        "Draw what was read into a PNG: the lines measured, the star, the crossing, "
        "and in red the parts of the spikes set aside (text or lines drawn over the "
        "view, another star's light). One image file only.",
        "FILE.png");
    const QCommandLineOption fieldMap(
        "field",
        "Read every star of each frame and fit the sensor's focus over them: the focus error "
        "at the centre and the four corners (tilt and backfocus), and the curvature when enough "
        "stars show it.");
    const QCommandLineOption tiltPlate(
        "tilt-plate",
        "With --field --series: the screws that tilt the sensor, on a circle of RADIUS_MM about "
        "its centre, PITCH_MM a turn, at these angles in the image as stored (degrees from +x "
        "towards +y); gives each screw's turns to square the sensor.",
        "RADIUS_MM:PITCH_MM:ANGLE,ANGLE,ANGLE[,ANGLE]");
    const QCommandLineOption stepSize(
        "step-size", "With --field --series: the focuser's step in micrometres.", "UM");
    const QCommandLineOption focuserReversed(
        "focuser-reversed",
        "With --field --series: a larger focuser position moves the sensor towards the "
        "telescope (the usual kind moves it away).");
    const QCommandLineOption mapPicture(
        "map",
        "With --field: write a picture of the map (of the series with --series) as PNG: the "
        "stars coloured by focus error, the plane's contours, the corners and the screws.",
        "FILE.png");
    parser.addOption(json);
    parser.addOption(fieldMap);
    parser.addOption(tiltPlate);
    parser.addOption(stepSize);
    parser.addOption(focuserReversed);
    parser.addOption(mapPicture);
    parser.addOption(watchFolder);
    parser.addOption(explain);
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
    const QCommandLineOption verbose(
        "verbose", "With a camera: say also what the protocol said when a device fails (the "
                   "Alpaca request and its HTTP status or ErrorNumber).");
    parser.addOption(verbose);

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help) || parser.isSet("help-all"))
    {
        out_ << HelpText(parser);
        return kAllRead;
    }
    if (parser.isSet(version))
    {
        out_ << "sparvel-focus " << QCoreApplication::applicationVersion().toStdString() << "\n"
             << "built with: " << SPARVEL_BUILT_WITH << "\n";
        if (std::string_view(SPARVEL_BUILT_WITHOUT).size() > 0)
            out_ << "built without: " << SPARVEL_BUILT_WITHOUT << "\n";
        return kAllRead;
    }
#if defined(SPARVEL_HAVE_INDI) || defined(SPARVEL_HAVE_ALPACA)
    devices::ShowProtocolDetail(parser.isSet(verbose));
#endif
    focus::ReadOptions options;
    if (parser.isSet(star))
    {
        options.starHint = ParsePoint(parser.value(star));
        if (!options.starHint)
            return usageError("--star wants X,Y in pixels, such as 512,384; got '" +
                              parser.value(star) + "'");
    }
    if (parser.isSet(discover))
        return runDiscovery(parser.positionalArguments(), parser.isSet(json));
    if (parser.isSet(serveAt) && parser.value(serveAt).trimmed().isEmpty())
        return usageError("--serve wants PORT or ADDRESS:PORT, such as 8080");
    if (deviceOptions.anyGiven(parser) && parser.isSet(watchFolder))
        return usageError("--watch reads a folder's files; it does not take a camera");
    if (deviceOptions.anyGiven(parser))
    {
        if (parser.isSet(series))
            return usageError("--series is for files: a camera's frames are always read as a "
                              "series");
        return runWithDevices(deviceOptions.read(parser, parser.isSet(json)),
                              parser.value(serveAt));
    }
    const QStringList files = parser.positionalArguments();
    JudgingOptions judging;
    if (std::optional<QString> problem = deviceOptions.readJudging(parser, judging))
        return usageError(*problem);
    if (parser.isSet(fieldMap) && parser.isSet(watchFolder))
        return usageError("--field reads the files named; it does not take --watch");
    if (parser.isSet(fieldMap) && parser.isSet(explain))
        return usageError("--explain draws one star's reading; with --field, --map draws the map");
    if (parser.isSet(fieldMap))
        return runField(parser, files, judging);
    for (const QCommandLineOption *o : {&tiltPlate, &stepSize, &focuserReversed, &mapPicture})
        if (parser.isSet(*o))
            return usageError("--" + o->names().front() + " goes with --field");
    if (parser.isSet(watchFolder))
    {
        if (!files.isEmpty())
            return usageError("--watch reads the files that appear in its folder; name no "
                              "FILE with it");
        if (parser.value(watchFolder).isEmpty())
            return usageError("--watch wants a folder");
        const FileSettings settings{options, parser.isSet(json), parser.isSet(series), judging};
        if (parser.isSet(serveAt))
            return runServed(parser.value(serveAt), [&](const ReadingSink &readings)
                             { return runWatch(parser.value(watchFolder), settings, readings); });
        return runWatch(parser.value(watchFolder), settings, {});
    }
    if (parser.isSet(serveAt))
        return usageError("--serve needs a camera or a folder: --indi HOST --camera NAME or "
                          "--alpaca HOST:PORT --camera N, with --listen, --frames or "
                          "--autofocus; or --watch DIR");
    if (files.isEmpty())
        return usageError("no image files given");
    if (parser.isSet(explain) && files.size() != 1)
        return usageError("--explain draws one reading: give one image file");
    if (parser.isSet(explain) && parser.value(explain).trimmed().isEmpty())
        return usageError("--explain wants the name of the PNG to write");

    std::size_t longest = 0;
    for (const QString &file : files)
        longest = std::max(longest, file.toStdString().size());
    FilePrinter printer(
        out_, [this](const std::string &line) { err_ << line << "\n"; },
        ReportTable(longest, "FILE", judging.anyGiven()), parser.isSet(json), parser.isSet(series));
    int status = kAllRead;
    for (const QString &file : files)
    {
        focus::FocusImage frame;
        const FileReport report = ReportOnFile(file, options, measure_, judging, frame);
        if (parser.isSet(explain) && report.status != FileStatus::Unreadable)
            if (const QString problem =
                    WriteExplainPicture(frame, report.reading, parser.value(explain));
                !problem.isEmpty())
            {
                err_ << "sparvel-focus: --explain: " << problem.toStdString() << "\n";
                status = kUnreadableOrBadUsage;
            }
        printer.print(report);
        status = std::max(status, ExitStatusOf(report));
    }
    printer.finish();
    return status;
}

int FocusCommand::runField(const QCommandLineParser &parser, const QStringList &files,
                           const JudgingOptions &judging)
{
    if (parser.isSet("watch") || parser.isSet("serve") || parser.isSet("star"))
        return usageError("--field reads the files named; it takes no --watch, --serve or --star");
    if (files.isEmpty())
        return usageError("no image files given");
    FieldSettings settings;
    settings.json = parser.isSet("json");
    settings.series = parser.isSet("series");
    settings.judging = judging;
    settings.focuserReversed = parser.isSet("focuser-reversed");
    settings.mapPath = parser.value("map");
    if (parser.isSet("map") && settings.mapPath.isEmpty())
        return usageError("--map wants a file name, such as map.png");
    if (parser.isSet("map") && files.size() > 1 && !settings.series)
        return usageError("--map draws one map: name one file, or give --series");
    if ((parser.isSet("tilt-plate") || parser.isSet("step-size") ||
         parser.isSet("focuser-reversed")) &&
        !settings.series)
        return usageError("--tilt-plate, --step-size and --focuser-reversed need --series: the "
                          "focuser's move tells which side of focus the sensor is");
    if (parser.isSet("tilt-plate"))
    {
        std::string problem;
        settings.plate = field::ParseTiltPlate(parser.value("tilt-plate").toStdString(), problem);
        if (!settings.plate)
            return usageError(QString::fromStdString(problem));
    }
    if (parser.isSet("step-size"))
    {
        bool ok = false;
        const double um = parser.value("step-size").toDouble(&ok);
        if (!ok || !std::isfinite(um) || um <= 0.0 || um > 1e5)
            return usageError("--step-size wants the focuser's step in micrometres, such as "
                              "2.5; got '" +
                              parser.value("step-size") + "'");
        settings.stepMicrons = um;
    }
    return RunField(files, settings, out_, err_);
}

int FocusCommand::runWatch(const QString &folder, const FileSettings &settings,
                           const ReadingSink &readings)
{
    // Names are not known ahead; the column fits a dated subfolder and a frame's name.
    constexpr std::size_t kExpectedNameLength = 40;
    FilePrinter printer(
        out_, say_,
        ReportTable(folder.size() + kExpectedNameLength, "FILE", settings.judging.anyGiven()),
        settings.json, settings.series);
    const int status = RunWatch(
        folder,
        [&](const QString &path)
        {
            FileReport report = ReportOnFile(path, settings.options, measure_, settings.judging);
            // Named as the system names files: D:\Astro\... on Windows.
            report.file = QDir::toNativeSeparators(path).toStdString();
            return report;
        },
        [&](const FileReport &report)
        {
            printer.print(report);
            if (readings)
                readings(ReportJsonObject(report));
        },
        say_);
    if (status == kAllRead)
        printer.finish();
    return status;
}

} // namespace focuscli

#include "focuscli/FocusCommand.h"

#include "focuscli/DeviceOptions.h"
#include "focuscli/FileReport.h"
#include "focuscli/ReportJson.h"
#include "focuscli/ReportTable.h"
#ifdef SPARVEL_HAVE_INDI
#include "focuscli/IndiCommand.h"
#endif
#ifdef SPARVEL_HAVE_SERVE
#include "serve/ReadingBoard.h"
#include "serve/ReadingServer.h"
#include "serve/ServeAddress.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace focuscli
{

namespace
{

const char *const kDescription =
    "Reads the pattern of a star seen through a Sparvel focusing mask in each image file\n"
    "(FITS, PNG, JPEG, TIFF, BMP) and prints the focus error: how far, in pixels, the central\n"
    "spike passes from the crossing point of the outer two, along its normal.\n"
    "\n"
    "With --indi it reads the frames of a camera on an INDI server instead, and with\n"
    "--autofocus drives the focuser there until the focus error is within the tolerance.\n"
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
#ifdef SPARVEL_HAVE_INDI
    if (!serveAt.isEmpty())
        return runServed(std::get<DeviceOptions>(options), serveAt);
    return IndiCommand(out_, err_).run(std::get<DeviceOptions>(options));
#else
    return usageError("this build of sparvel-focus cannot reach INDI devices (built without "
                      "libindi)");
#endif
}

int FocusCommand::runServed(const DeviceOptions &options, const QString &serveAt)
{
#if defined(SPARVEL_HAVE_SERVE) && defined(SPARVEL_HAVE_INDI)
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
    return IndiCommand(out_, err_, [&board](const QJsonObject &reading) { board.publish(reading); })
        .run(options);
#else
    (void)options;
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
    const QCommandLineOption serveAt(
        "serve",
        "While reading a camera, serve the readings and a page for a phone over HTTP. A PORT "
        "alone listens on this computer only; ADDRESS:PORT (such as 0.0.0.0:8080) on the "
        "network.",
        "[ADDRESS:]PORT");
    parser.addOption(json);
    parser.addOption(star);
    parser.addOption(serveAt);
    parser.addPositionalArgument("FILE", "Image files to read.", "FILE...");
    const DeviceOptionSet deviceOptions;
    deviceOptions.addTo(parser);

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help) || parser.isSet("help-all"))
    {
        out_ << HelpText(parser);
        return kAllRead;
    }
    if (parser.isSet(version))
    {
        out_ << "sparvel-focus " << QCoreApplication::applicationVersion().toStdString() << "\n";
        return kAllRead;
    }
    focus::ReadOptions options;
    if (parser.isSet(star))
    {
        options.starHint = ParsePoint(parser.value(star));
        if (!options.starHint)
            return usageError("--star wants X,Y in pixels, such as 512,384; got '" +
                              parser.value(star) + "'");
    }
    if (parser.isSet(serveAt) && parser.value(serveAt).trimmed().isEmpty())
        return usageError("--serve wants PORT or ADDRESS:PORT, such as 8080");
    if (deviceOptions.anyGiven(parser))
        return runWithDevices(deviceOptions.read(parser, parser.isSet(json)),
                              parser.value(serveAt));
    if (parser.isSet(serveAt))
        return usageError("--serve needs a camera: --indi HOST --camera NAME with --listen, "
                          "--frames or --autofocus");
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return usageError("no image files given");

    std::size_t longest = 0;
    for (const QString &file : files)
        longest = std::max(longest, file.toStdString().size());
    const ReportTable table(longest);
    const bool asJson = parser.isSet(json);
    if (!asJson)
        out_ << table.header() << "\n";

    int status = kAllRead;
    for (const QString &file : files)
    {
        const FileReport report = ReportOnFile(file, options, measure_);
        out_ << (asJson ? ReportJsonLine(report) : table.row(report)) << "\n";
        out_.flush();
        status = std::max(status, ExitStatusOf(report));
    }
    return status;
}

} // namespace focuscli

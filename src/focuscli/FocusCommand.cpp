#include "focuscli/FocusCommand.h"

#include "focus/SignContinuity.h"
#include "focuscli/DeviceOptions.h"
#include "focuscli/ExplainPicture.h"
#include "focuscli/FieldRun.h"
#include "focuscli/FilePrinter.h"
#include "focuscli/FileReport.h"
#include "focuscli/FocusArguments.h"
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
#include "serve/FieldBoard.h"
#include "serve/ReadingBoard.h"
#include "serve/ReadingServer.h"
#include "serve/ServeAddress.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace focuscli
{

int ExitStatusOf(const FileReport &report)
{
    switch (report.status)
    {
    case FileStatus::Ok:
        return kAllRead;
    case FileStatus::NoStar:
    case FileStatus::TooFaint:
    case FileStatus::NoPattern:
        return kSomeWithoutReading;
    default:
        return kUnreadableOrBadUsage;
    }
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

int FocusCommand::runWithDevices(const DeviceOptions &options, const QString &serveAt)
{
    if (!serveAt.isEmpty())
        return runServed(serveAt,
                         [&](const ReadingSink &readings) { return runOn(options, readings); });
    return runOn(options, {});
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

int FocusCommand::runFieldDevices(const FocusArguments &parsed)
{
    if (!parsed.serveAt.isEmpty())
        return runServedFields(parsed.serveAt,
                               [&](const FieldSink &fields) { return runFieldOn(parsed, fields); });
    return runFieldOn(parsed, {});
}

int FocusCommand::runFieldOn(const FocusArguments &parsed, const FieldSink &fields)
{
#if defined(SPARVEL_HAVE_INDI) || defined(SPARVEL_HAVE_ALPACA)
#ifndef SPARVEL_HAVE_ALPACA
    if (parsed.devices.backend == DeviceOptions::Backend::Alpaca)
        return usageError("this build of sparvel-focus cannot reach Alpaca devices (built "
                          "without Qt Network)");
#endif
#ifndef SPARVEL_HAVE_INDI
    if (parsed.devices.backend == DeviceOptions::Backend::Indi)
        return usageError("this build of sparvel-focus cannot reach INDI devices (built without "
                          "libindi)");
#endif
    DeviceCommand command(out_, err_, {}, say_);
    command.readFields(parsed.field, fields);
    return command.run(parsed.devices);
#else
    (void)parsed;
    (void)fields;
    return usageError("this build of sparvel-focus cannot reach cameras");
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
    return serveWhile(serveAt, false,
                      [&run](const ReadingSink &readings, const FieldSink &)
                      { return run(readings); });
}

int FocusCommand::runServedFields(const QString &serveAt,
                                  const std::function<int(const FieldSink &)> &run)
{
    return serveWhile(serveAt, true,
                      [&run](const ReadingSink &, const FieldSink &fields) { return run(fields); });
}

int FocusCommand::serveWhile(const QString &serveAt, bool fieldMaps,
                             const std::function<int(const ReadingSink &, const FieldSink &)> &run)
{
#ifdef SPARVEL_HAVE_SERVE
    const auto address = serve::ParseServeAddress(serveAt.toStdString());
    if (!address)
        return usageError(QString::fromStdString("--serve " + address.error().message));
    serve::ReadingBoard board;
    serve::FieldBoard fields;
    serve::ReadingServer server(*address, board);
    if (fieldMaps)
        server.serveFields(fields);
    if (const auto failure = server.start())
    {
        err_ << "sparvel-focus: " << failure->message << "\n";
        return kUnreadableOrBadUsage;
    }
    say_("sparvel-focus: " + serve::ListeningNotice(*address));
    return run([&board](const QJsonObject &reading) { board.publish(reading); },
               [&fields](const QJsonObject &map, const field::PictureContent &picture)
               { fields.publish(map, field::FieldPicturePng(picture)); });
#else
    (void)run;
    (void)serveAt;
    (void)fieldMaps;
    return usageError("this build of sparvel-focus cannot serve the readings (built without "
                      "cpp-httplib)");
#endif
}

int FocusCommand::run(const QStringList &arguments)
{
    const FocusArguments parsed = ParseFocusArguments(arguments);
    switch (parsed.action)
    {
    case FocusArguments::Action::UsageError:
        return usageError(parsed.problem);
    case FocusArguments::Action::Help:
        out_ << parsed.text;
        return kAllRead;
    case FocusArguments::Action::Version:
        printVersion();
        return kAllRead;
    default:
        break;
    }
#if defined(SPARVEL_HAVE_INDI) || defined(SPARVEL_HAVE_ALPACA)
    devices::ShowProtocolDetail(parsed.verbose);
#endif
    switch (parsed.action)
    {
    case FocusArguments::Action::Discover:
        return runDiscovery(parsed.positional, parsed.json);
    case FocusArguments::Action::Devices:
        return runWithDevices(parsed.devices, parsed.serveAt);
    case FocusArguments::Action::Watch:
        return runWatchServed(parsed);
    case FocusArguments::Action::Field:
        return RunField(parsed.positional, parsed.field, out_, err_);
    case FocusArguments::Action::FieldDevices:
        return runFieldDevices(parsed);
    default:
        return runFiles(parsed);
    }
}

void FocusCommand::printVersion()
{
    out_ << "sparvel-focus " << QCoreApplication::applicationVersion().toStdString() << "\n"
         << "built with: " << SPARVEL_BUILT_WITH << "\n";
    if (std::string_view(SPARVEL_BUILT_WITHOUT).size() > 0)
        out_ << "built without: " << SPARVEL_BUILT_WITHOUT << "\n";
}

int FocusCommand::runWatchServed(const FocusArguments &parsed)
{
    if (!parsed.serveAt.isEmpty())
        return runServed(parsed.serveAt,
                         [&](const ReadingSink &readings) { return runWatch(parsed, readings); });
    return runWatch(parsed, {});
}

int FocusCommand::runFiles(const FocusArguments &parsed)
{
    const QStringList &files = parsed.positional;
    std::size_t longest = 0;
    for (const QString &file : files)
        longest = std::max(longest, file.toStdString().size());
    FilePrinter printer(
        out_, [this](const std::string &line) { err_ << line << "\n"; },
        ReportTable(longest, "FILE", parsed.judging.anyGiven()), parsed.json, parsed.series);
    int status = kAllRead;
    for (const QString &file : files)
    {
        focus::FocusImage frame;
        const FileReport report =
            ReportOnFile(file, parsed.readOptions, measure_, parsed.judging, frame);
        if (!parsed.explainTo.isEmpty() && report.status != FileStatus::Unreadable)
            if (const QString problem =
                    WriteExplainPicture(frame, report.reading, parsed.explainTo);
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

int FocusCommand::runWatch(const FocusArguments &settings, const ReadingSink &readings)
{
    // Names are not known ahead; the column fits a dated subfolder and a frame's name.
    constexpr std::size_t kExpectedNameLength = 40;
    const QString &folder = settings.watchFolder;
    FilePrinter printer(
        out_, say_,
        ReportTable(folder.size() + kExpectedNameLength, "FILE", settings.judging.anyGiven()),
        settings.json, settings.series);
    const int status = RunWatch(
        folder,
        [&](const QString &path)
        {
            FileReport report =
                ReportOnFile(path, settings.readOptions, measure_, settings.judging);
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

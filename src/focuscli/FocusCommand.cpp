#include "focuscli/FocusCommand.h"

#include "focus/SignContinuity.h"
#include "focuscli/DeviceOptions.h"
#include "focuscli/FileReport.h"
#include "focuscli/ReportJson.h"
#include "focuscli/ReportTable.h"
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
#include <algorithm>
#include <cmath>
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

// The camera's backend, each reading also handed to `readings` when it is set.
int FocusCommand::runOn(const DeviceOptions &options, const ReadingSink &readings)
{
    if (options.backend == DeviceOptions::Backend::Alpaca)
#ifdef SPARVEL_HAVE_ALPACA
        return DeviceCommand(out_, err_, readings).run(options);
#else
        return usageError("this build of sparvel-focus cannot reach Alpaca devices (built "
                          "without Qt Network)");
#endif
#ifdef SPARVEL_HAVE_INDI
    return DeviceCommand(out_, err_, readings).run(options);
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

int FocusCommand::runServed(const DeviceOptions &options, const QString &serveAt)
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
    return runOn(options, [&board](const QJsonObject &reading) { board.publish(reading); });
#else
    (void)options;
    (void)serveAt;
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
        out_ << "sparvel-focus " << QCoreApplication::applicationVersion().toStdString() << "\n"
             << "built with: " << SPARVEL_BUILT_WITH << "\n";
        if (std::string_view(SPARVEL_BUILT_WITHOUT).size() > 0)
            out_ << "built without: " << SPARVEL_BUILT_WITHOUT << "\n";
        return kAllRead;
    case FocusArguments::Action::Discover:
        return runDiscovery(parsed.positional, parsed.json);
    case FocusArguments::Action::Devices:
        if (!parsed.serveAt.isEmpty())
            return runServed(parsed.devices, parsed.serveAt);
        return runOn(parsed.devices, {});
    case FocusArguments::Action::Files:
        break;
    }
    return runFiles(parsed);
}

int FocusCommand::runFiles(const FocusArguments &parsed)
{
    const QStringList &files = parsed.positional;
    std::size_t longest = 0;
    for (const QString &file : files)
        longest = std::max(longest, file.toStdString().size());
    const ReportTable table(longest);
    const bool asJson = parsed.json;
    if (!asJson)
        out_ << table.header() << "\n";

    int status = kAllRead;
    focus::SignContinuity spikeAngle;
    for (const QString &file : files)
    {
        FileReport report = ReportOnFile(file, parsed.readOptions, measure_);
        if (parsed.series)
            if (const std::optional<std::string> afresh = spikeAngle.follow(report.reading))
                err_ << "sparvel-focus: " << report.file << ": the sign starts afresh: " << *afresh
                     << "\n";
        out_ << (asJson ? ReportJsonLine(report) : table.row(report)) << "\n";
        out_.flush();
        status = std::max(status, ExitStatusOf(report));
    }
    return status;
}

} // namespace focuscli

#pragma once

#include "focuscli/DeviceOptions.h"
#include "focuscli/FileReport.h"
#include "focuscli/FocusArguments.h"
#include "focuscli/ReadingJudge.h"
#include "focuscli/ReportJson.h"

#include <QCommandLineParser>
#include <QStringList>
#include <functional>
#include <ostream>
#include <string>

namespace focuscli
{

// Exit statuses: scripts tell "every file gave a reading" from "some gave none" from
// "something could not be read at all" (a bad option counts as that).
enum ExitStatus
{
    kAllRead = 0,
    kSomeWithoutReading = 1,
    kUnreadableOrBadUsage = 2,
};

// The status one file's or frame's report alone would give.
int ExitStatusOf(const FileReport &report);

// The sparvel-focus command: parses the arguments, reads every file named and prints a table
// or JSON lines on `out`; usage errors go to `err`. A file that cannot be read does not stop
// the others.
class FocusCommand
{
  public:
    FocusCommand(std::ostream &out, std::ostream &err, FrameMeasure measure = focus::ReadFocus);

    // `arguments` as QCoreApplication::arguments() gives them, the program's name first.
    int run(const QStringList &arguments);
    // Where lines the user needs at once go (`err` may be shown only at the end).
    void onNotice(std::function<void(const std::string &)> say);

  private:
    int usageError(const QString &problem);
    void printVersion();
    int runWithDevices(const DeviceOptions &options, const QString &serveAt);
    int runOn(const DeviceOptions &options, const ReadingSink &readings);
    int runFieldDevices(const FocusArguments &parsed);
    int runFieldOn(const FocusArguments &parsed, const FieldSink &fields);
    int runFiles(const FocusArguments &parsed);
    // Starts the reading server at `serveAt`, then `run` with the server's board as the sink.
    int runServed(const QString &serveAt, const std::function<int(const ReadingSink &)> &run);
    // The same with the field maps' board as the sink, the readings' left waiting.
    int runServedFields(const QString &serveAt, const std::function<int(const FieldSink &)> &run);
    // Both: the server started (serving field maps too when asked), then `run` with both sinks.
    int serveWhile(const QString &serveAt, bool fieldMaps,
                   const std::function<int(const ReadingSink &, const FieldSink &)> &run);
    int runWatchServed(const FocusArguments &parsed);
    int runWatch(const FocusArguments &settings, const ReadingSink &readings);
    int runDiscovery(const QStringList &addresses, bool json);

    std::ostream &out_;
    std::ostream &err_;
    FrameMeasure measure_;
    std::function<void(const std::string &)> say_;
};

} // namespace focuscli

#pragma once

#include "focuscli/DeviceOptions.h"
#include "focuscli/FileReport.h"

#include <QStringList>
#include <ostream>
#include <variant>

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

  private:
    int usageError(const QString &problem);
    int runWithDevices(const std::variant<DeviceOptions, QString> &options);
    int runDiscovery(const QStringList &addresses, bool json);

    std::ostream &out_;
    std::ostream &err_;
    FrameMeasure measure_;
};

} // namespace focuscli

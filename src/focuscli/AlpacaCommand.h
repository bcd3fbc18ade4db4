#pragma once

#include "focuscli/DeviceOptions.h"
#include "focuscli/ReportJson.h"

#include <ostream>
#include <string>

namespace focuscli
{

// sparvel-focus with --alpaca: frames from an ASCOM camera through an Alpaca server, read as
// files are, or the closed loop with an absolute focuser there. The same lines, summary and
// exit statuses as with --indi: connection, device and option errors give status 2 with a
// one-line message; Ctrl-C halts the focuser and stops at once.
class AlpacaCommand
{
  public:
    // Each reading also goes to `readings` when it is set.
    AlpacaCommand(std::ostream &out, std::ostream &err, ReadingSink readings = {});
    int run(const DeviceOptions &options);

  private:
    int problem(const std::string &message);

    std::ostream &out_;
    std::ostream &err_;
    ReadingSink readings_;
};

} // namespace focuscli

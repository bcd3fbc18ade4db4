#pragma once

#include "focuscli/DeviceOptions.h"
#include "focuscli/ReportJson.h"

#include <ostream>
#include <string>

namespace focuscli
{

// sparvel-focus with --indi or --alpaca: frames from a camera on the server, read as files
// are, or the closed loop with its focuser. Connection, device and option errors give status 2
// with a one-line message; Ctrl-C stops at once (the focuser's motion halted).
class DeviceCommand
{
  public:
    // Each reading also goes to `readings` when it is set.
    DeviceCommand(std::ostream &out, std::ostream &err, ReadingSink readings = {});
    int run(const DeviceOptions &options);

  private:
    int problem(const std::string &message);

    std::ostream &out_;
    std::ostream &err_;
    ReadingSink readings_;
};

} // namespace focuscli

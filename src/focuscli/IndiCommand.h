#pragma once

#include "focuscli/DeviceOptions.h"
#include "focuscli/ReportJson.h"

#include <ostream>

namespace devices
{
class IndiConnection;
} // namespace devices

namespace focuscli
{

// sparvel-focus with --indi: frames from a camera on an INDI server, read as files are, or
// the closed loop with its focuser. Connection, device and option errors give status 2 with
// a one-line message; Ctrl-C stops at once (the focuser's motion aborted).
class IndiCommand
{
  public:
    // Each reading also goes to `readings` when it is set.
    IndiCommand(std::ostream &out, std::ostream &err, ReadingSink readings = {});
    int run(const DeviceOptions &options);

  private:
    int problem(const std::string &message);

    std::ostream &out_;
    std::ostream &err_;
    ReadingSink readings_;
};

} // namespace focuscli

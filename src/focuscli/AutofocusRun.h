#pragma once

#include "focuscli/DeviceOptions.h"
#include "focuscli/ReportJson.h"

#include <ostream>

namespace devices
{
class IndiCamera;
class IndiFocuser;
} // namespace devices

namespace focuscli
{

// The closed loop on the command line: a line for each exposure, then the summary (a table
// line or JSON). 0 focused; 1 stopped or failed without focus; 2 when a device or the
// server failed. Each exposure's line also goes to `readings` when it is set. Ctrl-C aborts the
// focuser's motion and ends with "stopped".
int RunAutofocus(devices::IndiCamera &camera, devices::IndiFocuser &focuser,
                 const DeviceOptions &options, std::ostream &out, std::ostream &err,
                 const ReadingSink &readings = {});

} // namespace focuscli

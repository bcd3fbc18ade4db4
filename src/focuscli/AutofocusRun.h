#pragma once

#include "autofocus/FocusCamera.h"
#include "autofocus/Focuser.h"
#include "devices/DeviceError.h"
#include "focuscli/DeviceOptions.h"
#include "focuscli/ReportJson.h"

#include <functional>
#include <ostream>
#include <string>

namespace focuscli
{

// The closed loop on the command line: a line for each exposure, then the summary (a table
// line or JSON). 0 focused; 1 stopped or failed without focus; 2 when a device or the
// server failed (`deviceFault` gives it, empty when the devices met none). Each exposure's line
// also goes to `readings` when it is set. Ctrl-C aborts the focuser's motion and ends with
// "stopped". In the MeasureBacklash mode only the backlash is measured: 0 when it was.
int RunAutofocus(autofocus::FocusCamera &camera, autofocus::Focuser &focuser,
                 const std::function<std::optional<devices::DeviceError>()> &deviceFault,
                 const DeviceOptions &options, std::ostream &out, std::ostream &err,
                 const ReadingSink &readings = {});

} // namespace focuscli

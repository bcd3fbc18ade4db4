#pragma once

#include "focuscli/DeviceOptions.h"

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
// server failed. Ctrl-C aborts the focuser's motion and ends with "stopped". In the
// MeasureBacklash mode only the backlash is measured: 0 when it was.
int RunAutofocus(devices::IndiCamera &camera, devices::IndiFocuser &focuser,
                 const DeviceOptions &options, std::ostream &out, std::ostream &err);

} // namespace focuscli

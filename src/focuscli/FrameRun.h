#pragma once

#include "autofocus/Focuser.h"
#include "devices/DeviceSession.h"
#include "devices/FrameCamera.h"
#include "focuscli/DeviceOptions.h"
#include "focuscli/ReportJson.h"

#include <functional>
#include <ostream>
#include <string>

namespace focuscli
{

// Frames from a camera, each read and printed as it comes (a table row or a JSON line), with
// the focuser's position when there is a focuser. The exit status as for files; a device or
// connection fault ends it with status 2 and a one-line message on `err`; Ctrl-C ends it.
// Each reading also goes to `readings` when it is set.
int RunFrames(devices::FrameCamera &camera, autofocus::Focuser *focuser,
              const DeviceOptions &options, std::ostream &out, std::ostream &err,
              const ReadingSink &readings = {});

// What the options ask of the session's prepared camera and focuser: the closed loop, the
// backlash alone (both need the focuser) or frames.
int RunCameraMode(devices::DeviceSession &session, const DeviceOptions &options, std::ostream &out,
                  std::ostream &err, const ReadingSink &readings);

} // namespace focuscli

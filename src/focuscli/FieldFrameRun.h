#pragma once

#include "autofocus/Focuser.h"
#include "devices/FrameCamera.h"
#include "focuscli/DeviceOptions.h"
#include "focuscli/FieldRun.h"

#include <ostream>

namespace focuscli
{

// sparvel-focus --field with a camera: each frame taken (or, listening, sent) is read as a
// field and printed as it comes; with `settings.series` a last object fits them together, the
// focuser's positions taken from the focuser itself. With `settings.moveSteps` the focuser is
// moved between frames, within its travel, and brought back at the end. Exit status as for
// files; a device fault gives 2 with a one-line message; Ctrl-C ends it.
int RunFieldFrames(devices::FrameCamera &camera, autofocus::Focuser *focuser,
                   const DeviceOptions &options, const FieldSettings &settings, std::ostream &out,
                   std::ostream &err, const FieldSink &fields = {});

} // namespace focuscli

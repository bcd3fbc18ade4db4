#pragma once

#include "capture/ScreenCapture.h"

#include <QString>
#include <memory>

namespace capture
{

// The screen capture this session can use, or null with the reason in whyNot (a Wayland
// session, where X11 capture sees other programs' windows as black; no X display; a platform
// whose capture is not built yet).
std::unique_ptr<ScreenCapture> OpenScreenCapture(QString &whyNot);

// True in a Wayland desktop session, read from the environment the session sets.
bool IsWaylandSession();

} // namespace capture

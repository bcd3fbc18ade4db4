#pragma once

#include <QRect>
#include <QString>

namespace capture
{

// The whole desktop over all monitors in device pixels (the program is per-monitor DPI aware,
// so Windows gives it physical pixels); the primary monitor's top left is (0, 0).
QRect VirtualScreen();

// Why the desktop cannot be read just now (the workstation is locked, or Windows shows its
// secure desktop for a permission prompt), or empty when the user's desktop is the one shown.
QString DesktopNotShown();

// Text of a Windows error code, for messages.
QString WindowsErrorText(unsigned long code);

} // namespace capture

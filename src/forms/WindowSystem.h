#pragma once

#include <QRegion>

class QWidget;

// The few things the forms need from the window system beyond what Qt offers portably.

// Windows cannot place themselves under Wayland, so a Linux desktop session runs the program
// through X11 (XWayland) unless the user picked Qt's platform plugin.
void PreferX11OnWayland();

// The application has one task-bar entry, the main window's; other windows keep off it.
void KeepOffTaskBar(QWidget *window);

// Only the pixels in region are shown and take pointer input; an empty region hides all.
void SetWindowShape(QWidget *window, const QRegion &region);

#pragma once

#include <QRegion>

class QWidget;

// The few things the forms need from the window system beyond what Qt offers portably.

// Windows cannot place themselves under Wayland, so a Linux desktop session runs the program
// through X11 (XWayland) unless the user picked Qt's platform plugin.
void PreferX11OnWayland();

// The application has one task-bar entry, the main window's; other windows keep off it.
void KeepOffTaskBar(QWidget *window);

// Left and Top of a framed window are the corner of its whole window rectangle, as the window
// system reports it. Qt on Windows counts the frame without the borders Windows 10 keeps
// invisible, which would put the rectangle a few pixels left of where it was asked. Call before
// the window is shown; on Windows it creates the native window to learn its frame.
void PlaceOuterCorner(QWidget *window, int left, int top);

// Only the device pixels in region are shown and take pointer input; empty hides them all.
// This is how a colour key is done on every system: on Windows a layered window's key would
// do the same, but Qt's backing store takes the layered style off a window without an alpha
// channel on each repaint, while nothing in Qt touches a window region.
void SetWindowShape(QWidget *window, const QRegion &devicePixels);

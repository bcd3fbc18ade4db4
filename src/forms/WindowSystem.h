#pragma once

#include "guide/Colour.h"

#include <QRegion>

class QWidget;

// The few things the forms need from the window system beyond what Qt offers portably.

// Windows cannot place themselves under Wayland, so a Linux desktop session runs the program
// through X11 (XWayland) unless the user picked Qt's platform plugin.
void PreferX11OnWayland();

// The application has one task-bar entry, the main window's; other windows keep off it.
void KeepOffTaskBar(QWidget *window);

// Lets the window system make every pixel of the key colour invisible and click-through, where
// it can (a layered window on Windows). Returns false where the shape must do it instead.
bool ApplyNativeColourKey(QWidget *window, Argb key);

// Only the device pixels in region are shown and take pointer input; empty hides them all.
void SetWindowShape(QWidget *window, const QRegion &devicePixels);

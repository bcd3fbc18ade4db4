#pragma once

#include "guide/PixelScale.h"

#include <QImage>
#include <QRegion>

// Logical pixels drawn onto device pixels without blending (see guide::PixelScale).

QRect ToDevice(const QRect &logical, const guide::PixelScale &scale);
QRegion ToDevice(const QRegion &logical, const guide::PixelScale &scale);

// Copies the logical area of source into device, each logical pixel onto the whole device
// pixels it covers. device is sized to match source first.
void MagnifyInto(QImage &device, const QImage &source, const QRect &logical,
                 const guide::PixelScale &scale);

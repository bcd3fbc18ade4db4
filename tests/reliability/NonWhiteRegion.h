#pragma once

#include <QImage>
#include <QRegion>

// Every pixel of the picture that is not exactly white, worked out from the pixels alone:
// what the overlay's see-through shape must show.
QRegion NonWhiteRegion(const QImage &picture);

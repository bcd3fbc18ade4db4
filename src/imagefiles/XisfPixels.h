#pragma once

#include "focus/FocusImage.h"
#include "imagefiles/XisfHeader.h"

#include <QByteArray>

namespace imagefiles
{

// The frame held by an image's decoded samples (exactly width x height x channels of its
// sample format, in its byte order and pixel storage): grey as stored, RGB as its luminance,
// alpha left out, values on the file's own scale. XISF stores its first row at the top.
focus::FocusImage XisfFrame(const XisfImageHeader &image, const QByteArray &samples);

} // namespace imagefiles

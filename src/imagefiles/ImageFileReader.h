#pragma once

#include "imagefiles/ImageFileResult.h"

#include <QString>

namespace imagefiles
{

// Reads a camera frame from FITS, XISF, PNG, JPEG, TIFF or BMP into a monochrome floating-point
// image, rows top-down. The format is told from the content, not the name. Pixel values keep
// the file's scale (0-255 for 8-bit, 0-65535 for 16-bit, BZERO/BSCALE applied for FITS, floats as
// stored), so the same frame in two formats reads alike. NaN, infinite and blank pixels are marked
// to be ignored.
ImageFileResult ReadImageFile(const QString &path);

} // namespace imagefiles

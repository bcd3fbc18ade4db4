#pragma once

#include "imagefiles/ImageFileResult.h"

#include <QString>
#include <cstdint>

namespace imagefiles
{

// Reads the first HDU of a FITS file that holds an image (empty primary HDUs and tables are
// passed over): integer or floating-point data with BZERO/BSCALE applied, one plane or three
// colour planes (R, G, B) made into luminance. FITS stores its first row at the bottom of the
// picture, so rows are turned top-down unless the header says ROWORDER = 'TOP-DOWN'.
// `fileSize` lets a truncated file be told before its data is read.
ImageFileResult ReadFitsFile(const QString &path, std::int64_t fileSize);

} // namespace imagefiles

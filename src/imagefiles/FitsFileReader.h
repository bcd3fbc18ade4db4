#pragma once

#include "focus/FrameOptics.h"
#include "imagefiles/ImageFileResult.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace imagefiles
{

// Reads the first HDU of a FITS file that holds an image (empty primary HDUs and tables are
// passed over): integer or floating-point data with BZERO/BSCALE applied, one plane or three
// colour planes (R, G, B) made into luminance. FITS stores its first row at the bottom of the
// picture, so rows are turned top-down unless the header says ROWORDER = 'TOP-DOWN'.
// `fileSize` lets a truncated file be told before its data is read.
ImageFileResult ReadFitsFile(const QString &path, std::int64_t fileSize);

struct FitsMemoryResult
{
    ImageFileResult frame;
    focus::FrameOptics optics; // XPIXSZ, FOCALLEN, APTDIA, where the header says them sensibly
};

// The same for a FITS file held in memory, such as a camera's frame sent over the network:
// the same checks, so a truncated or hostile buffer gives a one-line error, and nothing is
// allocated for data the buffer does not hold. The buffer is only read.
FitsMemoryResult ReadFitsMemory(const void *data, std::size_t size);

} // namespace imagefiles

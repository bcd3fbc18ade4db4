#pragma once

#include <QIODevice>
#include <string>

namespace imagefiles
{

// Checks the first image directory of a TIFF file (classic or BigTIFF) for what libtiff would
// allocate before Qt's allocation limit sees any of it: the buffer of one strip or tile, sized
// from the width, the rows a strip holds (or the tile's size) and the samples and bits of a
// pixel. A 200-byte file claiming 63,744 samples a pixel would have it allocate gigabytes.
// Empty when the file may be decoded (or is no TIFF, or the directory cannot be read, which
// the decoder then reports); the reason otherwise. Reads `device` from its start, only.
std::string CheckTiffHeaderLimits(QIODevice &device);

} // namespace imagefiles

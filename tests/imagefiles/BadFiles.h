#pragma once

#include <QByteArray>
#include <QString>

// Files a reader must turn away with a reason, built in memory.
namespace badfiles
{

// One FITS header card: the keyword padded to eight characters, then "= " and the value
// right-aligned to column 30, as the standard lays it out.
QString Card(const QString &keyword, const QString &value);

// The bytes of a valid FITS file of `width` x `height` 16-bit pixels, written by cfitsio.
QByteArray ValidFits(const QString &scratchPath, int width, int height);

// The bytes of a valid 16-bit grey PNG with a gentle gradient.
QByteArray ValidPng(int width, int height);

// An empty primary HDU, then a binary table whose header claims `columns` columns and holds
// one small row: a header from which cfitsio would size a column table before reading a row.
QByteArray TableClaimingColumns(long long columns);

// A little-endian TIFF of 8-bit samples whose directory claims the given size, samples a pixel
// and rows a strip, with 80 bytes of pixels.
QByteArray TiffClaiming(quint32 width, quint32 height, quint16 samples, quint32 rowsPerStrip);

// A PNG signature, an IHDR chunk claiming this size and the first bytes of image data, with
// correct checksums.
QByteArray PngHeaderClaiming(quint32 width, quint32 height);

} // namespace badfiles

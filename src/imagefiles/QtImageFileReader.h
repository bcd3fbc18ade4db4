#pragma once

#include "imagefiles/ImageFileResult.h"

#include <QByteArray>
#include <QString>

namespace imagefiles
{

// Reads PNG, JPEG, TIFF and BMP through Qt's image readers. 16-bit PNG and TIFF keep their
// 16 bits (values 0-65535), 8-bit images give 0-255; colour becomes luminance and alpha is
// left out. The size is checked before the image is decoded, and Qt's allocation limit
// catches the formats that cannot tell it up front.
ImageFileResult ReadQtImageFile(const QString &path);

// The same for an image held in memory, with the same limits.
ImageFileResult ReadQtImageData(const QByteArray &bytes);

} // namespace imagefiles

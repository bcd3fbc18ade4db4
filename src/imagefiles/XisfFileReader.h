#pragma once

#include "imagefiles/ImageFileResult.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace imagefiles
{

// Every monolithic XISF file starts with these eight bytes.
inline constexpr char kXisfSignature[] = "XISF0100";

// Reads the first image of a monolithic XISF 1.0 file (as PixInsight and capture programs
// write it): 8- to 64-bit integer or 32/64-bit float samples, grey or RGB (as luminance),
// planar or normal storage, either byte order, attached or in the header, uncompressed or
// zlib/lz4/lz4hc/zstd with or without byte shuffling. Values keep the file's scale; NaN and
// infinite pixels are marked to be ignored. The header's FITS keywords, and the properties
// that say the same, fill `keywords`. Every size and offset is checked against the file and
// the frame limits before anything is allocated.
ImageFileResult ReadXisfFile(const QString &path, std::int64_t fileSize);

// The same for a file held in memory (a fuzzer's input, a frame sent over the network).
ImageFileResult ReadXisf(const QByteArray &bytes);

} // namespace imagefiles

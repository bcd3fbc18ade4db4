#pragma once

#include "imagefiles/XisfHeader.h"

#include <QByteArray>
#include <cstdint>
#include <string>

namespace imagefiles
{

// The most one XISF data block may decode to: a 120-megapixel grey frame of doubles, or an
// RGB frame of 32-bit samples of 80 megapixels. Checked before anything is allocated.
constexpr std::int64_t kMaxXisfBlockBytes = std::int64_t(1) << 30;

// Decompresses a stored block (and undoes byte shuffling) into exactly the size the header
// gives, which the caller has checked against the image's. The codec is told that size as
// its limit, so it never writes past it; a stream that ends early or would run on is an
// error. `decoded` is left empty on failure.
std::string DecodeXisfBlock(const QByteArray &stored, const XisfCompression &compression,
                            QByteArray &decoded);

// Puts shuffled bytes back in order: the shuffled block holds every item's first byte, then
// every item's second byte, and so on; the bytes of a last, partial item follow unchanged.
QByteArray UnshuffleBytes(const QByteArray &shuffled, std::int64_t itemSize);

// The inverse, for writers (the tests' own).
QByteArray ShuffleBytes(const QByteArray &plain, std::int64_t itemSize);

// Whether this build can decode the codec (lz4 and zstd are optional where the libraries
// are missing, as in a cross-build).
bool XisfCodecAvailable(XisfCodec codec);

} // namespace imagefiles

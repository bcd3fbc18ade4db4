#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace imagefiles
{

enum class XisfSampleType
{
    UnsignedInteger,
    SignedInteger,
    Float,
};

struct XisfSampleFormat
{
    XisfSampleType type = XisfSampleType::UnsignedInteger;
    int bytes = 2;
    std::string name = "UInt16";
};

enum class XisfCodec
{
    None,
    Zlib,
    Lz4, // lz4hc writes the same block format, so one decoder serves both
    Zstd,
};

// How a data block is compressed: the codec, the size it decompresses to, the item size of
// byte shuffling (0: not shuffled), and the (compressed, uncompressed) sizes of its
// sub-blocks when the writer split it.
struct XisfCompression
{
    XisfCodec codec = XisfCodec::None;
    std::string name;
    std::int64_t uncompressedSize = 0;
    std::int64_t shuffleItemSize = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> subblocks;
};

// Where the pixels are: attached after the header at an absolute position, or carried in
// the header itself (inline or in a <Data> child), already decoded from base64 or hex.
struct XisfLocation
{
    bool attached = true;
    std::int64_t position = 0;
    std::int64_t size = 0;
    QByteArray headerData;
};

struct XisfImageHeader
{
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t channels = 1;
    XisfSampleFormat sampleFormat;
    bool planar = true;
    bool rgb = false;
    bool bigEndian = false;
    XisfLocation location;
    XisfCompression compression;
    // "sha1", "sha256", ... and the digest of the stored (compressed) block; empty: none.
    std::string checksumAlgorithm;
    QByteArray checksum;
    // FITSKeyword elements in file order (name as written, value as written), and Property
    // elements (id, value as text).
    std::vector<std::pair<std::string, std::string>> fitsKeywords;
    std::vector<std::pair<std::string, std::string>> properties;
};

struct XisfHeaderParse
{
    XisfImageHeader image;
    std::string error; // one line; empty when the header was understood
};

// Parses the XML header of a monolithic XISF file and describes its first <Image>: the
// attributes are checked for form here, sizes against the file by the caller.
XisfHeaderParse ParseXisfHeader(const QByteArray &xml);

} // namespace imagefiles

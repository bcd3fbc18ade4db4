#include "imagefiles/XisfBlockDecoder.h"

#include <cstring>

#ifdef SPARVEL_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef SPARVEL_HAVE_LZ4
#include <lz4.h>
#endif
#ifdef SPARVEL_HAVE_ZSTD
#include <zstd.h>
#endif

namespace imagefiles
{

namespace
{

// The most a codec's stream can expand: deflate's limit is 1032 to 1, LZ4's 255 to 1, and
// zstd's is its run-length block, 4 bytes for up to 128 KiB. A header that claims more than
// its compressed bytes can hold is refused before the output is allocated.
std::int64_t MostExpansion(XisfCodec codec)
{
    switch (codec)
    {
    case XisfCodec::Zlib:
        return 1032;
    case XisfCodec::Lz4:
        return 256;
    case XisfCodec::Zstd:
        return 1 << 15;
    case XisfCodec::None:
        break;
    }
    return 1;
}

const char *CodecName(XisfCodec codec)
{
    switch (codec)
    {
    case XisfCodec::Zlib:
        return "zlib";
    case XisfCodec::Lz4:
        return "lz4";
    case XisfCodec::Zstd:
        return "zstd";
    case XisfCodec::None:
        break;
    }
    return "uncompressed";
}

// Decompresses `size` stored bytes into exactly `capacity` bytes at `out`; false when the
// stream is damaged, ends early or holds more.
bool Decompress(XisfCodec codec, const char *in, std::int64_t size, char *out,
                std::int64_t capacity)
{
    switch (codec)
    {
#ifdef SPARVEL_HAVE_ZLIB
    case XisfCodec::Zlib:
    {
        uLongf produced = static_cast<uLongf>(capacity);
        uLong consumed = static_cast<uLong>(size);
        const int status = uncompress2(reinterpret_cast<Bytef *>(out), &produced,
                                       reinterpret_cast<const Bytef *>(in), &consumed);
        return status == Z_OK && static_cast<std::int64_t>(produced) == capacity;
    }
#endif
#ifdef SPARVEL_HAVE_LZ4
    case XisfCodec::Lz4:
    {
        const int produced =
            LZ4_decompress_safe(in, out, static_cast<int>(size), static_cast<int>(capacity));
        return produced == capacity;
    }
#endif
#ifdef SPARVEL_HAVE_ZSTD
    case XisfCodec::Zstd:
    {
        const std::size_t produced = ZSTD_decompress(out, static_cast<std::size_t>(capacity), in,
                                                     static_cast<std::size_t>(size));
        return !ZSTD_isError(produced) && static_cast<std::int64_t>(produced) == capacity;
    }
#endif
    default:
        return false;
    }
}

std::string CheckSubblocks(const std::vector<std::pair<std::int64_t, std::int64_t>> &blocks,
                           std::int64_t storedSize, std::int64_t uncompressedSize)
{
    std::int64_t stored = 0, plain = 0;
    for (const auto &[compressed, uncompressed] : blocks)
    {
        // Each no larger than the whole, so the sums cannot overflow.
        if (compressed > storedSize || uncompressed > uncompressedSize)
            return "the XISF compression sub-blocks do not add up to the data block";
        stored += compressed;
        plain += uncompressed;
        if (stored > storedSize || plain > uncompressedSize)
            return "the XISF compression sub-blocks do not add up to the data block";
    }
    if (stored != storedSize || plain != uncompressedSize)
        return "the XISF compression sub-blocks do not add up to the data block";
    return {};
}

} // namespace

bool XisfCodecAvailable(XisfCodec codec)
{
    switch (codec)
    {
    case XisfCodec::None:
        return true;
    case XisfCodec::Zlib:
#ifdef SPARVEL_HAVE_ZLIB
        return true;
#else
        return false;
#endif
    case XisfCodec::Lz4:
#ifdef SPARVEL_HAVE_LZ4
        return true;
#else
        return false;
#endif
    case XisfCodec::Zstd:
#ifdef SPARVEL_HAVE_ZSTD
        return true;
#else
        return false;
#endif
    }
    return false;
}

std::string DecodeXisfBlock(const QByteArray &stored, const XisfCompression &compression,
                            QByteArray &decoded)
{
    decoded.clear();
    const XisfCodec codec = compression.codec;
    if (!XisfCodecAvailable(codec))
        return "this build cannot decompress " + compression.name + "-compressed XISF data";
    const std::int64_t size = compression.uncompressedSize;
    if (size > kMaxXisfBlockBytes)
        return "the XISF data block would decompress to " + std::to_string(size) +
               " bytes, more than this reader takes";
    std::vector<std::pair<std::int64_t, std::int64_t>> blocks = compression.subblocks;
    if (blocks.empty())
        blocks.emplace_back(stored.size(), size);
    if (std::string problem = CheckSubblocks(blocks, stored.size(), size); !problem.empty())
        return problem;
    for (const auto &[compressed, uncompressed] : blocks)
        if (uncompressed > compressed * MostExpansion(codec) + 1024)
            return "the XISF data block's " + std::to_string(compressed) + " " + CodecName(codec) +
                   " bytes cannot hold the " + std::to_string(uncompressed) +
                   " bytes the header promises";

    QByteArray plain(static_cast<qsizetype>(size), Qt::Uninitialized);
    std::int64_t in = 0, out = 0;
    for (const auto &[compressed, uncompressed] : blocks)
    {
        if (!Decompress(codec, stored.constData() + in, compressed, plain.data() + out,
                        uncompressed))
            return "the XISF data block's " + compression.name +
                   " stream is damaged or does not decompress to the " +
                   std::to_string(uncompressed) + " bytes the header gives";
        in += compressed;
        out += uncompressed;
    }
    decoded = compression.shuffleItemSize > 1 ? UnshuffleBytes(plain, compression.shuffleItemSize)
                                              : std::move(plain);
    return {};
}

QByteArray UnshuffleBytes(const QByteArray &shuffled, std::int64_t itemSize)
{
    const std::int64_t size = shuffled.size();
    if (itemSize <= 1 || itemSize > size)
        return shuffled;
    const std::int64_t items = size / itemSize;
    QByteArray plain(shuffled.size(), Qt::Uninitialized);
    const char *in = shuffled.constData();
    char *out = plain.data();
    for (std::int64_t byte = 0; byte < itemSize; ++byte)
        for (std::int64_t item = 0; item < items; ++item)
            out[item * itemSize + byte] = *in++;
    std::memcpy(out + items * itemSize, in, static_cast<std::size_t>(size - items * itemSize));
    return plain;
}

QByteArray ShuffleBytes(const QByteArray &plain, std::int64_t itemSize)
{
    const std::int64_t size = plain.size();
    if (itemSize <= 1 || itemSize > size)
        return plain;
    const std::int64_t items = size / itemSize;
    QByteArray shuffled(plain.size(), Qt::Uninitialized);
    const char *in = plain.constData();
    char *out = shuffled.data();
    for (std::int64_t byte = 0; byte < itemSize; ++byte)
        for (std::int64_t item = 0; item < items; ++item)
            *out++ = in[item * itemSize + byte];
    std::memcpy(out, in + items * itemSize, static_cast<std::size_t>(size - items * itemSize));
    return shuffled;
}

} // namespace imagefiles

#include "imagefiles/TiffHeaderLimits.h"

#include "imagefiles/ImageFileLimits.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace imagefiles
{

namespace
{

// Eight bytes a pixel is the most any accepted format decodes to (16-bit RGBA): no strip or
// tile needs more than the largest frame of those.
constexpr std::uint64_t kMaxBufferBytes = std::uint64_t(kMaxPixels) * 8;
constexpr std::uint64_t kMaxSamples = 8; // grey, colour, alpha and a few extra
constexpr std::uint64_t kMaxBits = 64;   // double-precision samples
constexpr std::uint64_t kMaxEntries = 4096;

enum Tag : std::uint16_t
{
    kWidth = 256,
    kHeight = 257,
    kBitsPerSample = 258,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kTileWidth = 322,
    kTileLength = 323,
};

class TiffReader
{
  public:
    TiffReader(QIODevice &device, bool little, bool big)
        : device_(device), little_(little), big_(big)
    {
    }

    std::optional<std::uint64_t> number(std::uint64_t offset, int bytes) const
    {
        if (!device_.seek(qint64(offset)))
            return std::nullopt;
        const QByteArray data = device_.read(bytes);
        if (data.size() != bytes)
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
        {
            const int at = little_ ? bytes - 1 - i : i;
            value = value << 8 | static_cast<unsigned char>(data[at]);
        }
        return value;
    }
    bool big() const { return big_; }

  private:
    QIODevice &device_;
    bool little_;
    bool big_;
};

struct Directory
{
    std::uint64_t width = 0, height = 0, bits = 1, samples = 1, rowsPerStrip = ~0ull;
    std::uint64_t tileWidth = 0, tileLength = 0;
};

int TypeBytes(std::uint64_t type)
{
    switch (type)
    {
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4: // LONG
    case 9: // SLONG
        return 4;
    case 16: // LONG8
        return 8;
    case 1: // BYTE
        return 1;
    default:
        return 0;
    }
}

// The largest of an entry's integer values (BitsPerSample has one a sample).
std::optional<std::uint64_t> EntryValue(const TiffReader &tiff, std::uint64_t entry)
{
    const int slot = tiff.big() ? 8 : 4;
    const auto type = tiff.number(entry + 2, 2);
    const auto count = tiff.number(entry + 4, tiff.big() ? 8 : 4);
    if (!type || !count || *count == 0)
        return std::nullopt;
    const int bytes = TypeBytes(*type);
    if (bytes == 0)
        return std::nullopt;
    const std::uint64_t values = std::min<std::uint64_t>(*count, 64);
    std::uint64_t at = entry + 4 + (tiff.big() ? 8 : 4);
    if (values * bytes > std::uint64_t(slot))
    {
        const auto offset = tiff.number(at, slot);
        if (!offset)
            return std::nullopt;
        at = *offset;
    }
    std::uint64_t largest = 0;
    for (std::uint64_t i = 0; i < values; ++i)
    {
        const auto value = tiff.number(at + i * bytes, bytes);
        if (!value)
            return std::nullopt;
        largest = std::max(largest, *value);
    }
    return largest;
}

std::optional<Directory> ReadDirectory(const TiffReader &tiff, std::uint64_t offset)
{
    const auto entries = tiff.number(offset, tiff.big() ? 8 : 2);
    if (!entries || *entries > kMaxEntries)
        return std::nullopt;
    const std::uint64_t first = offset + (tiff.big() ? 8 : 2);
    const std::uint64_t size = tiff.big() ? 20 : 12;
    Directory directory;
    for (std::uint64_t i = 0; i < *entries; ++i)
    {
        const std::uint64_t entry = first + i * size;
        const auto tag = tiff.number(entry, 2);
        if (!tag)
            return std::nullopt;
        std::uint64_t *field = nullptr;
        switch (*tag)
        {
        case kWidth:
            field = &directory.width;
            break;
        case kHeight:
            field = &directory.height;
            break;
        case kBitsPerSample:
            field = &directory.bits;
            break;
        case kSamplesPerPixel:
            field = &directory.samples;
            break;
        case kRowsPerStrip:
            field = &directory.rowsPerStrip;
            break;
        case kTileWidth:
            field = &directory.tileWidth;
            break;
        case kTileLength:
            field = &directory.tileLength;
            break;
        default:
            continue;
        }
        if (const auto value = EntryValue(tiff, entry))
            *field = *value;
    }
    return directory;
}

std::string CheckDirectory(const Directory &d)
{
    if (d.samples == 0 || d.samples > kMaxSamples)
        return "the TIFF image claims " + std::to_string(d.samples) +
               " samples a pixel; at most 8 are read";
    if (d.bits == 0 || d.bits > kMaxBits)
        return "the TIFF image claims " + std::to_string(d.bits) +
               " bits a sample; at most 64 are read";
    const std::uint64_t pixelBits = d.samples * d.bits;
    // Widths and heights beyond the frame limit are refused by the size check after this.
    const std::uint64_t width = std::min<std::uint64_t>(d.width, kMaxPixels);
    std::uint64_t bufferPixels =
        width * std::min(d.rowsPerStrip, std::min<std::uint64_t>(d.height, kMaxPixels));
    if (d.tileWidth > 0 || d.tileLength > 0)
        bufferPixels = std::min<std::uint64_t>(d.tileWidth, kMaxPixels) *
                       std::min<std::uint64_t>(d.tileLength, kMaxPixels);
    if (bufferPixels > kMaxBufferBytes / pixelBits * 8)
        return "the TIFF image's strips or tiles would take more than " +
               std::to_string(kMaxBufferBytes >> 20) + " MB to decode";
    return {};
}

} // namespace

std::string CheckTiffHeaderLimits(QIODevice &device)
{
    const QByteArray start = device.peek(4);
    const bool little = start.startsWith("II");
    if (!little && !start.startsWith("MM"))
        return {};
    const TiffReader probe(device, little, false);
    const auto version = probe.number(2, 2);
    if (!version || (*version != 42 && *version != 43))
        return {};
    const TiffReader tiff(device, little, *version == 43);
    const auto offset = tiff.number(tiff.big() ? 8 : 4, tiff.big() ? 8 : 4);
    if (!offset)
        return {};
    const std::optional<Directory> directory = ReadDirectory(tiff, *offset);
    return directory ? CheckDirectory(*directory) : std::string();
}

} // namespace imagefiles

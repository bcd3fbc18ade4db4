#include "imagefiles/XisfFileReader.h"

#include "imagefiles/FrameChecks.h"
#include "imagefiles/ImageFileLimits.h"
#include "imagefiles/XisfBlockDecoder.h"
#include "imagefiles/XisfHeader.h"
#include "imagefiles/XisfKeywords.h"
#include "imagefiles/XisfPixels.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <optional>

namespace imagefiles
{

namespace
{

constexpr std::int64_t kPreambleBytes = 16;
// Headers hold a few kilobytes of XML; a big inline image is the most one could need.
constexpr std::int64_t kMaxHeaderBytes = std::int64_t(256) << 20;

// The bytes of a file, wherever they are kept: reads never reach past the end.
class XisfBytes
{
  public:
    virtual ~XisfBytes() = default;
    virtual std::int64_t size() const = 0;
    // `length` bytes from `offset`, or nothing when they are not all there.
    virtual std::optional<QByteArray> read(std::int64_t offset, std::int64_t length) = 0;
};

class MemoryBytes : public XisfBytes
{
  public:
    explicit MemoryBytes(const QByteArray &bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return bytes_.size(); }
    std::optional<QByteArray> read(std::int64_t offset, std::int64_t length) override
    {
        if (offset < 0 || length < 0 || offset > size() || length > size() - offset)
            return std::nullopt;
        // A view, not a copy: bytes_ outlives every use of it.
        return QByteArray::fromRawData(bytes_.constData() + offset, static_cast<qsizetype>(length));
    }

  private:
    const QByteArray &bytes_;
};

class FileBytes : public XisfBytes
{
  public:
    FileBytes(QFile &file, std::int64_t size) : file_(file), size_(size) {}
    std::int64_t size() const override { return size_; }
    std::optional<QByteArray> read(std::int64_t offset, std::int64_t length) override
    {
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset ||
            !file_.seek(offset))
            return std::nullopt;
        QByteArray bytes = file_.read(length);
        // A file cut short since its size was taken.
        if (bytes.size() != length)
            return std::nullopt;
        return bytes;
    }

  private:
    QFile &file_;
    std::int64_t size_;
};

std::string Truncated(std::int64_t needed, std::int64_t size, const char *what)
{
    return "the file is truncated (the XISF " + std::string(what) + " ends at byte " +
           std::to_string(needed) + ", the file has " + std::to_string(size) + ")";
}

struct Preamble
{
    std::int64_t headerBytes = 0;
    std::string error;
};

Preamble ReadPreamble(XisfBytes &bytes)
{
    Preamble preamble;
    const std::int64_t startBytes = std::min(bytes.size(), kPreambleBytes);
    const QByteArray start = bytes.read(0, startBytes).value_or(QByteArray());
    const QByteArray signature(kXisfSignature);
    if (!signature.startsWith(start.left(signature.size())) || start.isEmpty())
    {
        preamble.error = "not an XISF file (no XISF0100 signature)";
        return preamble;
    }
    if (startBytes < kPreambleBytes)
    {
        preamble.error = "the file is truncated (shorter than an XISF file's 16-byte start)";
        return preamble;
    }
    preamble.headerBytes = qFromLittleEndian<quint32>(start.constData() + 8);
    if (preamble.headerBytes == 0)
        preamble.error = "the XISF header is empty";
    else if (preamble.headerBytes > kMaxHeaderBytes)
        preamble.error = "the XISF header claims " + std::to_string(preamble.headerBytes) +
                         " bytes, more than any image's header";
    else if (kPreambleBytes + preamble.headerBytes > bytes.size())
        preamble.error = Truncated(kPreambleBytes + preamble.headerBytes, bytes.size(), "header");
    return preamble;
}

std::string FormatText(const XisfImageHeader &image)
{
    return std::to_string(image.width) + " x " + std::to_string(image.height) + " x " +
           std::to_string(image.channels) + " " + image.sampleFormat.name;
}

// What the image's samples take once decoded, checked against the limits; -1 with a reason.
std::int64_t SampleBytes(const XisfImageHeader &image, std::string &problem)
{
    problem = CheckFrameSize(image.width, image.height);
    if (!problem.empty())
        return -1;
    // Each factor is bounded (120 M pixels, 4 channels, 8 bytes), so the product fits.
    const std::int64_t bytes =
        image.width * image.height * image.channels * image.sampleFormat.bytes;
    if (bytes > kMaxXisfBlockBytes)
    {
        problem = "the XISF image (" + FormatText(image) + ") needs " + std::to_string(bytes) +
                  " bytes, more than this reader takes";
        return -1;
    }
    return bytes;
}

std::optional<QCryptographicHash::Algorithm> ChecksumAlgorithm(const std::string &name)
{
    if (name == "sha1")
        return QCryptographicHash::Sha1;
    if (name == "sha256")
        return QCryptographicHash::Sha256;
    if (name == "sha512")
        return QCryptographicHash::Sha512;
    if (name == "sha3256")
        return QCryptographicHash::Sha3_256;
    if (name == "sha3512")
        return QCryptographicHash::Sha3_512;
    return std::nullopt; // an algorithm this reader does not know is not checked
}

// The stored block: from its place after the header, or from the header itself.
std::string StoredBlock(const XisfImageHeader &image, std::int64_t headerEnd, XisfBytes &bytes,
                        QByteArray &stored)
{
    const XisfLocation &location = image.location;
    if (!location.attached)
    {
        stored = location.headerData;
        return {};
    }
    if (location.size == 0)
        return "the XISF data block is empty";
    if (location.position < headerEnd)
        return "the XISF data block starts at byte " + std::to_string(location.position) +
               ", inside the header";
    if (location.position > bytes.size() || location.size > bytes.size() - location.position)
        return Truncated(location.position + location.size, bytes.size(), "data block");
    // A compressed block is no larger than what it holds, give or take the codec's framing.
    if (location.size > kMaxXisfBlockBytes + (std::int64_t(1) << 20))
        return "the XISF data block is " + std::to_string(location.size) +
               " bytes, more than this reader takes";
    std::optional<QByteArray> read = bytes.read(location.position, location.size);
    if (!read)
        return Truncated(location.position + location.size, bytes.size(), "data block");
    stored = std::move(*read);
    return {};
}

std::string CheckChecksum(const XisfImageHeader &image, const QByteArray &stored)
{
    const auto algorithm = ChecksumAlgorithm(image.checksumAlgorithm);
    if (image.checksumAlgorithm.empty() || !algorithm)
        return {};
    if (QCryptographicHash::hash(stored, *algorithm) != image.checksum)
        return "the XISF data block does not match its " + image.checksumAlgorithm +
               " checksum (the file is damaged)";
    return {};
}

std::string Samples(const XisfImageHeader &image, const QByteArray &stored, std::int64_t needed,
                    QByteArray &samples)
{
    const XisfCompression &compression = image.compression;
    if (compression.codec == XisfCodec::None)
    {
        if (stored.size() != needed)
            return "the XISF data block holds " + std::to_string(stored.size()) + " bytes; a " +
                   FormatText(image) + " image needs " + std::to_string(needed);
        samples = stored;
        return {};
    }
    if (compression.uncompressedSize != needed)
        return "the XISF data block decompresses to " +
               std::to_string(compression.uncompressedSize) + " bytes; a " + FormatText(image) +
               " image needs " + std::to_string(needed);
    return DecodeXisfBlock(stored, compression, samples);
}

ImageFileResult ReadXisfBytes(XisfBytes &bytes)
{
    const Preamble preamble = ReadPreamble(bytes);
    if (!preamble.error.empty())
        return ImageFileResult::Failure(preamble.error);
    const std::optional<QByteArray> xml = bytes.read(kPreambleBytes, preamble.headerBytes);
    if (!xml)
        return ImageFileResult::Failure(
            Truncated(kPreambleBytes + preamble.headerBytes, bytes.size(), "header"));
    // The XML is copied out of a memory view: the parser keeps its own reference.
    const XisfHeaderParse header = ParseXisfHeader(QByteArray(xml->constData(), xml->size()));
    if (!header.error.empty())
        return ImageFileResult::Failure(header.error);
    const XisfImageHeader &image = header.image;

    std::string problem;
    const std::int64_t needed = SampleBytes(image, problem);
    if (needed < 0)
        return ImageFileResult::Failure(problem);
    QByteArray stored;
    problem = StoredBlock(image, kPreambleBytes + preamble.headerBytes, bytes, stored);
    if (problem.empty())
        problem = CheckChecksum(image, stored);
    QByteArray samples;
    if (problem.empty())
        problem = Samples(image, stored, needed, samples);
    if (!problem.empty())
        return ImageFileResult::Failure(problem);

    ImageFileResult result;
    result.image = XisfFrame(image, samples);
    if (problem = SetAsideNonFinitePixels(result.image); !problem.empty())
        return ImageFileResult::Failure(problem);
    result.keywords = XisfKeywords(image);
    return result;
}

} // namespace

ImageFileResult ReadXisfFile(const QString &path, std::int64_t fileSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ImageFileResult::Failure("cannot open: " + file.errorString().toStdString());
    FileBytes bytes(file, fileSize);
    return ReadXisfBytes(bytes);
}

ImageFileResult ReadXisf(const QByteArray &data)
{
    if (data.isEmpty())
        return ImageFileResult::Failure("the file is empty");
    MemoryBytes bytes(data);
    return ReadXisfBytes(bytes);
}

} // namespace imagefiles

#include "imagefiles/QtImageFileReader.h"

#include "focus/Luminance.h"
#include "imagefiles/FrameChecks.h"
#include "imagefiles/ImageFileLimits.h"
#include "imagefiles/TiffHeaderLimits.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRgba64>
#include <string>

namespace imagefiles
{

namespace
{

// Qt reads more formats than these, but each decoder is more surface for a hostile file;
// these are what cameras and capture programs save.
bool IsAcceptedFormat(const QByteArray &format)
{
    return format == "png" || format == "jpeg" || format == "tiff" || format == "bmp";
}

std::string FormatName(const QByteArray &format)
{
    return format.toUpper().toStdString();
}

// Eight bytes a pixel is the most any accepted format decodes to (16-bit RGBA).
int AllocationLimitMegabytes()
{
    return static_cast<int>(kMaxPixels * 8 / (1024 * 1024)) + 1;
}

focus::FocusImage GreyFrame(const QImage &image)
{
    focus::FocusImage frame(image.width(), image.height());
    const bool sixteen = image.format() == QImage::Format_Grayscale16;
    for (int y = 0; y < image.height(); ++y)
    {
        float *out = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
        if (sixteen)
        {
            const auto *in = reinterpret_cast<const quint16 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                out[x] = in[x];
        }
        else
        {
            const uchar *in = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                out[x] = in[x];
        }
    }
    return frame;
}

focus::FocusImage ColourFrame16(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA64);
    focus::FocusImage frame(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
    {
        const auto *in = reinterpret_cast<const QRgba64 *>(image.constScanLine(y));
        float *out = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
        for (int x = 0; x < image.width(); ++x)
            out[x] = static_cast<float>(focus::Luminance(in[x].red(), in[x].green(), in[x].blue()));
    }
    return frame;
}

focus::FocusImage ColourFrame8(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    focus::FocusImage frame(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
    {
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        float *out = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
        for (int x = 0; x < image.width(); ++x)
            out[x] = static_cast<float>(focus::Luminance(qRed(in[x]), qGreen(in[x]), qBlue(in[x])));
    }
    return frame;
}

focus::FocusImage ToFrame(const QImage &image)
{
    switch (image.format())
    {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return GreyFrame(image);
    default:
        break;
    }
    // More than eight bits a channel (16-bit or floating-point colour) keeps its precision.
    if (image.depth() > 32)
        return ColourFrame16(image);
    return ColourFrame8(image);
}

// The same checks whether the image comes from a file or from memory; `raw` is a second,
// independent view of the same bytes, for checks before the decoder sees them.
ImageFileResult ReadWithReader(QImageReader &reader, QIODevice &raw)
{
    reader.setDecideFormatFromContent(true);
    // The picture as a viewer shows it, turned as its EXIF orientation says.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(AllocationLimitMegabytes());
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return ImageFileResult::Failure(
            "not an image file this program reads (FITS, PNG, JPEG, TIFF or BMP)");
    if (!IsAcceptedFormat(format))
        return ImageFileResult::Failure("a " + FormatName(format) +
                                        " image; this program reads FITS, PNG, JPEG, TIFF "
                                        "and BMP");
    if (format == "tiff")
        if (std::string problem = CheckTiffHeaderLimits(raw); !problem.empty())
            return ImageFileResult::Failure(problem);
    const QSize claimed = reader.size();
    if (claimed.isValid())
    {
        if (std::string problem = CheckFrameSize(claimed.width(), claimed.height());
            !problem.empty())
            return ImageFileResult::Failure(problem);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return ImageFileResult::Failure("cannot decode the " + FormatName(format) +
                                        " image: " + reader.errorString().toStdString());
    if (std::string problem = CheckFrameSize(image.width(), image.height()); !problem.empty())
        return ImageFileResult::Failure(problem);

    ImageFileResult result;
    result.image = ToFrame(image);
    if (std::string problem = SetAsideNonFinitePixels(result.image); !problem.empty())
        return ImageFileResult::Failure(problem);
    return result;
}

} // namespace

ImageFileResult ReadQtImageFile(const QString &path)
{
    QImageReader reader(path);
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly))
        return ImageFileResult::Failure("cannot open: " + raw.errorString().toStdString());
    return ReadWithReader(reader, raw);
}

ImageFileResult ReadQtImageData(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return ImageFileResult::Failure("cannot read the image from memory");
    QImageReader reader(&buffer);
    QBuffer raw;
    raw.setData(bytes);
    raw.open(QIODevice::ReadOnly);
    return ReadWithReader(reader, raw);
}

} // namespace imagefiles

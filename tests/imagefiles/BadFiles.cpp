#include "BadFiles.h"

#include "FitsFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QtEndian>
#include <array>
#include <fitsio.h>

namespace badfiles
{

namespace
{

// PNG's chunk checksum (CRC-32, polynomial 0xEDB88320), so that a header claiming a huge size
// is read as valid up to that claim.
quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes)
    {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

QString Card(const QString &keyword, const QString &value)
{
    return keyword.leftJustified(8, ' ') + "= " + value.rightJustified(20, ' ');
}

QByteArray TableClaimingColumns(long long columns)
{
    return HandWrittenFits(
               {Card("SIMPLE", "T"), Card("BITPIX", "8"), Card("NAXIS", "0"), Card("EXTEND", "T")},
               0) +
           HandWrittenFits({Card("XTENSION", "'BINTABLE'"), Card("BITPIX", "8"), Card("NAXIS", "2"),
                            Card("NAXIS1", "4"), Card("NAXIS2", "1"), Card("PCOUNT", "0"),
                            Card("GCOUNT", "1"), Card("TFIELDS", QString::number(columns)),
                            Card("TFORM1", "'1J'")},
                           2880);
}

QByteArray TiffClaiming(quint32 width, quint32 height, quint16 samples, quint32 rowsPerStrip)
{
    QByteArray tiff("II*\0", 4);
    const auto put = [&tiff](auto value)
    {
        const auto little = qToLittleEndian(value);
        tiff.append(reinterpret_cast<const char *>(&little), sizeof little);
    };
    put(quint32(8 + 80)); // the directory, after the pixels
    tiff.append(QByteArray(80, '\x40'));
    const QList<std::array<quint32, 3>> entries = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8},       {259, 3, 1},
        {262, 3, 1},     {273, 4, 8},      {277, 3, samples}, {278, 4, rowsPerStrip},
        {279, 4, 80}};
    put(quint16(entries.size()));
    for (const auto &[tag, type, value] : entries)
    {
        put(quint16(tag));
        put(quint16(type));
        put(quint32(1));
        if (type == 3)
        {
            put(quint16(value));
            put(quint16(0));
        }
        else
            put(quint32(value));
    }
    put(quint32(0));
    return tiff;
}

QByteArray ValidFits(const QString &scratchPath, int width, int height)
{
    FitsFixture(scratchPath)
        .image(SHORT_IMG, {width, height}, CountingValues(std::size_t(width) * height, 100))
        .finish();
    QFile file(scratchPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray ValidPng(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<quint16 *>(image.scanLine(y))[x] =
                static_cast<quint16>(1000 + 97 * x + 13 * y);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QByteArray PngHeaderClaiming(quint32 width, quint32 height)
{
    QByteArray header = "IHDR" + BigEndian(width) + BigEndian(height);
    header += QByteArray::fromHex("1000000000"); // 16-bit grey, no interlace
    // The start of image data, so that a reader gets as far as knowing the size.
    const QByteArray data = "IDAT" + QByteArray(8, '\0');
    return QByteArray::fromHex("89504e470d0a1a0a") + BigEndian(13) + header +
           BigEndian(Crc32(header)) + BigEndian(8) + data + BigEndian(Crc32(data));
}

} // namespace badfiles

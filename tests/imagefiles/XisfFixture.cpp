#include "XisfFixture.h"

#include "imagefiles/XisfBlockDecoder.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>
#include <zstd.h>

namespace
{

template <typename T> void Append(QByteArray &out, double value, bool bigEndian)
{
    T sample = static_cast<T>(std::is_floating_point_v<T> ? value : std::llround(value));
    if (std::is_same_v<T, std::uint64_t>)
        sample = static_cast<T>(static_cast<std::uint64_t>(std::llround(value)));
    char bytes[sizeof(T)];
    std::memcpy(bytes, &sample, sizeof(T));
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
}

QByteArray Laid(const XisfImageLayout &layout, const std::vector<double> &samples)
{
    const std::size_t pixels = std::size_t(layout.width) * layout.height;
    if (layout.planar)
        return EncodeSamples(layout.sampleFormat, samples, layout.bigEndian);
    std::vector<double> normal(samples.size());
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < layout.channels; ++c)
            normal[i * layout.channels + c] = samples[c * pixels + i];
    return EncodeSamples(layout.sampleFormat, normal, layout.bigEndian);
}

int SampleBytes(const QString &format)
{
    return format.endsWith("8") ? 1 : format.endsWith("16") ? 2 : format.endsWith("64") ? 8 : 4;
}

QString Attribute(const QString &name, const QString &value)
{
    return " " + name + "=\"" + value + "\"";
}

} // namespace

QByteArray EncodeSamples(const QString &format, const std::vector<double> &values, bool bigEndian)
{
    QByteArray out;
    for (double value : values)
    {
        if (format == "UInt8")
            Append<std::uint8_t>(out, value, bigEndian);
        else if (format == "UInt16")
            Append<std::uint16_t>(out, value, bigEndian);
        else if (format == "UInt32")
            Append<std::uint32_t>(out, value, bigEndian);
        else if (format == "UInt64")
            Append<std::uint64_t>(out, value, bigEndian);
        else if (format == "Int8")
            Append<std::int8_t>(out, value, bigEndian);
        else if (format == "Int16")
            Append<std::int16_t>(out, value, bigEndian);
        else if (format == "Int32")
            Append<std::int32_t>(out, value, bigEndian);
        else if (format == "Float32")
            Append<float>(out, value, bigEndian);
        else
            Append<double>(out, value, bigEndian);
    }
    return out;
}

QByteArray CompressBlock(const QString &codec, const QByteArray &plain)
{
    QByteArray out;
    if (codec == "zlib")
    {
        uLongf size = compressBound(static_cast<uLong>(plain.size()));
        out.resize(static_cast<qsizetype>(size));
        compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(plain.constData()),
                  static_cast<uLong>(plain.size()), 6);
        out.resize(static_cast<qsizetype>(size));
    }
    else if (codec == "lz4" || codec == "lz4hc")
    {
        out.resize(LZ4_compressBound(static_cast<int>(plain.size())));
        const int size =
            codec == "lz4"
                ? LZ4_compress_default(plain.constData(), out.data(),
                                       static_cast<int>(plain.size()), static_cast<int>(out.size()))
                : LZ4_compress_HC(plain.constData(), out.data(), static_cast<int>(plain.size()),
                                  static_cast<int>(out.size()), LZ4HC_CLEVEL_DEFAULT);
        out.resize(size);
    }
    else if (codec == "zstd")
    {
        out.resize(static_cast<qsizetype>(ZSTD_compressBound(plain.size())));
        out.resize(static_cast<qsizetype>(
            ZSTD_compress(out.data(), out.size(), plain.constData(), plain.size(), 3)));
    }
    return out;
}

QByteArray XisfFile(const XisfImageLayout &layout, const std::vector<double> &samples)
{
    const QByteArray plain = Laid(layout, samples);
    if (layout.codec.isEmpty())
        return XisfFileWithBlock(layout, plain);

    const int itemSize = SampleBytes(layout.sampleFormat);
    const QByteArray shuffled = layout.shuffle ? imagefiles::ShuffleBytes(plain, itemSize) : plain;
    QByteArray stored;
    QStringList subblocks;
    const qsizetype step = (shuffled.size() + layout.subblocks - 1) / layout.subblocks;
    for (qsizetype at = 0; at < shuffled.size(); at += step)
    {
        const QByteArray part = shuffled.mid(at, step);
        const QByteArray compressed = CompressBlock(layout.codec, part);
        subblocks << QString("%1,%2").arg(compressed.size()).arg(part.size());
        stored += compressed;
    }
    XisfImageLayout withCompression = layout;
    const QString name = layout.codec + (layout.shuffle ? "+sh" : "");
    QString compression = QString("%1:%2").arg(name).arg(plain.size());
    if (layout.shuffle)
        compression += QString(":%1").arg(itemSize);
    withCompression.attributes.insert("compression", compression);
    if (layout.subblocks > 1)
        withCompression.attributes.insert("subblocks", subblocks.join(':'));
    for (auto it = layout.attributes.begin(); it != layout.attributes.end(); ++it)
        withCompression.attributes.insert(it.key(), it.value());
    return XisfFileWithBlock(withCompression, stored);
}

QByteArray XisfFileWithBlock(const XisfImageLayout &layout, const QByteArray &stored)
{
    QMap<QString, QString> attributes;
    attributes.insert(
        "geometry", QString("%1:%2:%3").arg(layout.width).arg(layout.height).arg(layout.channels));
    attributes.insert("sampleFormat", layout.sampleFormat);
    attributes.insert("colorSpace", layout.colorSpace);
    attributes.insert("pixelStorage", layout.planar ? "Planar" : "Normal");
    attributes.insert("byteOrder", layout.bigEndian ? "big" : "little");
    if (layout.sampleFormat.startsWith("Float"))
        attributes.insert("bounds", "0:1");
    const bool attached = layout.location == "attachment";
    attributes.insert("location", attached                      ? "attachment:@POS@:@SIZE@"
                                  : layout.location == "inline" ? "inline:base64"
                                                                : "embedded");
    if (layout.checksum == "sha1")
        attributes.insert("checksum",
                          "sha1:" +
                              QCryptographicHash::hash(stored, QCryptographicHash::Sha1).toHex());
    else if (layout.checksum == "sha256")
        attributes.insert("checksum",
                          "sha-256:" +
                              QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex());
    for (auto it = layout.attributes.begin(); it != layout.attributes.end(); ++it)
    {
        if (it.value().isEmpty())
            attributes.remove(it.key());
        else
            attributes.insert(it.key(), it.value());
    }

    QString body;
    if (layout.location == "inline")
        body = QString::fromLatin1(stored.toBase64());
    else if (layout.location == "embedded")
        body = "<Data encoding=\"base64\">" + QString::fromLatin1(stored.toBase64()) + "</Data>";
    else if (layout.location == "embedded-hex")
        body = "<Data encoding=\"hex\">" + QString::fromLatin1(stored.toHex()) + "</Data>";

    // The block's position is written in the header it follows: grow until it stays put.
    qsizetype position = 0;
    QByteArray xml;
    for (int round = 0; round < 5; ++round)
    {
        QString image = "<Image";
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
        {
            QString value = it.value();
            value.replace("@POS@", QString::number(position));
            value.replace("@SIZE@", QString::number(stored.size()));
            image += Attribute(it.key(), value);
        }
        image += ">" + layout.children + body + "</Image>";
        xml = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xisf version=\"1.0\" xmlns=\"http://www.pixinsight.com/xisf\">\n" +
               image +
               "\n<Metadata><Property id=\"XISF:CreatorApplication\" type=\"String\">"
               "test writer</Property></Metadata>\n</xisf>")
                  .toUtf8();
        if (position == 16 + xml.size())
            break;
        position = 16 + xml.size();
    }

    QByteArray file("XISF0100");
    char length[4];
    qToLittleEndian<quint32>(static_cast<quint32>(xml.size()), length);
    file.append(length, 4);
    file.append(4, '\0');
    file += xml;
    if (attached)
        file += stored;
    return file;
}

#include "imagefiles/XisfHeader.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cctype>

namespace imagefiles
{

namespace
{

// Text from the file in a reason: one short line, whatever a hostile header holds.
std::string OneLine(QStringView text)
{
    constexpr qsizetype kShown = 60;
    QString line = text.left(kShown * 2).toString();
    for (QChar &c : line)
        if (!c.isPrint())
            c = u' ';
    line = line.simplified();
    if (line.size() > kShown || text.size() > kShown * 2)
        line = line.left(kShown) + "...";
    return line.toStdString();
}

std::string Quoted(QStringView text)
{
    return "\"" + OneLine(text) + "\"";
}

// A whole non-negative decimal number, nothing else (toLongLong alone takes "+5" and " 5").
bool ParseCount(QStringView text, std::int64_t &value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

std::string ParseGeometry(QStringView text, XisfImageHeader &image)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 3)
    {
        if (parts.size() > 3)
            return "the XISF image has " + std::to_string(parts.size() - 1) +
                   " dimensions; a frame has two";
        return "bad XISF image geometry " + Quoted(text) + " (expected width:height:channels)";
    }
    if (!ParseCount(parts[0], image.width) || !ParseCount(parts[1], image.height) ||
        !ParseCount(parts[2], image.channels))
        return "bad XISF image geometry " + Quoted(text) + " (expected width:height:channels)";
    return {};
}

std::string ParseSampleFormat(QStringView text, XisfSampleFormat &format)
{
    struct Known
    {
        const char16_t *name;
        XisfSampleType type;
        int bytes;
    };
    static constexpr std::array<Known, 9> kKnown{{
        {u"UInt8", XisfSampleType::UnsignedInteger, 1},
        {u"UInt16", XisfSampleType::UnsignedInteger, 2},
        {u"UInt32", XisfSampleType::UnsignedInteger, 4},
        {u"UInt64", XisfSampleType::UnsignedInteger, 8},
        {u"Int8", XisfSampleType::SignedInteger, 1},
        {u"Int16", XisfSampleType::SignedInteger, 2},
        {u"Int32", XisfSampleType::SignedInteger, 4},
        {u"Float32", XisfSampleType::Float, 4},
        {u"Float64", XisfSampleType::Float, 8},
    }};
    for (const Known &known : kKnown)
        if (text == QStringView(known.name))
        {
            format = {known.type, known.bytes, text.toString().toStdString()};
            return {};
        }
    if (text.startsWith(u"Complex"))
        return "the XISF image holds complex samples (" + OneLine(text) + "), not a camera frame";
    return "unknown XISF sample format " + Quoted(text);
}

std::string ParseColourSpace(QStringView text, XisfImageHeader &image)
{
    if (text.isEmpty() || text == u"Gray")
        image.rgb = false;
    else if (text == u"RGB")
        image.rgb = true;
    else
        return "the XISF image is in colour space " + Quoted(text) + "; Gray or RGB are read";
    // Channels past the colour ones are alpha, which says nothing of the sky.
    const std::int64_t colours = image.rgb ? 3 : 1;
    if (image.channels < colours || image.channels > colours + 1)
        return "the XISF " + std::string(image.rgb ? "RGB" : "Gray") + " image has " +
               std::to_string(image.channels) + " channels; expected " + std::to_string(colours) +
               " (or one more for alpha)";
    return {};
}

std::string ParseLocation(QStringView text, XisfLocation &location)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts[0] == u"attachment")
    {
        if (parts.size() != 3 || !ParseCount(parts[1], location.position) ||
            !ParseCount(parts[2], location.size))
            return "bad XISF data location " + Quoted(text) +
                   " (expected attachment:position:size)";
        location.attached = true;
        return {};
    }
    if (parts[0] == u"inline" || parts[0] == u"embedded")
    {
        location.attached = false;
        return {};
    }
    if (parts[0].startsWith(u"url(") || parts[0].startsWith(u"path("))
        return "the XISF image's data is in another file; only monolithic XISF files are read";
    if (text.isEmpty())
        return "the XISF image has no data location";
    return "unknown XISF data location " + Quoted(text);
}

std::string ParseCodec(QStringView name, XisfCompression &compression, bool &shuffled)
{
    shuffled = name.endsWith(u"+sh");
    const QStringView codec = shuffled ? name.chopped(3) : name;
    if (codec == u"zlib")
        compression.codec = XisfCodec::Zlib;
    else if (codec == u"lz4" || codec == u"lz4hc")
        compression.codec = XisfCodec::Lz4;
    else if (codec == u"zstd")
        compression.codec = XisfCodec::Zstd;
    else
        return "unknown XISF compression " + Quoted(name);
    compression.name = name.toString().toStdString();
    return {};
}

std::string ParseCompression(QStringView text, XisfCompression &compression)
{
    const QList<QStringView> parts = text.split(u':');
    bool shuffled = false;
    if (std::string problem = ParseCodec(parts[0], compression, shuffled); !problem.empty())
        return problem;
    const qsizetype expected = shuffled ? 3 : 2;
    if (parts.size() != expected || !ParseCount(parts[1], compression.uncompressedSize) ||
        (shuffled && !ParseCount(parts[2], compression.shuffleItemSize)))
        return "bad XISF compression " + Quoted(text) +
               (shuffled ? " (expected codec+sh:size:item-size)" : " (expected codec:size)");
    if (shuffled && compression.shuffleItemSize == 0)
        return "bad XISF compression " + Quoted(text) + " (byte shuffling of 0-byte items)";
    return {};
}

std::string ParseSubblocks(QStringView text, XisfCompression &compression)
{
    for (QStringView block : text.split(u':'))
    {
        const QList<QStringView> sizes = block.split(u',');
        std::pair<std::int64_t, std::int64_t> sub;
        if (sizes.size() != 2 || !ParseCount(sizes[0], sub.first) ||
            !ParseCount(sizes[1], sub.second))
            return "bad XISF compression sub-blocks " + Quoted(text);
        compression.subblocks.push_back(sub);
    }
    return {};
}

std::string ParseChecksum(QStringView text, XisfImageHeader &image)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 2)
        return "bad XISF checksum " + Quoted(text);
    QString algorithm = parts[0].toString().toLower();
    algorithm.remove(u'-');
    image.checksumAlgorithm = algorithm.toStdString();
    image.checksum = QByteArray::fromHex(parts[1].toLatin1());
    if (image.checksum.isEmpty())
        return "bad XISF checksum " + Quoted(text);
    return {};
}

std::string ParseByteOrder(QStringView text, XisfImageHeader &image)
{
    if (text.isEmpty() || text == u"little")
        image.bigEndian = false;
    else if (text == u"big")
        image.bigEndian = true;
    else
        return "unknown XISF byte order " + Quoted(text);
    return {};
}

std::string ParsePixelStorage(QStringView text, XisfImageHeader &image)
{
    if (text.isEmpty() || text == u"Planar")
        image.planar = true;
    else if (text == u"Normal")
        image.planar = false;
    else
        return "unknown XISF pixel storage " + Quoted(text);
    return {};
}

// The attributes of the <Image> element, each checked for form.
std::string ParseImageAttributes(const QXmlStreamAttributes &attributes, XisfImageHeader &image)
{
    const auto value = [&](const char *name)
    {
        return attributes.value(QLatin1String(name));
    };
    if (!attributes.hasAttribute(QLatin1String("geometry")))
        return "the XISF image has no geometry";
    std::string problem = ParseGeometry(value("geometry"), image);
    if (problem.empty())
    {
        const QStringView format = value("sampleFormat");
        problem = format.isEmpty() ? "the XISF image has no sample format"
                                   : ParseSampleFormat(format, image.sampleFormat);
    }
    if (problem.empty())
        problem = ParseColourSpace(value("colorSpace"), image);
    if (problem.empty())
        problem = ParsePixelStorage(value("pixelStorage"), image);
    if (problem.empty())
        problem = ParseByteOrder(value("byteOrder"), image);
    if (problem.empty())
        problem = ParseLocation(value("location"), image.location);
    if (problem.empty() && attributes.hasAttribute(QLatin1String("compression")))
        problem = ParseCompression(value("compression"), image.compression);
    if (problem.empty() && attributes.hasAttribute(QLatin1String("subblocks")))
        problem = ParseSubblocks(value("subblocks"), image.compression);
    if (problem.empty() && attributes.hasAttribute(QLatin1String("checksum")))
        problem = ParseChecksum(value("checksum"), image);
    return problem;
}

// Inline and embedded blocks are text in the header: base64 (or hex), whitespace aside.
std::string DecodeHeaderData(QStringView encoding, const QString &text, QByteArray &data)
{
    QByteArray compact = text.toLatin1();
    compact.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
    if (encoding == u"base64")
    {
        auto decoded =
            QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return "the XISF image's base64 data is not valid base64";
        data = *decoded;
        return {};
    }
    if (encoding == u"hex")
    {
        const bool allHex = std::all_of(compact.begin(), compact.end(),
                                        [](char c) { return std::isxdigit(uchar(c)); });
        if (!allHex || compact.size() % 2 != 0)
            return "the XISF image's hex data is not valid hex";
        data = QByteArray::fromHex(compact);
        return {};
    }
    return "unknown XISF data encoding " + Quoted(encoding);
}

class ImageElementReader
{
  public:
    ImageElementReader(QXmlStreamReader &xml, XisfImageHeader &image) : xml_(xml), image_(image) {}

    // Reads from the <Image> start tag to its end tag.
    std::string read()
    {
        std::string problem = ParseImageAttributes(xml_.attributes(), image_);
        if (!problem.empty())
            return problem;
        const QString location = xml_.attributes().value(QLatin1String("location")).toString();
        const bool inlined = location.startsWith(u"inline");
        embedded_ = location == u"embedded";
        QString inlineText;
        while (problem.empty() && xml_.readNext() != QXmlStreamReader::Invalid)
        {
            if (xml_.isEndElement())
                break;
            if (xml_.isCharacters() && inlined)
                inlineText += xml_.text();
            else if (xml_.isStartElement())
                problem = child();
        }
        if (problem.empty() && xml_.hasError())
            return {}; // the caller reports the XML error
        if (problem.empty() && inlined)
            problem = DecodeHeaderData(QStringView(location).mid(7), inlineText,
                                       image_.location.headerData);
        if (problem.empty() && embedded_ && !embeddedSeen_)
            problem = "the XISF image's data is embedded, but the header has no <Data> element";
        return problem;
    }

  private:
    std::string child()
    {
        const QStringView name = xml_.name();
        const QXmlStreamAttributes attributes = xml_.attributes();
        if (name == u"FITSKeyword")
        {
            image_.fitsKeywords.emplace_back(
                attributes.value(QLatin1String("name")).toString().toStdString(),
                attributes.value(QLatin1String("value")).toString().toStdString());
            xml_.skipCurrentElement();
        }
        else if (name == u"Property")
        {
            // Strings are the element's text; other types carry a value attribute.
            const std::string id = attributes.value(QLatin1String("id")).toString().toStdString();
            const QString value = attributes.hasAttribute(QLatin1String("value"))
                                      ? attributes.value(QLatin1String("value")).toString()
                                      : xml_.readElementText(QXmlStreamReader::SkipChildElements);
            if (attributes.hasAttribute(QLatin1String("value")))
                xml_.skipCurrentElement();
            image_.properties.emplace_back(id, value.trimmed().toStdString());
        }
        else if (name == u"Data" && embedded_ && !embeddedSeen_)
        {
            embeddedSeen_ = true;
            const QString encoding = attributes.value(QLatin1String("encoding")).toString();
            const QString text = xml_.readElementText(QXmlStreamReader::SkipChildElements);
            if (!xml_.hasError())
                return DecodeHeaderData(encoding, text, image_.location.headerData);
        }
        else
        {
            xml_.skipCurrentElement();
        }
        return {};
    }

    QXmlStreamReader &xml_;
    XisfImageHeader &image_;
    bool embedded_ = false;
    bool embeddedSeen_ = false;
};

std::string XmlReason(const QXmlStreamReader &xml)
{
    return "bad XISF header: " + OneLine(xml.errorString()) + " (line " +
           std::to_string(xml.lineNumber()) + ")";
}

} // namespace

XisfHeaderParse ParseXisfHeader(const QByteArray &xml)
{
    XisfHeaderParse parse;
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement())
    {
        parse.error = reader.hasError() ? XmlReason(reader) : "the XISF header is empty";
        return parse;
    }
    if (reader.name() != u"xisf")
    {
        parse.error =
            "the XISF header's root element is <" + OneLine(reader.name()) + ">, not <xisf>";
        return parse;
    }
    while (reader.readNextStartElement())
    {
        if (reader.name() != u"Image")
        {
            reader.skipCurrentElement();
            continue;
        }
        parse.error = ImageElementReader(reader, parse.image).read();
        // The rest is not needed, but a header broken further on is a broken file.
        while (parse.error.empty() && !reader.atEnd())
            reader.readNext();
        if (parse.error.empty() && reader.hasError())
            parse.error = XmlReason(reader);
        return parse;
    }
    parse.error = reader.hasError() ? XmlReason(reader) : "the XISF file holds no image";
    return parse;
}

} // namespace imagefiles

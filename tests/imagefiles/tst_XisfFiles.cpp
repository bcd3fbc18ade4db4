#include "FitsFixture.h"
#include "XisfFixture.h"
#include "focus/FocusReader.h"
#include "focus/Luminance.h"
#include "imagefiles/ImageFileReader.h"
#include "imagefiles/XisfBlockDecoder.h"
#include "imagefiles/XisfFileReader.h"
#include "support/focus/AnalyticFrame.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <fitsio.h>
#include <limits>

using imagefiles::ReadImageFile;

Q_DECLARE_METATYPE(XisfImageLayout)

namespace
{

const QStringList kSampleFormats{"UInt8", "UInt16", "UInt32",  "UInt64", "Int8",
                                 "Int16", "Int32",  "Float32", "Float64"};
const QStringList kCodecs{"", "zlib", "lz4", "lz4hc", "zstd"};

// Distinct values over the whole range of each format, so that a byte in the wrong place,
// a lost sign or a wrong width shows; as the file holds them (floats rounded to the type).
double SampleValue(const QString &format, std::size_t i, int channel)
{
    const std::uint64_t mixed = i * 2654435761ULL + std::uint64_t(channel) * 40503ULL + 17;
    const auto wrapped = [&](int bits, bool isSigned)
    {
        const double value = double(mixed % (std::uint64_t(1) << bits));
        return isSigned ? value - std::ldexp(1.0, bits - 1) : value;
    };
    if (format == "UInt8" || format == "Int8")
        return wrapped(8, format == "Int8");
    if (format == "UInt16" || format == "Int16")
        return wrapped(16, format == "Int16");
    if (format == "UInt32" || format == "Int32")
        return wrapped(32, format == "Int32");
    if (format == "UInt64")
        return double(mixed % (std::uint64_t(1) << 52)); // what a double holds exactly
    const double value = (double(i % 97) - 48.0) * 0.37 + channel * 11.25 + 1e-9 * double(i);
    return format == "Float32" ? double(float(value)) : value;
}

std::vector<double> Samples(const QString &format, int width, int height, int channels)
{
    const std::size_t pixels = std::size_t(width) * height;
    std::vector<double> samples(pixels * channels);
    for (int c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < pixels; ++i)
            samples[c * pixels + i] = SampleValue(format, i, c);
    return samples;
}

// The frame the samples make: grey as they are, colour as its luminance.
std::vector<float> ExpectedPixels(const std::vector<double> &samples, std::size_t pixels, bool rgb)
{
    std::vector<float> expected(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        expected[i] = static_cast<float>(
            rgb ? focus::Luminance(samples[i], samples[pixels + i], samples[2 * pixels + i])
                : samples[i]);
    return expected;
}

struct FitsType
{
    int bitpix;
    double bzero;
};

// How FITS stores the same values; UInt64 has no exact FITS form a double can write.
bool FitsTypeOf(const QString &format, FitsType &type)
{
    static const QMap<QString, FitsType> kTypes{{"UInt8", {BYTE_IMG, 0}},
                                                {"UInt16", {SHORT_IMG, 32768}},
                                                {"UInt32", {LONG_IMG, 2147483648.0}},
                                                {"Int8", {BYTE_IMG, -128}},
                                                {"Int16", {SHORT_IMG, 0}},
                                                {"Int32", {LONG_IMG, 0}},
                                                {"Float32", {FLOAT_IMG, 0}},
                                                {"Float64", {DOUBLE_IMG, 0}}};
    if (!kTypes.contains(format))
        return false;
    type = kTypes.value(format);
    return true;
}

// The FITS copy: raw values less BZERO, rows from the bottom as FITS keeps them.
std::string WriteFitsCopy(const QString &file, const QString &format,
                          const std::vector<double> &samples, int width, int height, int planes)
{
    FitsType type{};
    if (!FitsTypeOf(format, type))
        return "no FITS type";
    std::vector<double> raw(samples.size());
    const std::size_t pixels = std::size_t(width) * height;
    for (int p = 0; p < planes; ++p)
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                raw[p * pixels + std::size_t(height - 1 - row) * width + x] =
                    samples[p * pixels + std::size_t(row) * width + x] - type.bzero;
    std::vector<long> axes{width, height};
    if (planes > 1)
        axes.push_back(planes);
    return FitsFixture(file).image(type.bitpix, axes, raw, 1.0, type.bzero).finish();
}

imagefiles::ImageFileResult ReadBytes(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return imagefiles::ImageFileResult::Failure("test: cannot write " + file.toStdString());
    out.close();
    return ReadImageFile(file);
}

} // namespace

class XisfFilesTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyLayoutReadsAsItsFitsCopy_data();
    void everyLayoutReadsAsItsFitsCopy();
    void blockPlacesAndOrders_data();
    void blockPlacesAndOrders();
    void nonFiniteSamplesAreIgnored();
    void patternReadsTheSameFocusAsFits();
    void keywordsAndProperties();
    void hostileFilesGiveTheirReason_data();
    void hostileFilesGiveTheirReason();

  private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void XisfFilesTest::everyLayoutReadsAsItsFitsCopy_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<bool>("rgb");
    QTest::addColumn<bool>("planar");
    for (const QString &format : kSampleFormats)
        for (const QString &codec : kCodecs)
            for (bool shuffle : {false, true})
                for (bool rgb : {false, true})
                    for (bool planar : {true, false})
                    {
                        if (shuffle && codec.isEmpty())
                            continue;
                        const QString name =
                            QString("%1 %2%3 %4 %5")
                                .arg(format, codec.isEmpty() ? "raw" : codec, shuffle ? "+sh" : "",
                                     rgb ? "RGB" : "grey", planar ? "planar" : "normal");
                        QTest::newRow(qPrintable(name))
                            << format << codec << shuffle << rgb << planar;
                    }
}

void XisfFilesTest::everyLayoutReadsAsItsFitsCopy()
{
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(bool, shuffle);
    QFETCH(bool, rgb);
    QFETCH(bool, planar);
    XisfImageLayout layout;
    layout.sampleFormat = format;
    layout.codec = codec;
    layout.shuffle = shuffle;
    layout.channels = rgb ? 3 : 1;
    layout.colorSpace = rgb ? "RGB" : "Gray";
    layout.planar = planar;
    const std::vector<double> samples =
        Samples(format, layout.width, layout.height, layout.channels);

    const auto result = ReadBytes(path("frame.xisf"), XisfFile(layout, samples));
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.width, layout.width);
    QCOMPARE(result.image.height, layout.height);
    QVERIFY(result.image.ignore.empty());
    const std::size_t pixels = std::size_t(layout.width) * layout.height;
    QCOMPARE(result.image.pixels, ExpectedPixels(samples, pixels, rgb));

    if (format == "UInt64")
        return;
    QCOMPARE(WriteFitsCopy(path("frame.fits"), format, samples, layout.width, layout.height,
                           layout.channels),
             std::string());
    const auto fits = ReadImageFile(path("frame.fits"));
    QVERIFY2(fits.ok(), fits.error.c_str());
    QCOMPARE(result.image.pixels, fits.image.pixels);
}

void XisfFilesTest::blockPlacesAndOrders_data()
{
    QTest::addColumn<XisfImageLayout>("layout");
    const auto with = [](auto change)
    {
        XisfImageLayout layout;
        change(layout);
        return layout;
    };
    QTest::newRow("big-endian") << with([](auto &s) { s.bigEndian = true; });
    QTest::newRow("big-endian RGB doubles, normal") << with(
        [](auto &s)
        {
            s.bigEndian = true;
            s.sampleFormat = "Float64";
            s.channels = 3;
            s.colorSpace = "RGB";
            s.planar = false;
        });
    QTest::newRow("inline base64") << with([](auto &s) { s.location = "inline"; });
    QTest::newRow("embedded base64, zlib") << with(
        [](auto &s)
        {
            s.location = "embedded";
            s.codec = "zlib";
        });
    QTest::newRow("embedded hex") << with([](auto &s) { s.location = "embedded-hex"; });
    QTest::newRow("zstd in four sub-blocks") << with(
        [](auto &s)
        {
            s.codec = "zstd";
            s.shuffle = true;
            s.subblocks = 4;
        });
    QTest::newRow("lz4 in three sub-blocks") << with(
        [](auto &s)
        {
            s.codec = "lz4";
            s.subblocks = 3;
        });
    QTest::newRow("sha1 checksum") << with([](auto &s) { s.checksum = "sha1"; });
    QTest::newRow("sha-256 checksum over zlib") << with(
        [](auto &s)
        {
            s.checksum = "sha256";
            s.codec = "zlib";
        });
    QTest::newRow("grey with alpha") << with([](auto &s) { s.channels = 2; });
    QTest::newRow("RGB with alpha, normal") << with(
        [](auto &s)
        {
            s.channels = 4;
            s.colorSpace = "RGB";
            s.planar = false;
        });
    // Shuffled 3-byte items leave a partial item at the end, copied as it is.
    QTest::newRow("shuffle of items that do not divide the block") << with(
        [](auto &s)
        {
            s.codec = "zlib";
            s.attributes.insert("compression", "zlib+sh:960:7");
        });
}

void XisfFilesTest::blockPlacesAndOrders()
{
    QFETCH(XisfImageLayout, layout);
    const std::vector<double> samples =
        Samples(layout.sampleFormat, layout.width, layout.height, layout.channels);
    QByteArray bytes;
    if (layout.attributes.contains("compression"))
    {
        // The fixture shuffles by the sample size; this block is shuffled by the attribute's.
        QByteArray plain = EncodeSamples(layout.sampleFormat, samples, false);
        bytes =
            XisfFileWithBlock(layout, CompressBlock("zlib", imagefiles::ShuffleBytes(plain, 7)));
    }
    else
    {
        bytes = XisfFile(layout, samples);
    }
    const auto result = ReadBytes(path("placed.xisf"), bytes);
    QVERIFY2(result.ok(), result.error.c_str());
    const std::size_t pixels = std::size_t(layout.width) * layout.height;
    QCOMPARE(result.image.pixels, ExpectedPixels(samples, pixels, layout.colorSpace == "RGB"));
    // The same bytes read from memory give the same frame.
    const auto memory = imagefiles::ReadXisf(bytes);
    QVERIFY2(memory.ok(), memory.error.c_str());
    QCOMPARE(memory.image.pixels, result.image.pixels);
}

void XisfFilesTest::nonFiniteSamplesAreIgnored()
{
    XisfImageLayout layout;
    layout.sampleFormat = "Float32";
    layout.codec = "zstd";
    layout.shuffle = true;
    std::vector<double> samples(std::size_t(layout.width) * layout.height, 0.25);
    samples[3] = std::numeric_limits<double>::quiet_NaN();
    samples[50] = std::numeric_limits<double>::infinity();
    const auto result = ReadBytes(path("holes.xisf"), XisfFile(layout, samples));
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.ignore.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        QCOMPARE(bool(result.image.ignore[i]), i == 3 || i == 50);
        QCOMPARE(result.image.pixels[i], 0.25f);
    }
}

void XisfFilesTest::patternReadsTheSameFocusAsFits()
{
    focustest::AnalyticFrameLayout pattern;
    pattern.focusError = 1.7;
    pattern.gain = 2.0;
    pattern.readNoise = 5.0;
    focustest::FrameTruth truth;
    const focus::FocusImage frame = focustest::MakeAnalyticFrame(pattern, &truth);
    std::vector<double> samples(frame.pixels.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::clamp(std::round(double(frame.pixels[i])), 0.0, 65535.0);

    XisfImageLayout layout;
    layout.width = frame.width;
    layout.height = frame.height;
    layout.codec = "zstd";
    layout.shuffle = true;
    const auto xisf = ReadBytes(path("pattern.xisf"), XisfFile(layout, samples));
    QVERIFY2(xisf.ok(), xisf.error.c_str());
    QCOMPARE(WriteFitsCopy(path("pattern.fits"), "UInt16", samples, frame.width, frame.height, 1),
             std::string());
    const auto fits = ReadImageFile(path("pattern.fits"));
    QVERIFY2(fits.ok(), fits.error.c_str());

    const focus::FocusReading fromXisf = focus::ReadFocus(xisf.image);
    const focus::FocusReading fromFits = focus::ReadFocus(fits.image);
    QVERIFY2(fromXisf.ok(), fromXisf.message.c_str());
    QCOMPARE(fromXisf.focusError, fromFits.focusError);
    QCOMPARE(fromXisf.focusErrorSigma, fromFits.focusErrorSigma);
    // And the reading is the frame's: the truth within a few sigma (rounding to integers
    // adds a little noise of its own).
    QVERIFY2(std::abs(fromXisf.focusError - truth.focusError) < 4 * fromXisf.focusErrorSigma + 0.05,
             qPrintable(QString("read %1 +- %2, truth %3")
                            .arg(fromXisf.focusError)
                            .arg(fromXisf.focusErrorSigma)
                            .arg(truth.focusError)));
}

void XisfFilesTest::keywordsAndProperties()
{
    XisfImageLayout layout;
    layout.children =
        "<FITSKeyword name=\"FILTER\" value=\"'Ha      '\" comment=\"Filter name\"/>"
        "<FITSKeyword name=\"object\" value=\"'M 31 ''core'''\" comment=\"\"/>"
        "<FITSKeyword name=\"EXPTIME\" value=\"  120.0\" comment=\"[s]\"/>"
        "<FITSKeyword name=\"FOCPOS\" value=\"12500\" comment=\"\"/>"
        "<FITSKeyword name=\"FOCPOS\" value=\"99\" comment=\"a repeat: the first counts\"/>"
        "<FITSKeyword name=\"COMMENT\" value=\"\" comment=\"just words\"/>"
        // A keyword beats the property that says the same.
        "<Property id=\"Instrument:Filter:Name\" type=\"String\">OIII</Property>"
        "<Property id=\"Instrument:Focuser:Position\" type=\"Float32\" value=\"7\"/>"
        "<Property id=\"Instrument:Sensor:Temperature\" type=\"Float32\" value=\"-10.5\"/>"
        "<Property id=\"Instrument:Focuser:Temperature\" type=\"Float32\" value=\"4.25\"/>"
        "<Property id=\"Observation:Time:Start\" type=\"TimePoint\" "
        "value=\"2026-11-03T21:04:05.250Z\"/>"
        "<Property id=\"Instrument:Sensor:XPixelSize\" type=\"Float32\" value=\"3.76\"/>"
        "<Property id=\"Instrument:Telescope:FocalLength\" type=\"Float32\" value=\"0.8\"/>"
        // Some writers gave millimetres where metres belong.
        "<Property id=\"Instrument:Telescope:Aperture\" type=\"Float32\" value=\"130\"/>";
    const auto result =
        ReadBytes(path("keywords.xisf"), XisfFile(layout, Samples("UInt16", 24, 20, 1)));
    QVERIFY2(result.ok(), result.error.c_str());
    const std::map<std::string, std::string> expected{{"FILTER", "Ha"},
                                                      {"OBJECT", "M 31 'core'"},
                                                      {"EXPTIME", "120.0"},
                                                      {"FOCPOS", "12500"},
                                                      {"CCD-TEMP", "-10.5"},
                                                      {"FOCTEMP", "4.25"},
                                                      {"DATE-OBS", "2026-11-03T21:04:05.250Z"},
                                                      {"XPIXSZ", "3.76"},
                                                      {"FOCALLEN", "800"},
                                                      {"APTDIA", "130"}};
    QCOMPARE(result.keywords, expected);
}

void XisfFilesTest::hostileFilesGiveTheirReason_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const std::vector<double> samples = Samples("UInt16", 24, 20, 1);
    const auto file = [&](auto change)
    {
        XisfImageLayout layout;
        change(layout);
        return XisfFile(layout, samples);
    };
    const auto set = [&](const QString &name, const QString &value)
    {
        return file([&](XisfImageLayout &s) { s.attributes.insert(name, value); });
    };
    const QByteArray valid = file([](auto &) {});
    const auto withHeaderLength = [&](quint32 length)
    {
        QByteArray bytes = valid;
        qToLittleEndian<quint32>(length, bytes.data() + 8);
        return bytes;
    };
    const auto withXml = [&](const QByteArray &xml)
    {
        QByteArray bytes("XISF0100");
        char length[4];
        qToLittleEndian<quint32>(quint32(xml.size()), length);
        return bytes + QByteArray(length, 4) + QByteArray(4, '\0') + xml;
    };

    QTest::newRow("cut inside the start") << valid.left(11) << "shorter than an XISF file's";
    QTest::newRow("header length past the end")
        << withHeaderLength(quint32(valid.size())) << "the XISF header ends at byte";
    QTest::newRow("header length of 4 GB")
        << withHeaderLength(0xffffffffu) << "more than any image's header";
    QTest::newRow("header length zero") << withHeaderLength(0) << "the XISF header is empty";
    QTest::newRow("header cut inside the XML") << withHeaderLength(200) << "bad XISF header";
    QTest::newRow("unclosed element")
        << withXml("<xisf version=\"1.0\"><Image geometry=\"24:20:1\" sampleFormat=\"UInt16\" "
                   "location=\"attachment:100:960\"><Property id=\"a\"></xisf>")
        << "bad XISF header";
    QTest::newRow("not XML at all") << withXml("\x01\x02 garbage <<<") << "bad XISF header";
    QTest::newRow("another root") << withXml("<fits/>") << "root element is <fits>";
    QTest::newRow("no image") << withXml("<xisf version=\"1.0\"><Metadata/></xisf>")
                              << "holds no image";
    QTest::newRow("no geometry") << set("geometry", "") << "has no geometry";
    QTest::newRow("bad geometry") << set("geometry", "24:x:1") << "bad XISF image geometry";
    QTest::newRow("signed geometry") << set("geometry", "+24:20:1") << "bad XISF image geometry";
    QTest::newRow("three dimensions") << set("geometry", "24:20:5:1") << "has 3 dimensions";
    QTest::newRow("huge geometry")
        << set("geometry", "200000:200000:1") << "the image is too large";
    QTest::newRow("geometry past 64 bits")
        << set("geometry", "99999999999999999999:20:1") << "bad XISF image geometry";
    QTest::newRow("too small") << set("geometry", "4:4:1") << "too small to hold a star";
    QTest::newRow("RGB of two channels") << file(
                                                [](auto &s)
                                                {
                                                    s.colorSpace = "RGB";
                                                    s.channels = 2;
                                                })
                                         << "RGB image has 2 channels";
    QTest::newRow("CIELab") << set("colorSpace", "CIELab") << "colour space \"CIELab\"";
    QTest::newRow("unknown sample format")
        << set("sampleFormat", "Float16") << "unknown XISF sample format \"Float16\"";
    QTest::newRow("complex samples") << set("sampleFormat", "Complex64") << "complex samples";
    QTest::newRow("unknown byte order") << set("byteOrder", "middle") << "unknown XISF byte order";
    QTest::newRow("unknown pixel storage")
        << set("pixelStorage", "Tiled") << "unknown XISF pixel storage";
    QTest::newRow("external block")
        << set("location", "url(file:///etc/passwd)") << "only monolithic XISF files are read";
    QTest::newRow("no location") << set("location", "") << "has no data location";
    QTest::newRow("bad location") << set("location", "attachment:12") << "bad XISF data location";
    QTest::newRow("block past the end")
        << set("location", "attachment:@POS@:9600") << "the XISF data block ends at byte";
    QTest::newRow("block far past the end")
        << set("location", "attachment:999999999999999:960") << "the XISF data block ends at byte";
    QTest::newRow("block inside the header")
        << set("location", "attachment:20:960") << "inside the header";
    QTest::newRow("empty block") << set("location", "attachment:@POS@:0")
                                 << "the XISF data block is empty";
    QTest::newRow("truncated attachment")
        << valid.left(valid.size() - 100) << "the XISF data block ends at byte";
    QTest::newRow("block smaller than the image")
        << file([](auto &s) { s.attributes.insert("geometry", "24:21:1"); })
        << "holds 960 bytes; a 24 x 21 x 1 UInt16 image needs 1008";
    QTest::newRow("decompressed size not the image's")
        << file(
               [](auto &s)
               {
                   s.codec = "zlib";
                   s.attributes.insert("compression", "zlib:1000");
               })
        << "decompresses to 1000 bytes; a 24 x 20 x 1 UInt16 image needs 960";
    QTest::newRow("stream shorter than its size")
        << file(
               [](auto &s)
               {
                   s.codec = "zstd";
                   s.attributes.insert("geometry", "24:21:1");
                   s.attributes.insert("compression", "zstd:1008");
               })
        << "does not decompress to the 1008 bytes";
    for (const QString &codec : {"zlib", "lz4", "zstd"})
    {
        QByteArray damaged = file([&](auto &s) { s.codec = codec; });
        // The stream's start: its header, or LZ4's first lengths.
        const qsizetype block = 16 + qFromLittleEndian<quint32>(damaged.constData() + 8);
        for (qsizetype i = block; i < block + 6; ++i)
            damaged[i] = char(damaged[i] ^ 0x5a);
        QTest::newRow(qPrintable("damaged " + codec + " stream")) << damaged << "stream is damaged";
    }
    for (const QString &codec : {"zlib", "lz4", "zstd"})
        QTest::newRow(qPrintable("a small " + codec + " block claiming a huge image"))
            << file(
                   [&](auto &s)
                   {
                       s.codec = codec;
                       s.attributes.insert("geometry", "10000:10000:1");
                       s.attributes.insert("sampleFormat", "Float64");
                       s.attributes.insert("compression", codec + ":800000000");
                   })
            << "cannot hold the 800000000 bytes";
    QTest::newRow("more than the reader takes")
        << file(
               [](auto &s)
               {
                   s.attributes.insert("geometry", "10000:10000:3");
                   s.attributes.insert("colorSpace", "RGB");
                   s.attributes.insert("sampleFormat", "Float64");
               })
        << "more than this reader takes";
    QTest::newRow("unknown codec") << set("compression", "lzma:960") << "unknown XISF compression";
    QTest::newRow("shuffle without item size")
        << set("compression", "zlib+sh:960") << "expected codec+sh:size:item-size";
    QTest::newRow("shuffle of empty items")
        << set("compression", "zlib+sh:960:0") << "byte shuffling of 0-byte items";
    QTest::newRow("sub-blocks that do not add up")
        << file(
               [](auto &s)
               {
                   s.codec = "lz4";
                   s.attributes.insert("subblocks", "10,100:20,200");
               })
        << "sub-blocks do not add up";
    QTest::newRow("bad sub-blocks") << file(
                                           [](auto &s)
                                           {
                                               s.codec = "lz4";
                                               s.attributes.insert("subblocks", "10;100");
                                           })
                                    << "bad XISF compression sub-blocks";
    QTest::newRow("wrong checksum")
        << set("checksum", "sha1:0123456789abcdef0123456789abcdef01234567")
        << "does not match its sha1 checksum";
    QTest::newRow("bad base64") << file(
                                       [](auto &s)
                                       {
                                           s.location = "embedded";
                                           s.children = "<Data encoding=\"base64\">@@@@</Data>";
                                       })
                                << "not valid base64";
    QTest::newRow("embedded without data")
        << set("location", "embedded") << "the header has no <Data> element";
}

void XisfFilesTest::hostileFilesGiveTheirReason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const auto fromFile = ReadBytes(path("hostile.xisf"), bytes);
    QVERIFY(!fromFile.ok());
    QVERIFY2(QString::fromStdString(fromFile.error).contains(reason), fromFile.error.c_str());
    QVERIFY2(fromFile.error.find('\n') == std::string::npos, fromFile.error.c_str());
    QVERIFY(fromFile.error.size() < 200);
    // From memory, the same reason.
    QCOMPARE(imagefiles::ReadXisf(bytes).error, fromFile.error);
}

QTEST_GUILESS_MAIN(XisfFilesTest)
#include "tst_XisfFiles.moc"

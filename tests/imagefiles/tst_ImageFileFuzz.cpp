#include "BadFiles.h"
#include "FitsFixture.h"
#include "imagefiles/ImageFileLimits.h"
#include "imagefiles/ImageFileReader.h"
#ifdef SPARVEL_TEST_XISF
#include "XisfFixture.h"
#endif

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <fitsio.h>
#include <random>

// Valid files damaged at random, with a fixed seed so that a failure can be replayed: every
// result is either a frame that keeps its promises or a one-line reason, never a crash, a
// hang or a frame beyond the limits.
class ImageFileFuzzTest : public QObject
{
    Q_OBJECT

  private slots:
    void damagedFilesAreReadOrTurnedAway_data();
    void damagedFilesAreReadOrTurnedAway();

  private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QByteArray fileBytes(const QString &file) const;
    QTemporaryDir dir_;
};

namespace
{

constexpr int kRounds = 300;

// Header bytes matter most: in FITS and XISF the digits of the values, in PNG the chunk
// lengths and the size.
QByteArray Damaged(QByteArray bytes, int headerBytes, bool textHeader, std::mt19937_64 &random)
{
    auto below = [&random](qsizetype n)
    {
        return static_cast<qsizetype>(random() %
                                      static_cast<std::uint64_t>(std::max<qsizetype>(n, 1)));
    };
    switch (random() % 4)
    {
    case 0: // flip a few bytes anywhere
        for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
            bytes[below(bytes.size())] ^= static_cast<char>(1 + random() % 255);
        break;
    case 1: // cut short
        bytes.truncate(below(bytes.size()));
        break;
    case 2: // rewrite a few header bytes
        for (int i = 0, n = 1 + int(random() % 4); i < n; ++i)
        {
            const qsizetype at = below(std::min<qsizetype>(headerBytes, bytes.size()));
            bytes[at] = textHeader ? static_cast<char>("0123456789-+ .E'"[random() % 16])
                                   : static_cast<char>(random() % 256);
        }
        break;
    default: // both: a damaged header and a cut
        bytes[below(std::min<qsizetype>(headerBytes, bytes.size()))] ^= 0x10;
        bytes.truncate(bytes.size() - below(bytes.size() / 2));
        break;
    }
    return bytes;
}

QString CheckResult(const imagefiles::ImageFileResult &result)
{
    if (!result.ok())
    {
        if (result.error.find('\n') != std::string::npos)
            return "the reason spans lines: " + QString::fromStdString(result.error);
        return {};
    }
    const focus::FocusImage &image = result.image;
    const std::int64_t pixels = std::int64_t(image.width) * image.height;
    if (image.width < imagefiles::kMinSide || image.height < imagefiles::kMinSide ||
        pixels > imagefiles::kMaxPixels)
        return QString("a frame of %1 x %2 pixels").arg(image.width).arg(image.height);
    if (std::int64_t(image.pixels.size()) != pixels ||
        (!image.ignore.empty() && std::int64_t(image.ignore.size()) != pixels))
        return "the frame's buffers do not match its size";
    for (float value : image.pixels)
        if (!std::isfinite(value))
            return "a pixel that is not a number";
    return {};
}

} // namespace

QByteArray ImageFileFuzzTest::fileBytes(const QString &file) const
{
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

void ImageFileFuzzTest::damagedFilesAreReadOrTurnedAway_data()
{
    QTest::addColumn<QByteArray>("valid");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<quint64>("seed");

    const QString fits16 = path("int16.fits");
    FitsFixture(fits16)
        .image(SHORT_IMG, {24, 20}, CountingValues(480, -200), 1.0, 32768.0)
        .finish();
    const QString fitsHdus = path("hdus.fits");
    FitsFixture(fitsHdus)
        .emptyPrimary()
        .table()
        .image(FLOAT_IMG, {24, 20, 3}, CountingValues(1440, 0.5))
        .finish();
    QImage colour(24, 20, QImage::Format_RGB32);
    colour.fill(QColor(30, 60, 90));
    colour.setPixel(3, 4, qRgb(255, 255, 255));
    const QString png8 = path("colour.png");
    colour.save(png8, "png");

    QTest::newRow("FITS 16-bit") << fileBytes(fits16) << "fits" << quint64(1);
    QTest::newRow("FITS table then colour cube") << fileBytes(fitsHdus) << "fits" << quint64(2);
    QTest::newRow("PNG 16-bit grey") << badfiles::ValidPng(24, 20) << "png" << quint64(3);
    QTest::newRow("PNG 8-bit colour") << fileBytes(png8) << "png" << quint64(4);
#ifdef SPARVEL_TEST_XISF
    XisfImageLayout zstd;
    zstd.codec = "zstd";
    zstd.shuffle = true;
    zstd.children = "<FITSKeyword name=\"FILTER\" value=\"'R'\" comment=\"\"/>";
    std::vector<double> counts(480);
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = double(i * 97 % 4000);
    QTest::newRow("XISF 16-bit zstd shuffled") << XisfFile(zstd, counts) << "xisf" << quint64(5);
    XisfImageLayout lz4;
    lz4.codec = "lz4";
    lz4.sampleFormat = "Float32";
    lz4.channels = 3;
    lz4.colorSpace = "RGB";
    lz4.planar = false;
    std::vector<double> colours(1440);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = double(i % 37) / 37.0;
    QTest::newRow("XISF RGB float lz4") << XisfFile(lz4, colours) << "xisf" << quint64(6);
    XisfImageLayout inlined;
    inlined.location = "inline";
    QTest::newRow("XISF inline") << XisfFile(inlined, counts) << "xisf" << quint64(7);
#endif
}

void ImageFileFuzzTest::damagedFilesAreReadOrTurnedAway()
{
    QFETCH(QByteArray, valid);
    QFETCH(QString, suffix);
    QFETCH(quint64, seed);
    QVERIFY(!valid.isEmpty());
    const bool fits = suffix == "fits";
    const bool xisf = suffix == "xisf";
    // XISF's header is its XML, after the signature and its length.
    const int headerBytes = fits   ? 2880
                            : xisf ? 16 + int(qFromLittleEndian<quint32>(valid.constData() + 8))
                                   : 64;
    const QString file = path("damaged." + suffix);
    std::mt19937_64 random(seed);
    int read = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const QByteArray damaged = Damaged(valid, headerBytes, fits || xisf, random);
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(damaged);
        }
        const auto result = imagefiles::ReadImageFile(file);
        const QString problem = CheckResult(result);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QString("seed %1, round %2: %3").arg(seed).arg(round).arg(problem)));
        read += result.ok() ? 1 : 0;
    }
    // Some damage leaves a readable file; had none been read, the files were broken from the
    // start and the readers never reached their deeper paths.
    QVERIFY2(read > 0, "no damaged file was read");
    QVERIFY2(read < kRounds, "every damaged file was read");
}

QTEST_GUILESS_MAIN(ImageFileFuzzTest)
#include "tst_ImageFileFuzz.moc"

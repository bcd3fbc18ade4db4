#include "BadFiles.h"
#include "FitsFixture.h"
#include "imagefiles/ImageFileLimits.h"
#include "imagefiles/ImageFileReader.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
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

// Header bytes matter most: in FITS the digits of the values, in PNG the chunk lengths and
// the size.
QByteArray Damaged(QByteArray bytes, int headerBytes, bool fits, std::mt19937_64 &random)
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
            bytes[at] = fits ? static_cast<char>("0123456789-+ .E'"[random() % 16])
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
}

void ImageFileFuzzTest::damagedFilesAreReadOrTurnedAway()
{
    QFETCH(QByteArray, valid);
    QFETCH(QString, suffix);
    QFETCH(quint64, seed);
    QVERIFY(!valid.isEmpty());
    const bool fits = suffix == "fits";
    const QString file = path("damaged." + suffix);
    std::mt19937_64 random(seed);
    int read = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const QByteArray damaged = Damaged(valid, fits ? 2880 : 64, fits, random);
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

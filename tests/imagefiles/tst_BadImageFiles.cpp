#include "BadFiles.h"
#include "FitsFixture.h"
#include "imagefiles/ImageFileReader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fitsio.h>

using badfiles::Card;

// Each bad file is turned away with a one-line reason, without a crash or a huge allocation.
class BadImageFilesTest : public QObject
{
    Q_OBJECT

  private slots:
    void turnedAwayWithAReason_data();
    void turnedAwayWithAReason();
    void missingAndNotAFile();
    void goodFileReadAfterBadOnes();

  private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QByteArray fitsWith(const std::function<void(FitsFixture &)> &build);
    QTemporaryDir dir_;
};

QByteArray BadImageFilesTest::fitsWith(const std::function<void(FitsFixture &)> &build)
{
    const QString scratch = path("scratch.fits");
    {
        FitsFixture fits(scratch);
        build(fits);
        if (!fits.finish().empty())
            return {};
    }
    QFile file(scratch);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void BadImageFilesTest::turnedAwayWithAReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a word of the expected reason

    const QByteArray fits = badfiles::ValidFits(path("valid.fits"), 12, 10);
    const QByteArray png = badfiles::ValidPng(40, 30);
    const QStringList simple = {Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "2")};

    QTest::newRow("empty") << "empty.fits" << QByteArray() << "empty";
    QTest::newRow("FITS cut in its header") << "cut-header.fits" << fits.left(1000) << "FITS";
    QTest::newRow("FITS cut in its data")
        << "cut-data.fits" << fits.left(2880 + 100) << "truncated";
    QTest::newRow("FITS header of garbage")
        << "garbage.fits" << badfiles::Card("SIMPLE", "T").toLatin1().leftJustified(2880, '\x07')
        << "FITS";
    QTest::newRow("FITS of 10^9 x 10^9 pixels")
        << "huge.fits"
        << HandWrittenFits(
               simple + QStringList{Card("NAXIS1", "1000000000"), Card("NAXIS2", "1000000000")},
               2880)
        << "too large";
    QTest::newRow("FITS one row of 10^9 pixels")
        << "long.fits"
        << HandWrittenFits(simple + QStringList{Card("NAXIS1", "1000000000"), Card("NAXIS2", "1")},
                           2880)
        << "too large";
    QTest::newRow("FITS of negative size")
        << "negative.fits"
        << HandWrittenFits(simple + QStringList{Card("NAXIS1", "-640"), Card("NAXIS2", "480")},
                           2880)
        << "NAXIS";
    QTest::newRow("FITS with only a table")
        << "table.fits" << fitsWith([](FitsFixture &f) { f.emptyPrimary().table(); }) << "table";
    QTest::newRow("FITS table of ten million columns")
        << "columns.fits" << badfiles::TableClaimingColumns(10'000'000) << "columns";
    // libtiff would size one strip from these before Qt's allocation limit saw it: 9.5 GB for
    // the first, 4 GB for the second.
    QTest::newRow("TIFF of 63,744 samples a pixel")
        << "samples.tif" << badfiles::TiffClaiming(18759, 92, 63744, 8) << "samples";
    QTest::newRow("TIFF of one 4 GB strip")
        << "strip.tif" << badfiles::TiffClaiming(100000, 10000, 4, 10000) << "MB";
    QTest::newRow("FITS without an image")
        << "nothing.fits" << fitsWith([](FitsFixture &f) { f.emptyPrimary(); }) << "no image";
    QTest::newRow("FITS of one pixel") << "one.fits"
                                       << fitsWith(
                                              [](FitsFixture &f) {
                                                  f.image(SHORT_IMG, {1, 1}, {5});
                                              })
                                       << "too small";
    QTest::newRow("FITS of one dimension")
        << "line.fits"
        << fitsWith([](FitsFixture &f) { f.image(SHORT_IMG, {100}, CountingValues(100, 0)); })
        << "two";
    QTest::newRow("FITS cube of five planes")
        << "cube.fits"
        << fitsWith(
               [](FitsFixture &f) {
                   f.image(SHORT_IMG, {12, 10, 5}, CountingValues(600, 0));
               })
        << "planes";
    QTest::newRow("FITS all NaN")
        << "nan.fits"
        << fitsWith(
               [](FitsFixture &f) {
                   f.image(FLOAT_IMG, {12, 10}, std::vector<double>(120, std::nan("")));
               })
        << "no usable pixels";
    QTest::newRow("FITS all infinite")
        << "inf.fits"
        << fitsWith(
               [](FitsFixture &f) {
                   f.image(DOUBLE_IMG, {12, 10}, std::vector<double>(120, INFINITY));
               })
        << "no usable pixels";
    QTest::newRow("PNG cut short") << "cut.png" << png.left(png.size() / 2) << "PNG";
    QTest::newRow("PNG cut in its header") << "cut-header.png" << png.left(20) << "PNG";
    QByteArray damaged = png;
    damaged[20] = '\x7f'; // the height, under a checksum that no longer matches
    QTest::newRow("PNG with a damaged header") << "damaged.png" << damaged << "PNG";
    // libpng itself refuses sides over a million; below that the size check must catch it.
    QTest::newRow("PNG of 10^9 x 10^9 pixels")
        << "huge.png" << badfiles::PngHeaderClaiming(1000000000, 1000000000) << "PNG";
    QTest::newRow("PNG of 10^5 x 10^5 pixels")
        << "large.png" << badfiles::PngHeaderClaiming(100000, 100000) << "too large";
    QTest::newRow("PNG of one pixel") << "one.png" << badfiles::ValidPng(1, 1) << "too small";
    QTest::newRow("text named .png")
        << "notes.png" << QByteArray("these are not pixels\n") << "not an image file";
    QTest::newRow("GIF") << "picture.gif"
                         << QByteArray::fromHex("47494638396101000100800000000000ffffff2c0000000001"
                                                "0001000002024401003b")
                         << "GIF";
}

void BadImageFilesTest::turnedAwayWithAReason()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString file = path(name);
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const auto result = imagefiles::ReadImageFile(file);
    QVERIFY2(!result.ok(), "read a bad file as an image");
    const QString error = QString::fromStdString(result.error);
    QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
    QVERIFY2(!error.contains('\n'), qPrintable(error));
    QVERIFY(result.image.pixels.empty());
}

void BadImageFilesTest::missingAndNotAFile()
{
    auto error = [](const QString &file)
    {
        return QString::fromStdString(imagefiles::ReadImageFile(file).error);
    };
    QVERIFY(error(path("no-such.fits")).contains("no such file"));
    QVERIFY(error(dir_.path()).contains("directory"));
    // A device never ends; it must not be read at all.
    if (QFile::exists("/dev/zero"))
        QVERIFY(error("/dev/zero").contains("not a regular file"));
}

void BadImageFilesTest::goodFileReadAfterBadOnes()
{
    // Nothing a bad file does to cfitsio's or Qt's state spoils the next file.
    const QString good = path("good.fits");
    {
        QFile out(good);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(badfiles::ValidFits(path("scratch.fits"), 12, 10));
    }
    const QString cut = path("cut.fits");
    {
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(badfiles::ValidFits(path("scratch.fits"), 12, 10).left(3000));
    }
    for (int round = 0; round < 3; ++round)
    {
        QVERIFY(!imagefiles::ReadImageFile(cut).ok());
        const auto result = imagefiles::ReadImageFile(good);
        QVERIFY2(result.ok(), result.error.c_str());
        QCOMPARE(result.image.at(0, 9), 100.0f);
    }
}

QTEST_GUILESS_MAIN(BadImageFilesTest)
#include "tst_BadImageFiles.moc"

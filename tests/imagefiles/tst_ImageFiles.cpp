#include "FitsFixture.h"
#include "focus/Luminance.h"
#include "imagefiles/ImageFileReader.h"
#include "imagefiles/QtImageFileReader.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fitsio.h>

using imagefiles::ReadImageFile;

namespace
{

constexpr int kWidth = 12;
constexpr int kHeight = 10;

// Where the value of FITS pixel (column i, file row r, first row at the bottom) is found in a
// frame read top-down.
float FitsPixelAt(const focus::FocusImage &image, int i, int fileRow, bool topDown = false)
{
    return image.at(i, topDown ? fileRow : image.height - 1 - fileRow);
}

} // namespace

class ImageFilesTest : public QObject
{
    Q_OBJECT

  private slots:
    void fitsDataTypesAndScaling_data();
    void fitsDataTypesAndScaling();
    void fitsRowOrder_data();
    void fitsRowOrder();
    void fitsFirstImageHdu_data();
    void fitsFirstImageHdu();
    void fitsTileCompressed_data();
    void fitsTileCompressed();
    void fitsColourCubeToLuminance();
    void fitsColourCubeOverManyBlocks_data();
    void fitsColourCubeOverManyBlocks();
    void fitsBlankAndNonFinitePixelsAreIgnored();
    void fitsNameIsTakenLiterally();
    void qtFormatsKeepTheirValues_data();
    void qtFormatsKeepTheirValues();
    void colourImageToLuminance();
    void jpegReadsCloseToItsSource();

  private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void ImageFilesTest::fitsDataTypesAndScaling_data()
{
    QTest::addColumn<int>("bitpix");
    QTest::addColumn<double>("bscale");
    QTest::addColumn<double>("bzero");
    QTest::addColumn<double>("firstRaw");

    QTest::newRow("8-bit") << int(BYTE_IMG) << 1.0 << 0.0 << 0.0;
    QTest::newRow("8-bit scaled") << int(BYTE_IMG) << 0.5 << -3.25 << 100.0;
    QTest::newRow("16-bit unsigned") << int(SHORT_IMG) << 1.0 << 32768.0 << 32000.0;
    QTest::newRow("16-bit scaled") << int(SHORT_IMG) << 2.0 << -1000.0 << -500.0;
    // Raw values a float cannot hold exactly: the offset must be applied before narrowing.
    QTest::newRow("32-bit unsigned") << int(LONG_IMG) << 1.0 << 2147483648.0 << -2147483000.0;
    QTest::newRow("64-bit offset") << int(LONGLONG_IMG) << 1.0 << 1e12 << -1e12 + 5.0;
    QTest::newRow("32-bit float") << int(FLOAT_IMG) << 1.0 << 0.0 << -7.5;
    QTest::newRow("64-bit float scaled") << int(DOUBLE_IMG) << 0.25 << 10.0 << 1000.0;
}

void ImageFilesTest::fitsDataTypesAndScaling()
{
    QFETCH(int, bitpix);
    QFETCH(double, bscale);
    QFETCH(double, bzero);
    QFETCH(double, firstRaw);
    const QString file = path("types.fits");
    const std::vector<double> raw = CountingValues(kWidth * kHeight, firstRaw);
    QCOMPARE(FitsFixture(file).image(bitpix, {kWidth, kHeight}, raw, bscale, bzero).finish(),
             std::string());

    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.width, kWidth);
    QCOMPARE(result.image.height, kHeight);
    QVERIFY(result.image.ignore.empty());
    for (int r = 0; r < kHeight; ++r)
        for (int i = 0; i < kWidth; ++i)
        {
            const double expected = bscale * raw[static_cast<std::size_t>(r * kWidth + i)] + bzero;
            QCOMPARE(FitsPixelAt(result.image, i, r), static_cast<float>(expected));
        }
}

void ImageFilesTest::fitsRowOrder_data()
{
    QTest::addColumn<QString>("rowOrder");
    QTest::addColumn<bool>("topDown");
    QTest::newRow("no keyword: first row at the bottom") << QString() << false;
    QTest::newRow("BOTTOM-UP") << "BOTTOM-UP" << false;
    QTest::newRow("TOP-DOWN") << "TOP-DOWN" << true;
}

void ImageFilesTest::fitsRowOrder()
{
    QFETCH(QString, rowOrder);
    QFETCH(bool, topDown);
    const QString file = path("order.fits");
    FitsFixture fits(file);
    fits.image(SHORT_IMG, {kWidth, kHeight}, CountingValues(kWidth * kHeight, 0));
    if (!rowOrder.isEmpty())
        fits.stringKey("ROWORDER", rowOrder.toLatin1().constData());
    QCOMPARE(fits.finish(), std::string());

    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    // The file's first value (column 0, file row 0) and one off the diagonal.
    QCOMPARE(result.image.at(0, topDown ? 0 : kHeight - 1), 0.0f);
    QCOMPARE(result.image.at(3, topDown ? 2 : kHeight - 3), float(2 * kWidth + 3));
}

void ImageFilesTest::fitsFirstImageHdu_data()
{
    QTest::addColumn<bool>("emptyPrimary");
    QTest::addColumn<int>("tablesBefore");
    QTest::newRow("image in the primary HDU") << false << 0;
    QTest::newRow("after an empty primary") << true << 0;
    QTest::newRow("after an empty primary and a table") << true << 1;
}

void ImageFilesTest::fitsFirstImageHdu()
{
    QFETCH(bool, emptyPrimary);
    QFETCH(int, tablesBefore);
    const QString file = path("hdus.fits");
    FitsFixture fits(file);
    if (emptyPrimary)
        fits.emptyPrimary();
    for (int i = 0; i < tablesBefore; ++i)
        fits.table();
    fits.image(FLOAT_IMG, {kWidth, kHeight}, CountingValues(kWidth * kHeight, 1000));
    // A second image after the first is not the one read.
    fits.image(FLOAT_IMG, {kWidth, kHeight}, CountingValues(kWidth * kHeight, -50));
    QCOMPARE(fits.finish(), std::string());

    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(FitsPixelAt(result.image, 0, 0), 1000.0f);
}

void ImageFilesTest::fitsTileCompressed_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("bitpix");
    QTest::addColumn<double>("bzero");
    // 32-bit: cfitsio will not compress 16-bit images from the fixture's double values.
    QTest::newRow("Rice, 32-bit unsigned") << int(RICE_1) << int(LONG_IMG) << 2147483648.0;
    QTest::newRow("gzip") << int(GZIP_1) << int(LONG_IMG) << 0.0;
    QTest::newRow("shuffled gzip") << int(GZIP_2) << int(LONG_IMG) << 0.0;
    QTest::newRow("HCOMPRESS") << int(HCOMPRESS_1) << int(LONG_IMG) << 0.0;
}

// Lossless for integers: every value must come back exactly, with its offset applied.
void ImageFilesTest::fitsTileCompressed()
{
    QFETCH(int, compression);
    QFETCH(int, bitpix);
    QFETCH(double, bzero);
    const QString file = path("compressed.fits.fz");
    const std::vector<double> raw = CountingValues(kWidth * kHeight, -20);
    const std::string written = FitsFixture(file)
                                    .compressed(compression)
                                    .image(bitpix, {kWidth, kHeight}, raw, 1.0, bzero)
                                    .finish();
    QVERIFY2(written.empty(), written.c_str());

    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.width, kWidth);
    QCOMPARE(result.image.height, kHeight);
    for (int r = 0; r < kHeight; ++r)
        for (int i = 0; i < kWidth; ++i)
            QCOMPARE(FitsPixelAt(result.image, i, r),
                     static_cast<float>(raw[static_cast<std::size_t>(r * kWidth + i)] + bzero));
}

void ImageFilesTest::fitsColourCubeToLuminance()
{
    const QString file = path("colour.fits");
    std::vector<double> raw;
    for (double plane : {1000.0, 2000.0, 4000.0}) // red, green, blue
        for (int i = 0; i < kWidth * kHeight; ++i)
            raw.push_back(plane + i);
    QCOMPARE(FitsFixture(file).image(SHORT_IMG, {kWidth, kHeight, 3}, raw, 1.0, 32768.0).finish(),
             std::string());

    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.width, kWidth);
    QCOMPARE(result.image.height, kHeight);
    // File row 1, column 2 is file value 14 of each plane, in the second row from the bottom.
    const double offset = 32768.0 + 14.0;
    const double expected =
        0.2126 * (1000 + offset) + 0.7152 * (2000 + offset) + 0.0722 * (4000 + offset);
    QVERIFY(std::abs(FitsPixelAt(result.image, 2, 1) - expected) < 0.01);
}

void ImageFilesTest::fitsColourCubeOverManyBlocks_data()
{
    QTest::addColumn<bool>("grey");
    QTest::newRow("grey planes") << true;
    QTest::newRow("colour planes") << false;
}

void ImageFilesTest::fitsColourCubeOverManyBlocks()
{
    // Rows so long that the reader takes a few at a time: each pixel's three planes must come
    // from the same file row, whichever block it falls in, and a grey cube must read exactly
    // as its grey. A blank in one plane leaves that pixel out.
    QFETCH(bool, grey);
    constexpr long width = 40000;
    constexpr long height = 15;
    const QString file = path("wide-colour.fits");
    std::vector<double> raw;
    for (int plane = 0; plane < 3; ++plane)
        for (long i = 0; i < width * height; ++i)
            raw.push_back(grey ? 0.25 * i : 0.25 * i + 1000.0 * plane);
    const long blankAt = 9 * width + 7; // file row 9, column 7: a block other than the first
    raw[static_cast<std::size_t>(width * height + blankAt)] = std::nan("");
    QCOMPARE(FitsFixture(file).image(DOUBLE_IMG, {width, height, 3}, raw).finish(), std::string());

    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    for (long r = 0; r < height; ++r)
        for (long i = 0; i < width; ++i)
        {
            const std::size_t at = static_cast<std::size_t>(r * width + i);
            const float read = FitsPixelAt(result.image, int(i), int(r));
            const int row = result.image.height - 1 - int(r);
            if (static_cast<long>(at) == blankAt)
            {
                QVERIFY2(result.image.ignored(int(i), row), "the pixel blank in one plane");
                continue;
            }
            QVERIFY(!result.image.ignored(int(i), row));
            const std::size_t plane = static_cast<std::size_t>(width * height);
            const float expected =
                static_cast<float>(focus::Luminance(raw[at], raw[plane + at], raw[2 * plane + at]));
            if (read != expected || (grey && read != static_cast<float>(raw[at])))
                QFAIL(qPrintable(QStringLiteral("file row %1, column %2: %3, expected %4")
                                     .arg(r)
                                     .arg(i)
                                     .arg(double(read), 0, 'g', 9)
                                     .arg(double(expected), 0, 'g', 9)));
        }
}

void ImageFilesTest::fitsBlankAndNonFinitePixelsAreIgnored()
{
    // Floating point: NaN and both infinities.
    const QString floats = path("nan.fits");
    std::vector<double> raw(kWidth * kHeight, 100.0);
    raw[0] = std::nan("");
    raw[5] = INFINITY;
    raw[7] = -INFINITY;
    QCOMPARE(FitsFixture(floats).image(FLOAT_IMG, {kWidth, kHeight}, raw).finish(), std::string());
    auto result = ReadImageFile(floats);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.ignore.size(), result.image.pixels.size());
    for (int i : {0, 5, 7})
    {
        QVERIFY(result.image.ignored(i, kHeight - 1));
        QCOMPARE(FitsPixelAt(result.image, i, 0), 100.0f); // the sky's level, not NaN
    }
    QVERIFY(!result.image.ignored(1, kHeight - 1));
    QCOMPARE(std::count(result.image.ignore.begin(), result.image.ignore.end(), 1), 3);

    // Integers: the BLANK value marks pixels without data.
    const QString integers = path("blank.fits");
    std::vector<double> counts(kWidth * kHeight, 7.0);
    counts[kWidth + 2] = -1;
    QCOMPARE(FitsFixture(integers)
                 .image(SHORT_IMG, {kWidth, kHeight}, counts)
                 .intKey("BLANK", -1)
                 .finish(),
             std::string());
    result = ReadImageFile(integers);
    QVERIFY2(result.ok(), result.error.c_str());
    QVERIFY(result.image.ignored(2, kHeight - 2));
    QCOMPARE(FitsPixelAt(result.image, 2, 1), 7.0f);
}

void ImageFilesTest::fitsNameIsTakenLiterally()
{
    // cfitsio's extended syntax would read the brackets as a filter expression.
    const QString file = path("frame[1].fits");
    QCOMPARE(FitsFixture(file)
                 .image(SHORT_IMG, {kWidth, kHeight}, CountingValues(kWidth * kHeight, 3))
                 .finish(),
             std::string());
    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(FitsPixelAt(result.image, 0, 0), 3.0f);
}

void ImageFilesTest::qtFormatsKeepTheirValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("imageFormat");
    QTest::addColumn<int>("base"); // well above 255 in 16 bits: the low byte alone is not enough

    QTest::newRow("PNG 8-bit grey")
        << "g8.png" << QByteArray("png") << int(QImage::Format_Grayscale8) << 10;
    QTest::newRow("PNG 16-bit grey")
        << "g16.png" << QByteArray("png") << int(QImage::Format_Grayscale16) << 40000;
    QTest::newRow("PNG 16-bit colour")
        << "c16.png" << QByteArray("png") << int(QImage::Format_RGBA64) << 50000;
    QTest::newRow("TIFF 16-bit grey")
        << "g16.tiff" << QByteArray("tiff") << int(QImage::Format_Grayscale16) << 30000;
    QTest::newRow("BMP") << "c8.bmp" << QByteArray("bmp") << int(QImage::Format_RGB32) << 20;
}

void ImageFilesTest::qtFormatsKeepTheirValues()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, imageFormat);
    QFETCH(int, base);
    const bool sixteen = base > 255;
    QImage image(kWidth, kHeight, QImage::Format(imageFormat));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // Grey in every format, so the value comes back exactly.
            const int v = base + 3 * x + 19 * y;
            if (image.format() == QImage::Format_Grayscale16)
                reinterpret_cast<quint16 *>(image.scanLine(y))[x] = static_cast<quint16>(v);
            else if (image.format() == QImage::Format_Grayscale8)
                image.scanLine(y)[x] = static_cast<uchar>(v);
            else if (sixteen)
                image.setPixelColor(x, y, QColor::fromRgba64(v, v, v));
            else
                image.setPixel(x, y, qRgb(v, v, v));
        }
    const QString file = path(name);
    QVERIFY(image.save(file, format.constData()));

    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.width, kWidth);
    QCOMPARE(result.image.height, kHeight);
    QCOMPARE(result.image.at(0, 0), float(base));
    QCOMPARE(result.image.at(5, 7), float(base + 3 * 5 + 19 * 7));

    // The same bytes from memory read as the same frame.
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const auto fromMemory = imagefiles::ReadQtImageData(saved.readAll());
    QVERIFY2(fromMemory.ok(), fromMemory.error.c_str());
    QCOMPARE(fromMemory.image.width, kWidth);
    QVERIFY(fromMemory.image.pixels == result.image.pixels);
}

void ImageFilesTest::colourImageToLuminance()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    image.setPixelColor(1, 2, QColor(0, 0, 255));
    const QString file = path("colour.png");
    QVERIFY(image.save(file, "png"));
    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QVERIFY(std::abs(result.image.at(0, 0) - (0.2126 * 200 + 0.7152 * 100 + 0.0722 * 50)) < 1e-3);
    QVERIFY(std::abs(result.image.at(1, 2) - 0.0722 * 255) < 1e-3);
}

void ImageFilesTest::jpegReadsCloseToItsSource()
{
    QImage image(64, 48, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = static_cast<uchar>(40 + 2 * x + y);
    const QString file = path("grey.jpg");
    QVERIFY(image.save(file, "jpeg", 95));
    const auto result = ReadImageFile(file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(result.image.width, 64);
    QCOMPARE(result.image.height, 48);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{20, 30}, std::pair{63, 47}})
        QVERIFY2(std::abs(result.image.at(x, y) - (40 + 2 * x + y)) <= 3,
                 qPrintable(QString("(%1, %2) reads %3").arg(x).arg(y).arg(result.image.at(x, y))));
}

QTEST_GUILESS_MAIN(ImageFilesTest)
#include "tst_ImageFiles.moc"

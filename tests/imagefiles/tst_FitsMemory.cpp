#include "BadFiles.h"
#include "FitsFixture.h"
#include "imagefiles/FitsFileReader.h"
#include "imagefiles/ImageFileReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fitsio.h>
#include <random>

using badfiles::Card;

// Frames that arrive over the network as FITS in memory: read exactly as the same bytes in a
// file, optics taken from the header, and damaged or hostile buffers turned away in one line.
class FitsMemoryTest : public QObject
{
    Q_OBJECT

  private slots:
    void readsAsTheSameFileWould();
    void opticsFromTheHeader();
    void damagedBuffersTurnedAway_data();
    void damagedBuffersTurnedAway();
    void everyTruncationTurnedAway();

  private:
    QByteArray fitsWith(const std::function<void(FitsFixture &)> &build);
    QTemporaryDir dir_;
};

QByteArray FitsMemoryTest::fitsWith(const std::function<void(FitsFixture &)> &build)
{
    const QString scratch = dir_.filePath("scratch.fits");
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

void FitsMemoryTest::readsAsTheSameFileWould()
{
    const QString path = dir_.filePath("frame.fits");
    const QByteArray bytes = fitsWith(
        [](FitsFixture &f) {
            f.image(SHORT_IMG, {16, 12}, CountingValues(16 * 12, -50), 2.0, 32768.0);
        });
    QVERIFY(!bytes.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const imagefiles::ImageFileResult fromFile = imagefiles::ReadImageFile(path);
    const imagefiles::FitsMemoryResult fromMemory =
        imagefiles::ReadFitsMemory(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QVERIFY2(fromMemory.frame.ok(), fromMemory.frame.error.c_str());
    QVERIFY(fromFile.ok());
    QCOMPARE(fromMemory.frame.image.width, fromFile.image.width);
    QCOMPARE(fromMemory.frame.image.height, fromFile.image.height);
    QVERIFY(fromMemory.frame.image.pixels == fromFile.image.pixels);
    QVERIFY(!fromMemory.optics.pixelSizeMicrons);
}

void FitsMemoryTest::opticsFromTheHeader()
{
    // Values that make no sense (zero, negative) are as good as absent.
    const QByteArray bytes = fitsWith(
        [](FitsFixture &f)
        {
            f.image(SHORT_IMG, {16, 12}, CountingValues(16 * 12, 0));
            f.stringKey("XPIXSZ", "x").intKey("FOCALLEN", 800).intKey("APTDIA", -1);
        });
    // A word is not a pixel size.
    const imagefiles::FitsMemoryResult result =
        imagefiles::ReadFitsMemory(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QVERIFY2(result.frame.ok(), result.frame.error.c_str());
    QVERIFY(!result.optics.pixelSizeMicrons);
    QCOMPARE(result.optics.focalLengthMillimetres.value_or(0), 800.0);
    QVERIFY(!result.optics.apertureMillimetres);

    QByteArray withPixels = HandWrittenFits(
        {Card("SIMPLE", "T"), Card("BITPIX", "8"), Card("NAXIS", "2"), Card("NAXIS1", "16"),
         Card("NAXIS2", "16"), Card("XPIXSZ", "3.76"), Card("APTDIA", "200.")},
        16 * 16);
    const imagefiles::FitsMemoryResult hand = imagefiles::ReadFitsMemory(
        withPixels.constData(), static_cast<std::size_t>(withPixels.size()));
    QVERIFY2(hand.frame.ok(), hand.frame.error.c_str());
    QCOMPARE(hand.optics.pixelSizeMicrons.value_or(0), 3.76);
    QCOMPARE(hand.optics.apertureMillimetres.value_or(0), 200.0);
}

void FitsMemoryTest::damagedBuffersTurnedAway_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a word of the expected reason

    const QByteArray fits = badfiles::ValidFits(dir_.filePath("valid.fits"), 64, 48);
    const QStringList simple = {Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "2")};
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("cut in the header") << fits.left(1000) << "FITS";
    QTest::newRow("cut in the data") << fits.left(2880 + 100) << "truncated";
    QTest::newRow("not FITS at all") << QByteArray(5760, 'x') << "FITS";
    // A header claiming a frame far larger than any sensor, with no data behind it: refused
    // before anything is allocated.
    QTest::newRow("claims a billion pixels")
        << HandWrittenFits(simple + QStringList{Card("NAXIS1", "100000"), Card("NAXIS2", "10000")},
                           0)
        << "large";
    QTest::newRow("claims more data than sent")
        << HandWrittenFits(simple + QStringList{Card("NAXIS1", "4000"), Card("NAXIS2", "3000")},
                           2880)
        << "truncated";
    QTest::newRow("negative axis")
        << HandWrittenFits(simple + QStringList{Card("NAXIS1", "-5"), Card("NAXIS2", "10")}, 2880)
        << "FITS";
    // Ten million columns would have cfitsio allocate gigabytes of column descriptors.
    QTest::newRow("a table of ten million columns")
        << badfiles::TableClaimingColumns(10'000'000) << "columns";
    QTest::newRow("a table of negative columns") << badfiles::TableClaimingColumns(-3) << "columns";
    // An extension header that runs into the end of the buffer: cfitsio would read on with
    // values it makes up for the cards it lacks.
    QByteArray endless = badfiles::TableClaimingColumns(1);
    endless.replace(endless.indexOf("END     ", 2880), 8, "COMMENT ");
    QTest::newRow("an extension header without END") << endless << "END";
    // cfitsio 4.2.0 refuses such a row width, then reads the table on with a column count it
    // never read.
    QByteArray oddRow = badfiles::TableClaimingColumns(1);
    oddRow.replace(oddRow.indexOf("NAXIS1  =", 2880) + 27, 3, "4.5");
    QTest::newRow("a table row width that is not whole") << oddRow << "NAXIS1";
    // A long string value with a doubled quote where cfitsio 4.2.0's value buffer ends: it
    // writes past the buffer, on the stack, while reading the card (AddressSanitizer builds
    // report it).
    QTest::newRow("a doubled quote where a string fills its buffer")
        << HandWrittenFits({Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "0"),
                            "A= '" + QString(68, 'x') + "''"},
                           0)
        << "string";
    // cfitsio 4.2.0 reads a table's first cards by position; a bad character in its TFIELDS
    // card, and it reads the table on with a column count it never read (uninitialised).
    QByteArray badColumnsCard = badfiles::TableClaimingColumns(1);
    badColumnsCard[badColumnsCard.indexOf("TFIELDS ", 2880) + 3] = '\xff';
    QTest::newRow("a table whose TFIELDS card is garbled")
        << badColumnsCard << "cards FITS requires";
    // cfitsio reads A3DTABLE, the binary table's old name, as one.
    QByteArray oldName = badColumnsCard;
    oldName.replace(oldName.indexOf("'BINTABLE'", 2880), 10, "'A3DTABLE'");
    QTest::newRow("an old-named table whose TFIELDS card is garbled")
        << oldName << "cards FITS requires";
    QByteArray odd = badfiles::TableClaimingColumns(1);
    odd.replace(2880, 11, "XTENSION  '");
    QTest::newRow("an extension's first card askew") << odd << "XTENSION";
    // cfitsio places the pixels after PCOUNT parameters, beyond the buffer, and its memory
    // driver (4.2.0) reads there without checking.
    QTest::newRow("a PCOUNT that puts the pixels past the end")
        << HandWrittenFits(simple + QStringList{Card("NAXIS1", "12"), Card("NAXIS2", "20"),
                                                Card("PCOUNT", "2147483647"), Card("GCOUNT", "1")},
                           2880)
        << "truncated";
    // cfitsio quotes the card it stumbles on; its line break must not reach the message.
    QTest::newRow("a line break in a quoted card")
        << HandWrittenFits({Card("SIMPLE", "T"), "Z\nNAXIS = 2"}, 0) << "BITPIX";
}

void FitsMemoryTest::damagedBuffersTurnedAway()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const imagefiles::FitsMemoryResult result =
        imagefiles::ReadFitsMemory(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QVERIFY(!result.frame.ok());
    const QString error = QString::fromStdString(result.frame.error);
    QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
    QVERIFY2(!error.contains('\n'), qPrintable(error));
}

// A frame cut anywhere before the end of its pixels is refused (the data check must see every cut),
// and never read beyond the bytes given: the buffer is copied to a heap block of exactly that size,
// so that AddressSanitizer builds catch any overread.
void FitsMemoryTest::everyTruncationTurnedAway()
{
    const QByteArray fits = badfiles::ValidFits(dir_.filePath("cut.fits"), 40, 30);
    const int pixelsEnd = 2880 + 40 * 30 * 2; // one header block, then 16-bit pixels
    std::mt19937 random(17);
    std::uniform_int_distribution<int> cut(0, pixelsEnd - 1);
    for (int trial = 0; trial < 200; ++trial)
    {
        const int length = trial < 3 ? trial : cut(random);
        std::vector<char> exact(fits.constData(), fits.constData() + length);
        const imagefiles::FitsMemoryResult result =
            imagefiles::ReadFitsMemory(exact.data(), exact.size());
        QVERIFY2(!result.frame.ok(), qPrintable(QString("cut at %1 read").arg(length)));
        QVERIFY(result.frame.error.find('\n') == std::string::npos);
    }
    std::vector<char> whole(fits.constData(), fits.constData() + pixelsEnd);
    QVERIFY(imagefiles::ReadFitsMemory(whole.data(), whole.size()).frame.ok());
}

QTEST_GUILESS_MAIN(FitsMemoryTest)
#include "tst_FitsMemory.moc"

// What the INDI focus device makes of a camera's frames, without a server: the series' sign
// and running mean, the defocus where the optics are known, the command line's reason words,
// and the snooped BLOB messages that carry (or fail to carry) a frame.
#include "FitsFixture.h"
#include "indidriver/FrameSeriesReader.h"
#include "indidriver/SnoopedBlob.h"
#include "support/focus/AnalyticFrame.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fitsio.h>
#include <lilxml.h>
#include <memory>

using devices::CameraFrame;
using indidriver::FrameSeriesReader;
using indidriver::SeriesReading;
using indidriver::SnoopedMessage;

namespace
{

// Builds a frame as if already decoded, with a known angle and focus error. The seed sets the
// noise, so frames meant to be independent need different seeds. The optics are left alone here; a
// test that wants a pixel size in the frame sets it afterwards.
CameraFrame PatternFrame(double phi, double focusError, std::uint64_t seed = 1)
{
    focustest::AnalyticFrameLayout frameShape;
    frameShape.phiCentral = phi;
    frameShape.focusError = focusError;
    frameShape.readNoise = 6.0;
    frameShape.seed = seed;
    CameraFrame frame;
    frame.outcome = CameraFrame::Outcome::Frame;
    frame.image = focustest::MakeAnalyticFrame(frameShape);
    return frame;
}

// With both peaks at zero there is no star to find, yet the outcome is still Frame. The reader
// therefore has to reject it from the pixels, not from a failed decoding.
CameraFrame BlankFrame()
{
    focustest::AnalyticFrameLayout frameShape;
    frameShape.spikePeak = 0.0;
    frameShape.corePeak = 0.0;
    frameShape.readNoise = 6.0;
    CameraFrame frame;
    frame.outcome = CameraFrame::Outcome::Frame;
    frame.image = focustest::MakeAnalyticFrame(frameShape);
    return frame;
}

// The generator folds the central spike's angle into [0, 180) and draws e along the normal
// there; one telescope's pattern at `phi` has e along the normal at `phi` itself.
double AlongFoldedNormal(double phi, double e)
{
    // Counts the half turns below phi: an even count keeps e, an odd one negates it. So 179.6
    // gives 0 and e, 180.2 gives 1 and -e, 360 gives 2 and e again. Floor matters below zero: -10
    // gives -1, which is odd, where truncation would give 0.
    return std::fmod(std::abs(std::floor(phi / 180.0)), 2.0) == 0.0 ? e : -e;
}

// Covered by its sigma, with room for three.
bool Covers(double value, double sigma, double truth)
{
    // With sigma 0.1 and truth 2.0, values from about 1.7 to 2.3 pass. A NaN value or sigma fails,
    // since the comparison is then false.
    return std::abs(value - truth) <= 3.0 * sigma;
}

struct XmlDeleter
{
    void operator()(XMLEle *e) const { delXMLEle(e); }
};
using Xml = std::unique_ptr<XMLEle, XmlDeleter>;

// Returns the first complete element and ignores text after it; the caller owns the whole tree.
// The result is null if no element was completed, so check it before use.
Xml ParseXml(const QByteArray &text)
{
    LilXML *parser = newLilXML();
    char error[1024] = {};
    XMLEle *root = nullptr;
    // The parser takes one character at a time and returns null until the outermost element
    // closes.
    for (char c : text)
        if ((root = readXMLEle(parser, c, error)))
            break;
    delLilXML(parser);
    return Xml(root);
}

// Both arguments go in unescaped, so the caller supplies the quotes around attribute values and
// content that is valid inside an element.
QByteArray BlobMessage(const QByteArray &attributes, const QByteArray &content)
{
    return "<setBLOBVector device=\"Camera\" name=\"CCD1\" state=\"Ok\"><oneBLOB name=\"CCD1\" " +
           attributes + ">" + content + "</oneBLOB></setBLOBVector>";
}

} // namespace

// Qt Test runs the slots on one object and pairs each _data slot with its test by name, so the two
// must be renamed together. Each test makes its own FrameSeriesReader, so no series carries over
// from one to the next.
class FocusDeviceReadingTest : public QObject
{
    Q_OBJECT

  private slots:
    void oneSignThroughAHalfTurn();
    void meanForgetsALostStar();
    void anotherTargetStartsTheMeanAgain();
    void framesWithoutAReadingGiveTheReasonAndNoNumbers_data();
    void framesWithoutAReadingGiveTheReasonAndNoNumbers();
    void defocusOnlyWhereTheOpticsAreKnown_data();
    void defocusOnlyWhereTheOpticsAreKnown();
    void snoopedMessages_data();
    void snoopedMessages();
    void fitsBlobReadWithTheCamerasPixelWhereTheHeaderHasNone();

  private:
    QByteArray fitsBytes(bool withPixelSize);
    // Holds the FITS files written by fitsBytes and removes them when the test object goes.
    QTemporaryDir dir_;
};

// A pattern turning through 180 degrees: the reader alone would flip e's sign at 0/180 and
// the mean would cancel towards a false "in focus".
void FocusDeviceReadingTest::oneSignThroughAHalfTurn()
{
    FrameSeriesReader reader;
    // As many as the frames below, so all four must still count in the last mean.
    reader.setMeanFrames(4);
    SeriesReading last;
    std::uint64_t seed = 1;
    for (double phi : {179.0, 179.6, 180.2, 180.8})
    {
        // The generator gets 2, 2, -2, -2 for the four angles, while the reader must report +2
        // each time. Without the sign carried over, the mean would be near 0.
        last = reader.read(PatternFrame(phi, AlongFoldedNormal(phi, 2.0), seed++));
        QVERIFY2(last.hasReading(), last.reason.c_str());
        QVERIFY2(Covers(last.report.reading.focusError, last.report.reading.focusErrorSigma, 2.0),
                 qPrintable(QString("phi %1: e %2").arg(phi).arg(last.report.reading.focusError)));
        QVERIFY(!last.signAfresh);
    }
    QCOMPARE(last.meanCount, 4);
    QVERIFY(last.mean && last.meanSigma);
    QVERIFY2(Covers(*last.mean, *last.meanSigma, 2.0), qPrintable(QString::number(*last.mean)));
    // The angle must go on past 180 with the series; folded, the last one would read about 0.8.
    QVERIFY(last.report.reading.phiCentral > 180.0);
}

void FocusDeviceReadingTest::meanForgetsALostStar()
{
    FrameSeriesReader reader;
    // A frame without a reading still takes a place in the window. After one good and two blank
    // frames the good one is the oldest of three; the third blank pushes it out.
    reader.setMeanFrames(3);
    QVERIFY(reader.read(PatternFrame(30.0, -1.5)).mean);
    SeriesReading r = reader.read(BlankFrame());
    QVERIFY(!r.hasReading());
    // A mean can exist while the newest frame has no reading, so the two have to be checked
    // separately.
    QVERIFY2(r.mean && Covers(*r.mean, *r.meanSigma, -1.5), "the mean keeps the recent reading");
    reader.read(BlankFrame());
    r = reader.read(BlankFrame());
    QVERIFY2(!r.mean, "no frame in the window gave a reading: no mean");
    QCOMPARE(r.meanCount, 0);
}

void FocusDeviceReadingTest::anotherTargetStartsTheMeanAgain()
{
    FrameSeriesReader reader;
    reader.read(PatternFrame(30.0, 2.0));
    reader.read(PatternFrame(30.2, 2.0, 2));
    // The angle jumps from 30.2 to 75 degrees, too far for the same series. Had the older readings
    // stayed, the mean would be near (2 + 2 - 1) / 3 = 1 instead of -1.
    const SeriesReading r = reader.read(PatternFrame(75.0, -1.0, 3));
    QVERIFY(r.signAfresh);
    QVERIFY2(r.signAfresh->find("another target") != std::string::npos, r.signAfresh->c_str());
    QCOMPARE(r.meanCount, 1);
    QVERIFY(Covers(*r.mean, *r.meanSigma, -1.0));
}

void FocusDeviceReadingTest::framesWithoutAReadingGiveTheReasonAndNoNumbers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reasonStart");
    QTest::newRow("no star") << 0 << "no_star: ";
    QTest::newRow("undecodable") << 1 << "unreadable: not a FITS file";
}

void FocusDeviceReadingTest::framesWithoutAReadingGiveTheReasonAndNoNumbers()
{
    QFETCH(int, kind);
    QFETCH(QString, reasonStart);
    CameraFrame frame = BlankFrame();
    if (kind == 1)
    {
        // The blank image stays in place, so the reason must come from the outcome: judged by its
        // pixels, this frame would give no_star.
        frame.outcome = CameraFrame::Outcome::Undecodable;
        frame.message = "not a FITS file";
    }
    FrameSeriesReader reader;
    // Ratio and pixel size are both known here, so a missing defocus can only come from the
    // missing reading.
    reader.setFocalRatio(5.0);
    reader.setPixelSizeMicrons(3.76);
    const SeriesReading r = reader.read(frame);
    QVERIFY(!r.hasReading());
    QVERIFY2(QString::fromStdString(r.reason).startsWith(reasonStart), r.reason.c_str());
    QVERIFY(!r.report.message.empty());
    QVERIFY(!r.mean);
    QVERIFY(!r.report.defocus);
}

void FocusDeviceReadingTest::defocusOnlyWhereTheOpticsAreKnown_data()
{
    QTest::addColumn<double>("headerPixel"); // 0: none in the frame
    QTest::addColumn<double>("userPixel");   // 0: not set
    QTest::addColumn<double>("userRatio");
    QTest::addColumn<double>("pixelUsed"); // 0: no defocus
    QTest::newRow("nothing known") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("pixel, no ratio") << 3.76 << 0.0 << 0.0 << 0.0;
    QTest::newRow("ratio, no pixel") << 0.0 << 0.0 << 5.0 << 0.0;
    QTest::newRow("frame's pixel and the ratio") << 3.76 << 0.0 << 5.0 << 3.76;
    QTest::newRow("the user's pixel wins") << 3.76 << 2.4 << 5.0 << 2.4;
}

void FocusDeviceReadingTest::defocusOnlyWhereTheOpticsAreKnown()
{
    QFETCH(double, headerPixel);
    QFETCH(double, userPixel);
    QFETCH(double, userRatio);
    QFETCH(double, pixelUsed);
    FrameSeriesReader reader;
    if (userPixel > 0)
        reader.setPixelSizeMicrons(userPixel);
    if (userRatio > 0)
        reader.setFocalRatio(userRatio);
    CameraFrame frame = PatternFrame(30.0, 2.0);
    // Set only when the row has a value, so that 0 in the table means an absent size and not a
    // size of zero.
    if (headerPixel > 0)
        frame.optics.pixelSizeMicrons = headerPixel;
    const SeriesReading r = reader.read(frame);
    QVERIFY(r.hasReading());
    QCOMPARE(r.report.defocus.has_value(), pixelUsed > 0);
    if (!r.report.defocus)
        return;
    autofocus::OpticsScale scale;
    scale.pixelSizeMicrons = pixelUsed;
    scale.focalRatio = userRatio;
    const focus::FocusReading &e = r.report.reading;
    // Converted from the reader's own numbers, so the comparison tests which pixel size and ratio
    // were chosen, not how exact the reading is.
    const autofocus::Defocus want =
        autofocus::DefocusUnits(scale).convert(e.focusError, e.focusErrorSigma, e.theta);
    QCOMPARE(r.report.defocus->microns, want.microns);
    QCOMPARE(r.report.defocus->sigmaMicrons, want.sigmaMicrons);
}

QByteArray FocusDeviceReadingTest::fitsBytes(bool withPixelSize)
{
    const QString path = dir_.filePath(withPixelSize ? "with.fits" : "without.fits");
    {
        // The inner block ends the fixture's life before the file is read back. If writing fails,
        // the result is empty, which the caller checks.
        FitsFixture fits(path);
        fits.image(SHORT_IMG, {16, 12}, CountingValues(16 * 12, 100));
        if (withPixelSize)
            fits.intKey("XPIXSZ", 5);
        if (!fits.finish().empty())
            return {};
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Every message a hostile or odd camera may send: a frame or the reason there is none.
void FocusDeviceReadingTest::snoopedMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    // The enumerator's integer value, so reordering SnoopedMessage::Kind changes what these rows
    // expect.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("decodeProblem"); // for a Frame: part of the decoding's reason
    // 16 bytes before encoding, matching the size="16" in the rows below; size counts decoded
    // bytes, not base64 characters.
    const QByteArray hello = QByteArray("hello, not FITS!").toBase64();
    QTest::newRow("a state change") << BlobMessage("size=\"0\" format=\"\"", "") << 0 << "";
    QTest::newRow("shared memory")
        << BlobMessage("size=\"1000\" format=\".fits\" attached=\"true\"", "") << 2 << "";
    // Seven base64 characters hold at most 5 whole bytes of the 16 announced.
    QTest::newRow("cut short") << BlobMessage("size=\"16\" format=\".fits\"", hello.left(7)) << 3
                               << "";
    QTest::newRow("not FITS") << BlobMessage("size=\"16\" format=\".fits\"", hello) << 1 << "FITS";
    // The content is the same as in the row above, so only the format can bring about the
    // different message.
    QTest::newRow("compressed") << BlobMessage("size=\"16\" format=\".fits.z\"", hello) << 1
                                << "set it to send FITS";
    QTest::newRow("a picture") << BlobMessage("size=\"16\" format=\".jpg\"", hello) << 1
                               << "sends '.jpg' frames";
    QTest::newRow("wrapped base64")
        << BlobMessage("size=\"16\" format=\".fits\"", hello.left(8) + "\n  " + hello.mid(8)) << 1
        << "FITS";
}

void FocusDeviceReadingTest::snoopedMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(int, kind);
    QFETCH(QString, decodeProblem);
    const Xml root = ParseXml(message);
    QVERIFY(root);
    const SnoopedMessage snooped = indidriver::BlobFromSnoop(root.get());
    QCOMPARE(static_cast<int>(snooped.kind), kind);
    if (snooped.kind == SnoopedMessage::Kind::Broken)
        QVERIFY(!snooped.problem.empty());
    if (snooped.kind != SnoopedMessage::Kind::Frame)
        return;
    // Compared byte for byte, which for the wrapped row shows that the line break and spaces
    // inside the base64 were skipped.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(snooped.blob.bytes.data()),
                        static_cast<int>(snooped.blob.bytes.size())),
             QByteArray("hello, not FITS!"));
    const CameraFrame frame = indidriver::DecodeBlobFrame("Camera", snooped.blob, std::nullopt);
    QCOMPARE(frame.outcome, CameraFrame::Outcome::Undecodable);
    QVERIFY2(QString::fromStdString(frame.message).contains(decodeProblem), frame.message.c_str());
    QVERIFY(frame.message.find('\n') == std::string::npos);
}

void FocusDeviceReadingTest::fitsBlobReadWithTheCamerasPixelWhereTheHeaderHasNone()
{
    // Without XPIXSZ the 7.52 passed to the decoder is used; with it, the header's 5 wins over the
    // same 7.52.
    for (bool header : {false, true})
    {
        const QByteArray fits = fitsBytes(header);
        QVERIFY(!fits.isEmpty());
        const Xml root = ParseXml(BlobMessage(
            "size=\"" + QByteArray::number(fits.size()) + "\" format=\".fits\"", fits.toBase64()));
        const SnoopedMessage snooped = indidriver::BlobFromSnoop(root.get());
        QCOMPARE(snooped.kind, SnoopedMessage::Kind::Frame);
        const CameraFrame frame = indidriver::DecodeBlobFrame("Camera", snooped.blob, 7.52);
        QCOMPARE(frame.outcome, CameraFrame::Outcome::Frame);
        QCOMPARE(frame.image.width, 16);
        QCOMPARE(frame.image.height, 12);
        QCOMPARE(frame.optics.pixelSizeMicrons.value_or(0), header ? 5.0 : 7.52);
    }
}

// Needs no display, as it runs on QCoreApplication. The .moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(FocusDeviceReadingTest)
#include "tst_FocusDeviceReading.moc"

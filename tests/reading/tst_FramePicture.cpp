#include "focus/FocusReader.h"
#include "reading/FramePicture.h"
#include "reading/StarCrop.h"
#include "support/focus/AnalyticFrame.h"

#include <QDir>
#include <QTest>
#include <cmath>
#include <numbers>

using reading::StarCrop;
using reading::Stretch;

namespace
{
focus::FocusImage Flat(int width, int height, float level)
{
    return focus::FocusImage(width, height, level);
}

focus::FocusReading ReadingAt(double x, double y, focus::ReadingStatus status)
{
    focus::FocusReading r;
    r.status = status;
    r.star = {x + 1.0, y + 1.0};
    r.crossing = {x, y};
    return r;
}

bool Orange(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) > 100 && qGreen(c) < 200 && qBlue(c) < 120;
}

// Whether any picture pixel within `radius` of (x, y) is orange.
bool OrangeNear(const QImage &picture, QPointF at, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
        {
            const QPoint p(qRound(at.x()) + dx, qRound(at.y()) + dy);
            if (picture.rect().contains(p) && Orange(picture.pixel(p)))
                return true;
        }
    return false;
}
} // namespace

// The frame around the star as the window and the page show it: the square cut about the
// right place, the levels stretched as chosen, clipped pixels marked, and the fitted lines
// drawn where the reading found the spikes.
class FramePictureTest : public QObject
{
    Q_OBJECT

  private slots:
    void cropsAboutTheCrossingInsideTheFrame_data();
    void cropsAboutTheCrossingInsideTheFrame();
    void narrowingKeepsThePlace();
    void stretchesPutTheLevelsWhereTheySay();
    void marksClippedAndIgnoredPixels();
    void drawsTheFittedLinesWhereTheSpikesAre();
    void drawsWhatWasSetAside();
};

void FramePictureTest::cropsAboutTheCrossingInsideTheFrame_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("status");
    QTest::addColumn<QRect>("crop"); // in the frame
    using S = focus::ReadingStatus;
    QTest::newRow("crossing in the middle")
        << 1000 << 800 << 500.0 << 300.0 << int(S::Ok) << QRect(372, 172, 256, 256);
    QTest::newRow("crossing near the corner")
        << 1000 << 800 << 20.0 << 790.0 << int(S::Ok) << QRect(0, 544, 256, 256);
    QTest::newRow("frame smaller than the crop")
        << 200 << 120 << 100.0 << 60.0 << int(S::Ok) << QRect(0, 0, 200, 120);
    // Without the pattern the star is the place (ReadingAt puts it 1 px off the crossing).
    QTest::newRow("a star without the pattern")
        << 1000 << 800 << 500.0 << 300.0 << int(S::NoPattern) << QRect(373, 173, 256, 256);
    QTest::newRow("no star: the middle")
        << 1000 << 800 << 10.0 << 10.0 << int(S::NoStar) << QRect(372, 272, 256, 256);
}

void FramePictureTest::cropsAboutTheCrossingInsideTheFrame()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, status);
    QFETCH(QRect, crop);
    focus::FocusImage frame = Flat(width, height, 0.0f);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            frame.at(i, j) = float(i + 10000 * j);
    const auto cut = reading::CropAroundStar(frame, ReadingAt(x, y, focus::ReadingStatus(status)));
    QCOMPARE(QRect(cut->origin, QSize(cut->image.width, cut->image.height)), crop);
    // The pixels are the frame's own at that place.
    QCOMPARE(cut->image.at(0, 0), frame.at(crop.x(), crop.y()));
    QCOMPARE(cut->image.at(cut->image.width - 1, cut->image.height - 1),
             frame.at(crop.right(), crop.bottom()));
}

void FramePictureTest::narrowingKeepsThePlace()
{
    focus::FocusImage frame = Flat(1000, 800, 1.0f);
    frame.ignore.assign(std::size_t(1000) * 800, 0);
    frame.ignore[std::size_t(300) * 1000 + 500] = 1;
    const auto wide =
        reading::CropAroundStar(frame, ReadingAt(500.0, 300.0, focus::ReadingStatus::Ok));
    const auto close = reading::Narrowed(wide, 32);
    QCOMPARE(close->origin, QPoint(484, 284));
    QCOMPARE(close->image.width, 32);
    QVERIFY(close->image.ignored(16, 16)); // the mark moved with the pixels
    QCOMPARE(close->reading.crossing.x, 500.0);
    QCOMPARE(reading::Narrowed(wide, 512), wide);
}

void FramePictureTest::stretchesPutTheLevelsWhereTheySay()
{
    // A sky at 100 with noise of a few units, one bright star pixel.
    StarCrop crop;
    crop.image = Flat(64, 64, 100.0f);
    for (int i = 0; i < 64 * 64; ++i)
        crop.image.pixels[std::size_t(i)] += float((i * 7919) % 11) - 5.0f;
    crop.image.at(32, 32) = 5000.0f;
    const auto grey = [&](Stretch stretch, int x, int y)
    {
        return qGray(reading::StretchedPicture(crop, stretch).pixel(x, y));
    };
    // Auto: the sky dark grey but not black, the star white.
    const int sky = grey(Stretch::Auto, 10, 10);
    QVERIFY2(sky > 0 && sky < 120, qPrintable(QString::number(sky)));
    QCOMPARE(grey(Stretch::Auto, 32, 32), 255);
    // Linear: darkest black, brightest white, the sky near black.
    QVERIFY(grey(Stretch::Linear, 10, 10) < 10);
    QCOMPARE(grey(Stretch::Linear, 32, 32), 255);
    // Log lifts what linear leaves near black.
    crop.image.at(5, 5) = 600.0f;
    QVERIFY(grey(Stretch::Log, 5, 5) > 3 * grey(Stretch::Linear, 5, 5));
    QCOMPARE(reading::StretchedPicture(crop, Stretch::Auto, 3).size(), QSize(192, 192));
    QVERIFY(reading::StretchedPicture(StarCrop{}, Stretch::Auto).isNull());
}

void FramePictureTest::marksClippedAndIgnoredPixels()
{
    StarCrop crop;
    crop.image = Flat(32, 32, 100.0f);
    crop.image.ignore.assign(32 * 32, 0);
    for (int x = 10; x < 14; ++x)
        crop.image.at(x, 10) = 65535.0f; // a plateau at the top: clipped
    crop.image.ignore[5 * 32 + 5] = 1;
    QImage picture = reading::StretchedPicture(crop, Stretch::Auto);
    QCOMPARE(picture.pixel(11, 10), qRgb(255, 0, 0));
    QVERIFY(qBlue(picture.pixel(5, 5)) > qRed(picture.pixel(5, 5)) + 40);
    // One brightest pixel alone is a star's peak, not a clip.
    crop.image.at(11, 10) = crop.image.at(12, 10) = crop.image.at(13, 10) = 100.0f;
    picture = reading::StretchedPicture(crop, Stretch::Auto);
    QCOMPARE(picture.pixel(10, 10), qRgb(255, 255, 255));
}

// On a frame of known truth: the central spike's line lies e off the crossing along its
// normal, the side the reading says, at the picture's scale.
void FramePictureTest::drawsTheFittedLinesWhereTheSpikesAre()
{
    focustest::AnalyticFrameLayout layout;
    layout.width = 400;
    layout.height = 300;
    layout.crossing = {210.3, 140.6};
    layout.phiCentral = 35.0;
    layout.focusError = 3.0;
    layout.readNoise = 10.0;
    const focus::FocusImage frame = focustest::MakeAnalyticFrame(layout);
    const focus::FocusReading r = focus::ReadFocus(frame);
    QVERIFY(r.ok());
    QVERIFY(std::abs(std::abs(r.focusError) - 3.0) < 0.1);
    const auto crop = reading::CropAroundStar(frame, r, 128);
    const int scale = 4;
    const QImage picture = reading::DrawnPicture(*crop, Stretch::Linear, scale);
    QCOMPARE(picture.size(), QSize(512, 512));
    if (const QByteArray shots = qgetenv("SPARVEL_SHOT_DIR"); !shots.isEmpty())
    {
        const QString dir = QString::fromLocal8Bit(shots);
        picture.save(dir + "/frame-drawn-x4.png");
        reading::DrawnPicture(*reading::Narrowed(crop, 32), Stretch::Auto, 8)
            .save(dir + "/frame-drawn-32px-x8.png");
        reading::DrawnPicture(*crop, Stretch::Log, 2).save(dir + "/frame-drawn-log.png");
    }
    const double a = r.phiCentral * std::numbers::pi / 180.0;
    const QPointF along(std::cos(a), std::sin(a)), normal(-std::sin(a), std::cos(a));
    const QPointF crossing(r.crossing.x - crop->origin.x(), r.crossing.y - crop->origin.y());
    // 45 frame pixels out along the spike, both ways, clear of the gap around the crossing.
    for (const double t : {-45.0, 45.0})
    {
        const QPointF onLine = (crossing + normal * r.focusError + along * t) * scale;
        const QPointF throughCrossing = (crossing + along * t) * scale;
        QVERIFY2(OrangeNear(picture, onLine, 1), qPrintable(QString::number(t)));
        QVERIFY2(!OrangeNear(picture, throughCrossing, 2), qPrintable(QString::number(t)));
    }
}

// A bar drawn across a spike is set aside by the reading; the picture shows those pieces in
// red where they lie, and nothing red where the spike was read.
void FramePictureTest::drawsWhatWasSetAside()
{
    focustest::AnalyticFrameLayout layout;
    layout.width = 400;
    layout.height = 300;
    layout.crossing = {200.0, 150.0};
    layout.phiCentral = 30.0;
    layout.focusError = 1.0;
    layout.readNoise = 10.0;
    focustest::FrameTruth truth;
    focus::FocusImage frame = focustest::MakeAnalyticFrame(layout, &truth);
    // A thin bright bar across an outer spike 70 px out, as a label's stroke over the view.
    const double a = truth.phiOuter[0] * std::numbers::pi / 180.0;
    const int bx = qRound(200.0 + 70.0 * std::cos(a)), by = qRound(150.0 + 70.0 * std::sin(a));
    for (int y = by - 10; y <= by + 10; ++y)
        for (int x = bx - 1; x <= bx + 1; ++x)
            frame.at(x, y) = 6000.0f;
    const focus::FocusReading r = focus::ReadFocus(frame);
    QVERIFY(r.ok());
    QVERIFY(r.setAsidePieces() > 0);
    const auto crop = reading::CropAroundStar(frame, r, 256);
    QVERIFY(crop != nullptr);
    const QImage picture = reading::DrawnPicture(*crop, Stretch::Linear, 1);
    const auto reddish = [](QRgb c)
    {
        return qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60;
    };
    int redAtPieces = 0, pieces = 0;
    for (const focus::SpikeSetAside &aside : r.setAside)
        for (const focus::ImagePoint &p : aside.places)
        {
            // Beside the piece's centre: the fitted line is drawn over the centre itself.
            const QPoint at(qRound(p.x - crop->origin.x()), qRound(p.y - crop->origin.y()));
            ++pieces;
            bool red = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    red = red || (picture.rect().contains(at + QPoint(dx, dy)) &&
                                  reddish(picture.pixel(at + QPoint(dx, dy))));
            redAtPieces += red;
        }
    if (const QByteArray shots = qgetenv("SPARVEL_SHOT_DIR"); !shots.isEmpty())
        picture.save(QString::fromLocal8Bit(shots) + "/frame-set-aside.png");
    QCOMPARE(redAtPieces, pieces);
    // The spike's other side was read, not set aside: nothing red there.
    const QPoint clear(qRound(200.0 - 70.0 * std::cos(a) - crop->origin.x()),
                       qRound(150.0 - 70.0 * std::sin(a) - crop->origin.y()));
    QVERIFY(!reddish(picture.pixel(clear)));
}

QTEST_MAIN(FramePictureTest)
#include "tst_FramePicture.moc"

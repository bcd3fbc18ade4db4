#include "focus/FocusReader.h"
#include "reading/IgnoreMask.h"
#include "support/focus/AnalyticFrame.h"

#include <QTest>
#include <cmath>

using focustest::AnalyticFrameLayout;

namespace
{
struct Segment
{
    double x0, y0, x1, y1;
};

// The pixels a stroke of the guide covers: centre within `halfWidth` of the segment.
QRegion StrokePixels(const Segment &s, double halfWidth, int width, int height)
{
    QRegion region;
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const double px = i + 0.5 - s.x0;
            const double py = j + 0.5 - s.y0;
            const double t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
            if (std::hypot(px - t * dx, py - t * dy) <= halfWidth)
                region += QRect(i, j, 1, 1);
        }
    return region;
}

Segment Along(const focus::ImagePoint &c, double phiDegrees, double from, double to)
{
    const double a = phiDegrees * M_PI / 180.0;
    return {c.x + from * std::cos(a), c.y + from * std::sin(a), c.x + to * std::cos(a),
            c.y + to * std::sin(a)};
}
} // namespace

Q_DECLARE_METATYPE(QList<double>)

// The guide's own strokes over the pattern, left out through the ignore mask, do not change
// the reading beyond its uncertainty.
class MaskedReading : public QObject
{
    Q_OBJECT

  private slots:
    void strokesOverTheSpikes_data();
    void strokesOverTheSpikes();
};

void MaskedReading::strokesOverTheSpikes_data()
{
    QTest::addColumn<double>("phi");
    QTest::addColumn<double>("focusError");
    QTest::addColumn<int>("layout");
    // 0: the centre line along the central spike (the guide turned onto it), both sides;
    // 1: the centre line and the short bar across all three spikes near the core;
    // 2: ticks across the spikes on the guide's arcs.
    QTest::newRow("centre line along the central spike") << 35.0 << 1.25 << 0;
    QTest::newRow("centre line across the spikes") << 120.0 << -0.8 << 1;
    QTest::newRow("ticks across the spikes") << 75.0 << 0.4 << 2;
}

void MaskedReading::strokesOverTheSpikes()
{
    QFETCH(double, phi);
    QFETCH(double, focusError);
    QFETCH(int, layout);
    AnalyticFrameLayout frameLayout;
    frameLayout.width = frameLayout.height = 250;
    frameLayout.crossing = {125.0, 125.0};
    frameLayout.phiCentral = phi;
    frameLayout.focusError = focusError;
    frameLayout.gain = 1.0;
    frameLayout.readNoise = 5.0;
    focustest::FrameTruth truth;
    focus::FocusImage clean = focustest::MakeAnalyticFrame(frameLayout, &truth);
    const focus::FocusReading plain = focus::ReadFocus(clean, {focus::ImagePoint{125.0, 125.0}});
    if (plain.message == "not measured yet")
        QSKIP("the measuring core reads nothing yet");
    QVERIFY2(plain.ok(), plain.message.c_str());

    QRegion strokes;
    const focus::ImagePoint c = frameLayout.crossing;
    if (layout == 0)
        strokes =
            StrokePixels(Along(c, phi, -111, 111), 1.0, frameLayout.width, frameLayout.height);
    else if (layout == 1)
    {
        strokes =
            StrokePixels(Along(c, phi + 70, -111, 111), 1.0, frameLayout.width, frameLayout.height);
        strokes +=
            StrokePixels(Along(c, phi - 20, -10, 10), 1.0, frameLayout.width, frameLayout.height);
    }
    else
        for (double offset = -30; offset <= 30; offset += 5)
            for (const double r : {90.0, -90.0})
            {
                const double a = (phi + offset) * M_PI / 180.0;
                const focus::ImagePoint at{c.x + r * std::cos(a), c.y + r * std::sin(a)};
                strokes += StrokePixels(Along(at, phi + offset, -5, 5), 1.0, frameLayout.width,
                                        frameLayout.height);
            }

    // Strokes drawn brighter than anything of the sky, as a lime or red stroke can be.
    focus::FocusImage covered = clean;
    for (const QRect &r : strokes)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                covered.at(x, y) = 60000.0f;
    covered.ignore =
        reading::IgnoreMask(QRect(0, 0, frameLayout.width, frameLayout.height), strokes);
    QVERIFY(!covered.ignore.empty());
    const focus::FocusReading masked = focus::ReadFocus(covered, {focus::ImagePoint{125.0, 125.0}});
    // Lying along the central spike, the centre line hides its middle: the spike is read from
    // its flanks on either side of the line, and the reading goes on.
    QVERIFY2(masked.ok(), masked.message.c_str());
    const double sigma = std::hypot(plain.focusErrorSigma, masked.focusErrorSigma);
    QVERIFY2(std::abs(masked.focusError - plain.focusError) <= std::max(2.0 * sigma, 0.02),
             qPrintable(QStringLiteral("plain %1 +- %2, masked %3 +- %4")
                            .arg(plain.focusError)
                            .arg(plain.focusErrorSigma)
                            .arg(masked.focusError)
                            .arg(masked.focusErrorSigma)));
    QVERIFY(std::abs(masked.phiCentral - plain.phiCentral) <= 0.05);
}

QTEST_APPLESS_MAIN(MaskedReading)
#include "tst_MaskedReading.moc"

// The test frames are the oracle of every accuracy figure, so their truth is checked here
// against the pixels by the plainest measure there is: a centroid across the spike.
#include "support/focus/AnalyticFrame.h"

#include <QTest>
#include <cmath>

using focustest::AnalyticFrameLayout;
using focustest::FrameTruth;
using focustest::MakeAnalyticFrame;

class AnalyticFrameTest : public QObject
{
    Q_OBJECT

    // Background-free centroid across an axis-aligned spike, over +-window pixels.
    static double CentroidAcross(const focus::FocusImage &f, bool horizontal, int along,
                                 double guess, double background, int window = 16)
    {
        double sum = 0.0, moment = 0.0;
        const int centre = static_cast<int>(std::floor(guess));
        for (int k = centre - window; k <= centre + window; ++k)
        {
            const double v = (horizontal ? f.at(along, k) : f.at(k, along)) - background;
            sum += v;
            moment += v * (k + 0.5);
        }
        return moment / sum;
    }

  private slots:
    void spikeCentroidIsTheTruth_data()
    {
        QTest::addColumn<double>("phi");
        QTest::addColumn<double>("error");
        QTest::addColumn<double>("lopsided");
        QTest::addColumn<bool>("half");
        QTest::newRow("horizontal, below the crossing") << 0.0 << 1.7 << 0.0 << false;
        QTest::newRow("horizontal, lopsided") << 0.0 << -2.3 << 0.4 << false;
        QTest::newRow("vertical, mask turned 270") << 270.0 << 0.8 << 0.3 << false;
        QTest::newRow("horizontal, view at 50 %") << 180.0 << 3.1 << 0.0 << true;
    }
    void spikeCentroidIsTheTruth()
    {
        QFETCH(double, phi);
        QFETCH(double, error);
        QFETCH(double, lopsided);
        QFETCH(bool, half);
        AnalyticFrameLayout frameLayout;
        frameLayout.crossing = {250.3, 261.7};
        frameLayout.phiCentral = phi;
        frameLayout.focusError = error;
        frameLayout.lopsidedShare = lopsided;
        frameLayout.halfSize = half;
        FrameTruth truth;
        const auto frame = MakeAnalyticFrame(frameLayout, &truth);
        const bool horizontal = std::abs(std::sin(truth.phiCentral * M_PI / 180)) < 0.5;
        // Far enough along that the outer spikes (20 degrees off) are out of the window.
        const double scale = half ? 0.5 : 1.0;
        const int along =
            static_cast<int>((horizontal ? truth.crossing.x : truth.crossing.y) + 150 * scale);
        const double expected =
            horizontal ? truth.crossing.y + truth.focusError : truth.crossing.x - truth.focusError;
        const double measured =
            CentroidAcross(frame, horizontal, along, expected, frameLayout.background);
        QVERIFY2(std::abs(measured - expected) < 1e-3,
                 qPrintable(QString("centroid %1, truth %2").arg(measured).arg(expected)));
    }

    void outerSpikesCrossAtTheCrossing()
    {
        // With theta 45 around a horizontal centre the outer spikes run at 135 and 45
        // degrees: along the column 100 px right of X they sit 100 px above and below it.
        AnalyticFrameLayout frameLayout;
        frameLayout.theta = 45.0;
        frameLayout.phiCentral = 0.0;
        frameLayout.crossing = {200.5, 256.25};
        frameLayout.spikeFalloff = 1e12; // even along the spike, so a column cuts it symmetrically
        FrameTruth truth;
        const auto frame = MakeAnalyticFrame(frameLayout, &truth);
        const int column = 300; // pixel centre 300.5: 100 px right of X
        const double below = CentroidAcross(frame, true, column, frameLayout.crossing.y + 100.0,
                                            frameLayout.background, 14);
        const double above = CentroidAcross(frame, true, column, frameLayout.crossing.y - 100.0,
                                            frameLayout.background, 14);
        QVERIFY(std::abs(below - (frameLayout.crossing.y + 100.0)) < 2e-3);
        QVERIFY(std::abs(above - (frameLayout.crossing.y - 100.0)) < 2e-3);
        QCOMPARE(truth.phiOuter[0], 135.0);
        QCOMPARE(truth.phiOuter[1], 45.0);
    }

    void noiseFollowsTheCamera()
    {
        AnalyticFrameLayout frameLayout;
        frameLayout.spikePeak = 0.0;
        frameLayout.corePeak = 0.0;
        frameLayout.background = 400.0;
        frameLayout.gain = 2.0;
        frameLayout.readNoise = 5.0;
        const auto frame = MakeAnalyticFrame(frameLayout);
        double sum = 0.0, square = 0.0;
        for (float v : frame.pixels)
        {
            sum += v;
            square += double(v) * v;
        }
        const double n = frame.pixels.size();
        const double mean = sum / n, variance = square / n - mean * mean;
        QVERIFY(std::abs(mean - 400.0) < 0.2);
        QVERIFY(std::abs(variance - (25.0 + 400.0 / 2.0)) < 5.0);
    }

    void sameSeedSameFrame()
    {
        AnalyticFrameLayout frameLayout;
        frameLayout.gain = 1.0;
        frameLayout.hotPixels = 10;
        QVERIFY(MakeAnalyticFrame(frameLayout).pixels == MakeAnalyticFrame(frameLayout).pixels);
        auto other = frameLayout;
        other.seed = 2;
        QVERIFY(MakeAnalyticFrame(frameLayout).pixels != MakeAnalyticFrame(other).pixels);
    }
};

QTEST_GUILESS_MAIN(AnalyticFrameTest)
#include "tst_AnalyticFrame.moc"

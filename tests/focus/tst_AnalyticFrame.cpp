// The test frames are the oracle of every accuracy figure, so their truth is checked here
// against the pixels by the plainest measure there is: a centroid across the spike.
#include "support/focus/AnalyticFrame.h"

#include <QTest>
#include <cmath>

using focustest::AnalyticFrameSpec;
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
        AnalyticFrameSpec frameSpec;
        frameSpec.crossing = {250.3, 261.7};
        frameSpec.phiCentral = phi;
        frameSpec.focusError = error;
        frameSpec.lopsidedShare = lopsided;
        frameSpec.halfSize = half;
        FrameTruth truth;
        const auto frame = MakeAnalyticFrame(frameSpec, &truth);
        const bool horizontal = std::abs(std::sin(truth.phiCentral * M_PI / 180)) < 0.5;
        // Far enough along that the outer spikes (20 degrees off) are out of the window.
        const double scale = half ? 0.5 : 1.0;
        const int along =
            static_cast<int>((horizontal ? truth.crossing.x : truth.crossing.y) + 150 * scale);
        const double expected =
            horizontal ? truth.crossing.y + truth.focusError : truth.crossing.x - truth.focusError;
        const double measured =
            CentroidAcross(frame, horizontal, along, expected, frameSpec.background);
        QVERIFY2(std::abs(measured - expected) < 1e-3,
                 qPrintable(QString("centroid %1, truth %2").arg(measured).arg(expected)));
    }

    void outerSpikesCrossAtTheCrossing()
    {
        // With theta 45 around a horizontal centre the outer spikes run at 135 and 45
        // degrees: along the column 100 px right of X they sit 100 px above and below it.
        AnalyticFrameSpec frameSpec;
        frameSpec.theta = 45.0;
        frameSpec.phiCentral = 0.0;
        frameSpec.crossing = {200.5, 256.25};
        frameSpec.spikeFalloff = 1e12; // even along the spike, so a column cuts it symmetrically
        FrameTruth truth;
        const auto frame = MakeAnalyticFrame(frameSpec, &truth);
        const int column = 300; // pixel centre 300.5: 100 px right of X
        const double below = CentroidAcross(frame, true, column, frameSpec.crossing.y + 100.0,
                                            frameSpec.background, 14);
        const double above = CentroidAcross(frame, true, column, frameSpec.crossing.y - 100.0,
                                            frameSpec.background, 14);
        QVERIFY(std::abs(below - (frameSpec.crossing.y + 100.0)) < 2e-3);
        QVERIFY(std::abs(above - (frameSpec.crossing.y - 100.0)) < 2e-3);
        QCOMPARE(truth.phiOuter[0], 135.0);
        QCOMPARE(truth.phiOuter[1], 45.0);
    }

    void noiseFollowsTheCamera()
    {
        AnalyticFrameSpec frameSpec;
        frameSpec.spikePeak = 0.0;
        frameSpec.corePeak = 0.0;
        frameSpec.background = 400.0;
        frameSpec.gain = 2.0;
        frameSpec.readNoise = 5.0;
        const auto frame = MakeAnalyticFrame(frameSpec);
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
        AnalyticFrameSpec frameSpec;
        frameSpec.gain = 1.0;
        frameSpec.hotPixels = 10;
        QVERIFY(MakeAnalyticFrame(frameSpec).pixels == MakeAnalyticFrame(frameSpec).pixels);
        auto other = frameSpec;
        other.seed = 2;
        QVERIFY(MakeAnalyticFrame(frameSpec).pixels != MakeAnalyticFrame(other).pixels);
    }
};

QTEST_GUILESS_MAIN(AnalyticFrameTest)
#include "tst_AnalyticFrame.moc"

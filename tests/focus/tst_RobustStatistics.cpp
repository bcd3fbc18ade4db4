#include "focus/RobustStatistics.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using focus::FocusImage;

namespace
{
// The median and spread as their definitions say: sort, take the middle, again for the
// absolute deviations.
focus::RobustLevel BySorting(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    focus::RobustLevel level;
    level.median = values[values.size() / 2];
    for (double &v : values)
        v = std::abs(v - level.median);
    std::sort(values.begin(), values.end());
    level.sigma = 1.4826 * values[values.size() / 2];
    return level;
}
} // namespace

class RobustStatisticsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Large inputs are selected by bracketing the middle between sampled values; ties at the
    // bracket's ends, sorted runs and far outliers are where that could pick a neighbour.
    void levelIsTheOrderStatistic_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kind");
        for (int count : {1, 2, 7, 4095, 4096, 4097, 16384, 50001})
            for (int kind = 0; kind < 7; ++kind)
                QTest::addRow("%d values, kind %d", count, kind) << count << kind;
    }

    void levelIsTheOrderStatistic()
    {
        QFETCH(int, count);
        QFETCH(int, kind);
        std::mt19937 random(unsigned(count * 7 + kind));
        std::normal_distribution<double> gauss(100.0, 5.0);
        std::vector<double> values(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            double &v = values[static_cast<std::size_t>(i)];
            switch (kind)
            {
            case 0:
                v = gauss(random);
                break; // sky noise
            case 1:
                v = double(random() % 3);
                break; // three levels, ties everywhere
            case 2:
                v = double(i);
                break; // sorted
            case 3:
                v = double(count - i);
                break; // reversed
            case 4:
                v = 42.0;
                break; // all alike
            case 5:
                v = i % 2 ? 1e9 + i : gauss(random);
                break; // half far out
            default:
                v = double(random() % 50) + (random() % 4 == 0 ? 0.5 : 0.0);
                break; // a hundred levels: the bracket's bins hold runs of ties
            }
        }
        const focus::RobustLevel expected = BySorting(values);
        const focus::RobustLevel level = focus::RobustLevelOf(values);
        QCOMPARE(level.median, expected.median);
        QCOMPARE(level.sigma, expected.sigma);
    }

    // The quick verdict inside the frame must be the whole test's, whatever the neighbours:
    // flagged, NaN, infinite either way, equal, at the frame's edges.
    void hotPixelQuickVerdictIsTheWholeTests()
    {
        std::mt19937 random(5);
        std::uniform_int_distribution<int> pick(0, 99);
        for (bool flagged : {false, true})
        {
            FocusImage image(23, 17);
            if (flagged)
                image.ignore.assign(image.pixels.size(), 0);
            for (std::size_t i = 0; i < image.pixels.size(); ++i)
            {
                const int p = pick(random);
                float &v = image.pixels[i];
                v = float(100 + pick(random) % 7);
                if (p < 12)
                    v = 400.0f; // a hot pixel, or several side by side
                else if (p < 15)
                    v = std::numeric_limits<float>::quiet_NaN();
                else if (p < 18)
                    v = std::numeric_limits<float>::infinity();
                else if (p < 20)
                    v = -std::numeric_limits<float>::infinity();
                if (flagged && pick(random) < 15)
                    image.ignore[i] = 1;
            }
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    if (focus::Usable(image, x, y))
                        QVERIFY2(focus::HotPixel(image, x, y, 1.0) ==
                                     focus::HotPixelAmongNeighbours(image, x, y, 1.0),
                                 qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }
    }

    void hotPixelStandsAlone()
    {
        FocusImage image(9, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                image.at(x, y) = float(100 + (x + y) % 2); // the sky's noise
        image.at(4, 4) = 500.0f;
        QVERIFY(focus::HotPixel(image, 4, 4, 1.0));
        image.at(5, 4) = 480.0f; // a star's two brightest pixels
        QVERIFY(!focus::HotPixel(image, 4, 4, 1.0));
        QVERIFY(!focus::HotPixel(image, 5, 4, 1.0));
        image.at(5, 4) = std::numeric_limits<float>::infinity(); // not a neighbour to count
        QVERIFY(focus::HotPixel(image, 4, 4, 1.0));
    }
};

QTEST_APPLESS_MAIN(RobustStatisticsTest)
#include "tst_RobustStatistics.moc"

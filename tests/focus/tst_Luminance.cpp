#include "capture/BgraLuminance.h"
#include "focus/Luminance.h"

#include <QTest>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using focus::Luminance;

namespace
{

// The frame's value for a grey of `level`, as every caller stores it.
float GreyFrameValue(double level)
{
    return static_cast<float>(Luminance(level, level, level));
}

} // namespace

// One weighting for every source of colour frames: greys exact at every bit depth, colours by
// the Rec. 709 weights, blanks left blank, and the screen's blue-first pixels read in order.
class LuminanceTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyIntegerGreyIsExact();
    void fractionalAndExtremeGreysAreExact_data();
    void fractionalAndExtremeGreysAreExact();
    void coloursFollowTheWeights_data();
    void coloursFollowTheWeights();
    void nonFiniteChannels_data();
    void nonFiniteChannels();
    void bgraRowsInChannelOrder();
};

void LuminanceTest::everyIntegerGreyIsExact()
{
    // Every 8-bit level (screens, PNG, JPEG) and every 16-bit level (cameras, FITS, PNG).
    for (int level = 0; level <= 65535; ++level)
        if (GreyFrameValue(level) != static_cast<float>(level))
            QFAIL(qPrintable(QStringLiteral("grey %1 became %2")
                                 .arg(level)
                                 .arg(double(GreyFrameValue(level)), 0, 'g', 17)));
}

void LuminanceTest::fractionalAndExtremeGreysAreExact_data()
{
    QTest::addColumn<double>("level");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("a third") << double(1.0f / 3.0f);
    QTest::newRow("scaled 16-bit") << 1234.5625;
    QTest::newRow("below zero (offset sky)") << -50.75;
    QTest::newRow("32-bit top") << 4294967295.0;
    QTest::newRow("smallest float") << double(std::numeric_limits<float>::denorm_min());
    QTest::newRow("largest float") << double(std::numeric_limits<float>::max());
    QTest::newRow("most negative float") << double(std::numeric_limits<float>::lowest());
}

void LuminanceTest::fractionalAndExtremeGreysAreExact()
{
    QFETCH(double, level);
    QCOMPARE(Luminance(level, level, level), level);
}

void LuminanceTest::coloursFollowTheWeights_data()
{
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("green");
    QTest::addColumn<double>("blue");
    QTest::addColumn<double>("expected");
    QTest::newRow("red") << 255.0 << 0.0 << 0.0 << 0.2126 * 255;
    QTest::newRow("green") << 0.0 << 255.0 << 0.0 << 0.7152 * 255;
    QTest::newRow("blue") << 0.0 << 0.0 << 255.0 << 0.0722 * 255;
    QTest::newRow("orange") << 200.0 << 100.0 << 50.0 << 117.65;
    QTest::newRow("16-bit, nearly grey") << 65535.0 << 65535.0 << 65534.0 << 65535.0 - 0.0722;
    QTest::newRow("saturated red only") << 65535.0 << 0.0 << 0.0 << 0.2126 * 65535;
}

void LuminanceTest::coloursFollowTheWeights()
{
    QFETCH(double, red);
    QFETCH(double, green);
    QFETCH(double, blue);
    QFETCH(double, expected);
    QVERIFY2(std::abs(Luminance(red, green, blue) - expected) < 1e-9 * (1 + expected),
             qPrintable(QString::number(Luminance(red, green, blue), 'g', 17)));
}

void LuminanceTest::nonFiniteChannels_data()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("green");
    QTest::addColumn<double>("blue");
    QTest::addColumn<double>("expected"); // NaN: must be NaN
    // A blank in any one plane of a colour frame must leave the pixel blank.
    QTest::newRow("blank red") << nan << 10.0 << 10.0 << nan;
    QTest::newRow("blank green") << 10.0 << nan << 10.0 << nan;
    QTest::newRow("blank blue") << 10.0 << 10.0 << nan << nan;
    QTest::newRow("all blank") << nan << nan << nan << nan;
    QTest::newRow("infinite grey") << inf << inf << inf << inf;
    QTest::newRow("opposite infinities") << inf << -inf << 0.0 << nan;
}

void LuminanceTest::nonFiniteChannels()
{
    QFETCH(double, red);
    QFETCH(double, green);
    QFETCH(double, blue);
    QFETCH(double, expected);
    const double value = Luminance(red, green, blue);
    if (std::isnan(expected))
        QVERIFY2(std::isnan(value), qPrintable(QString::number(value)));
    else
        QCOMPARE(value, expected);
}

void LuminanceTest::bgraRowsInChannelOrder()
{
    // Two rows of three pixels, each row padded to 16 bytes as a desktop texture's pitch may
    // be; the fourth byte of a pixel is unused and set to confuse.
    const std::vector<std::uint8_t> rows{
        255, 0,  0,  0xAB, 0,   255, 0,   0xAB, 0,  0,   255, 0xAB, 9, 9, 9, 9, //
        17,  17, 17, 0xFF, 255, 255, 255, 0x00, 50, 100, 200, 0x7F, 9, 9, 9, 9,
    };
    focus::FocusImage image(3, 2, -1.0f);
    capture::BgraToLuminance(rows.data(), 16, image);

    const auto near = [](float value, double expected)
    {
        return std::abs(value - expected) < 1e-3;
    };
    QVERIFY2(near(image.at(0, 0), 0.0722 * 255), "the first byte is blue");
    QVERIFY2(near(image.at(1, 0), 0.7152 * 255), "the second byte is green");
    QVERIFY2(near(image.at(2, 0), 0.2126 * 255), "the third byte is red");
    QCOMPARE(image.at(0, 1), 17.0f);
    QCOMPARE(image.at(1, 1), 255.0f);
    QVERIFY(near(image.at(2, 1), 117.65));
}

QTEST_APPLESS_MAIN(LuminanceTest)
#include "tst_Luminance.moc"

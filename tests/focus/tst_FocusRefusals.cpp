/*
 * Feeds the focus reader frames that lack a readable pattern and checks that it refuses each with
 * a message instead of giving a number. A data table holds one frame-making function per row,
 * together with the status expected and whether that status is binding. The test function calls
 * the row's maker with eight different seeds, passes each frame to ReadFocus and checks the
 * outcome. Most makers go through one helper that turns the seed into both the noise and the
 * rotation, so a row is not tied to a single orientation.
 */
#include "focus/FocusReader.h"
#include "support/focus/AnalyticFrame.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using focus::FocusImage;
using focus::ReadingStatus;
using focustest::AnalyticFrameLayout;

// Lets the status travel through the test table as a column value; the macro has to stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(ReadingStatus)

namespace
{
using FrameMaker = std::function<FocusImage(std::uint64_t seed)>;

// Takes the layout by value, so the seed and angle set here overwrite whatever the caller put in
// those two fields, while its other settings pass through unchanged.
FocusImage Analytic(AnalyticFrameLayout frameLayout, std::uint64_t seed)
{
    frameLayout.seed = seed;
    // Whole degrees from 0 to 359: seed 74 gives 74 degrees, and seed 400 would wrap to 40.
    frameLayout.phiCentral = double(seed % 360);
    return focustest::MakeAnalyticFrame(frameLayout);
}

// With both peaks at zero neither core nor spikes are drawn, which leaves background, read noise,
// hot pixels and the gradient along x.
FocusImage Sky(std::uint64_t seed, double noise, int hotPixels, double gradient)
{
    AnalyticFrameLayout frameLayout;
    frameLayout.spikePeak = 0.0;
    frameLayout.corePeak = 0.0;
    frameLayout.readNoise = noise;
    frameLayout.hotPixels = hotPixels;
    frameLayout.gradientX = gradient;
    return Analytic(frameLayout, seed);
}
} // namespace

class FocusRefusalsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test pairs the two slots by name: the one ending in _data fills the table, then the other
    // runs once per row.
    void framesWithoutThePatternGiveNoReading_data();
    void framesWithoutThePatternGiveNoReading();
};

void FocusRefusalsTest::framesWithoutThePatternGiveNoReading_data()
{
    // Values are streamed into a row in the order the columns are added, and QFETCH finds them by
    // these exact names.
    QTest::addColumn<FrameMaker>("make");
    QTest::addColumn<ReadingStatus>("expected");
    // False where more than one refusal would be acceptable; the expected status is then not
    // compared.
    QTest::addColumn<bool>("statusExact");

    QTest::newRow("flat") << FrameMaker([](std::uint64_t) { return FocusImage(256, 256, 500.0f); })
                          << ReadingStatus::NoStar << true;
    QTest::newRow("noise only") << FrameMaker([](std::uint64_t s) { return Sky(s, 30.0, 0, 0.0); })
                                << ReadingStatus::NoStar << true;
    QTest::newRow("noise, gradient, hot pixels")
        << FrameMaker([](std::uint64_t s) { return Sky(s, 30.0, 400, 3.0); })
        << ReadingStatus::NoStar << true;
    QTest::newRow("star without spikes") << FrameMaker(
                                                [](std::uint64_t s)
                                                {
                                                    AnalyticFrameLayout frameLayout;
                                                    frameLayout.spikePeak = 0.0;
                                                    frameLayout.readNoise = 20.0;
                                                    return Analytic(frameLayout, s);
                                                })
                                         << ReadingStatus::NoPattern << false;
    QTest::newRow("two spikes only") << FrameMaker(
                                            [](std::uint64_t s)
                                            {
                                                AnalyticFrameLayout frameLayout;
                                                // The core and the two outer spikes stay, so there
                                                // is a star but no central spike to measure against
                                                // them.
                                                frameLayout.centralPeakRatio = 0.0;
                                                frameLayout.readNoise = 20.0;
                                                return Analytic(frameLayout, s);
                                            })
                                     << ReadingStatus::NoPattern << false;
    QTest::newRow("three spikes 60 degrees apart") << FrameMaker(
                                                          [](std::uint64_t s)
                                                          {
                                                              AnalyticFrameLayout frameLayout;
                                                              frameLayout.theta = 60.0;
                                                              frameLayout.readNoise = 20.0;
                                                              return Analytic(frameLayout, s);
                                                          })
                                                   << ReadingStatus::NoPattern << false;
    QTest::newRow("spikes under the noise") << FrameMaker(
                                                   [](std::uint64_t s)
                                                   {
                                                       AnalyticFrameLayout frameLayout;
                                                       // This gives a noise of 4000, while the core peak of
                                                       // 400000 is 100 times that: the star stands out and
                                                       // the spikes do not.
                                                       frameLayout.readNoise = 1200.0 / 0.3;
                                                       frameLayout.corePeak = 400000.0;
                                                       return Analytic(frameLayout, s);
                                                   })
                                            << ReadingStatus::TooFaint << false;
    QTest::newRow("every pixel ignored") << FrameMaker(
                                                [](std::uint64_t s)
                                                {
                                                    FocusImage frame = Analytic({}, s);
                                                    // The pixel values stay those of a normal frame, so
                                                    // only the mask can cause the refusal.
                                                    frame.ignore.assign(frame.pixels.size(), 1);
                                                    return frame;
                                                })
                                         << ReadingStatus::NoStar << true;
    QTest::newRow("every pixel NaN or infinite")
        << FrameMaker(
               [](std::uint64_t s)
               {
                   FocusImage frame = Analytic({}, s);
                   // Odd indices become NaN and even ones positive infinity, so no finite pixel is
                   // left and both kinds are met in one frame.
                   for (std::size_t i = 0; i < frame.pixels.size(); ++i)
                       frame.pixels[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN()
                                               : std::numeric_limits<float>::infinity();
                   return frame;
               })
        << ReadingStatus::NoStar << true;
    QTest::newRow("empty") << FrameMaker([](std::uint64_t) { return FocusImage(); })
                           << ReadingStatus::NoStar << true;
    QTest::newRow("one pixel") << FrameMaker([](std::uint64_t) { return FocusImage(1, 1, 9.0f); })
                               << ReadingStatus::NoStar << true;
    QTest::newRow("pixels fewer than the size says") << FrameMaker(
                                                            [](std::uint64_t)
                                                            {
                                                                FocusImage frame(64, 64, 1.0f);
                                                                // Width and height still say 64 by 64, which is 4096
                                                                // pixels, while the buffer holds 100; the reader has
                                                                // to refuse before it trusts the stated size.
                                                                frame.pixels.resize(100);
                                                                return frame;
                                                            })
                                                     << ReadingStatus::NoStar << true;
}

// Several seeds each: no number comes out of a frame that does not hold the pattern, and
// the status says why (where the frame leaves no doubt which it must be).
void FocusRefusalsTest::framesWithoutThePatternGiveNoReading()
{
    QFETCH(FrameMaker, make);
    QFETCH(ReadingStatus, expected);
    QFETCH(bool, statusExact);
    for (std::uint64_t seed = 1; seed <= 8; ++seed)
    {
        // The makers receive 37, 74 and so on up to 296, which spreads the angles without wrapping
        // at 360. Rows whose maker ignores its argument get the same frame eight times.
        const focus::FocusReading reading = focus::ReadFocus(make(seed * 37));
        // A failed check leaves the function, so the row's later seeds are not tried. The seed
        // printed is the loop's, so multiply it by 37 to rebuild the frame.
        QVERIFY2(!reading.ok(),
                 qPrintable(QString("seed %1 read e = %2").arg(seed).arg(reading.focusError)));
        QVERIFY(!reading.message.empty());
        if (statusExact)
            QCOMPARE(reading.status, expected);
    }
}

QTEST_GUILESS_MAIN(FocusRefusalsTest)
#include "tst_FocusRefusals.moc"

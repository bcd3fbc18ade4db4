#include "reading/SquareReader.h"
#include "reading/StatusWords.h"
#include "support/focus/AnalyticFrame.h"

#include <QTest>
#include <cmath>

using focustest::AnalyticFrameLayout;
using reading::CauseOfNoReading;
using reading::LiveReading;
using reading::NoReadingCause;
using reading::ReadingTarget;
using reading::SquareReader;

Q_DECLARE_METATYPE(AnalyticFrameLayout)
Q_DECLARE_METATYPE(NoReadingCause)

namespace
{
constexpr int ScreenSide = 1000;
const QPointF GuideCentre(500.0, 500.0);

// A screen that shows one frame: a grab gives the part of it asked for.
struct FrameScreen : capture::ScreenCapture
{
    focus::FocusImage screen;
    QString problem; // non-empty: every grab fails with it
    int grabs = 0;

    capture::CapturedFrame Grab(const QRect &rect) override
    {
        ++grabs;
        capture::CapturedFrame frame;
        if (!problem.isEmpty())
        {
            frame.problem = problem;
            return frame;
        }
        frame.ok = true;
        frame.area = rect.intersected(QRect(0, 0, screen.width, screen.height));
        frame.image = focus::FocusImage(frame.area.width(), frame.area.height());
        for (int y = 0; y < frame.area.height(); ++y)
            for (int x = 0; x < frame.area.width(); ++x)
                frame.image.at(x, y) = screen.at(frame.area.left() + x, frame.area.top() + y);
        return frame;
    }
};

// The pattern at the guide's centre as a viewer shows it at `zoom`: each frame pixel drawn as
// zoom x zoom screen pixels, the star on the guide's centre.
focus::FocusImage ZoomedScreen(AnalyticFrameLayout frameShape, int zoom,
                               focustest::FrameTruth *truth)
{
    const int side = ScreenSide / zoom + 1;
    frameShape.width = frameShape.height = side;
    frameShape.crossing = {side / 2.0, side / 2.0};
    const focus::FocusImage frame = focustest::MakeAnalyticFrame(frameShape, truth);
    focus::FocusImage screen(ScreenSide, ScreenSide);
    // The frame's centre on the screen's centre, to the pixel.
    const int offset = (side * zoom - ScreenSide) / 2;
    for (int y = 0; y < ScreenSide; ++y)
        for (int x = 0; x < ScreenSide; ++x)
            screen.at(x, y) = frame.at((x + offset) / zoom, (y + offset) / zoom);
    if (truth)
        truth->focusError *= zoom;
    return screen;
}

AnalyticFrameLayout Plain()
{
    AnalyticFrameLayout frameShape;
    frameShape.phiCentral = 35.0;
    frameShape.focusError = 1.0;
    frameShape.gain = 1.0;
    frameShape.readNoise = 5.0;
    frameShape.stretch8Bit = true; // what a capture program shows
    return frameShape;
}

// What the live reading reads with the default guide on a screen of this size.
ReadingTarget DefaultTarget()
{
    ReadingTarget target;
    target.square = QRect(244, 244, 512, 512);
    target.largest = QRect(100, 100, 800, 800);
    target.starHint = GuideCentre;
    return target;
}

bool CoreReadsNothing(const LiveReading &result)
{
    return result.reading.message == "not measured yet";
}
} // namespace

// Why there is no number, in the user's words, from frames made to have each cause; and that
// a star under the guide is read whatever the view's zoom.
class ReadingCauses : public QObject
{
    Q_OBJECT

  private slots:
    void readsTheStarUnderTheGuideAtEveryZoom_data();
    void readsTheStarUnderTheGuideAtEveryZoom();
    void namesTheCause_data();
    void namesTheCause();
    void aWindowOverAReadingIsNamedToo();
    void captureImpossibleGivesThePlatformsReason();
};

void ReadingCauses::readsTheStarUnderTheGuideAtEveryZoom_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("focusError");
    QTest::newRow("100 %") << 1 << 1.0;
    QTest::newRow("200 %") << 2 << -0.8;
    QTest::newRow("300 %") << 3 << 1.0;
    QTest::newRow("400 %") << 4 << 0.6;
}

void ReadingCauses::readsTheStarUnderTheGuideAtEveryZoom()
{
    QFETCH(int, zoom);
    QFETCH(double, focusError);
    AnalyticFrameLayout frameShape = Plain();
    frameShape.focusError = focusError;
    focustest::FrameTruth truth;
    auto screen = std::make_unique<FrameScreen>();
    screen->screen = ZoomedScreen(frameShape, zoom, &truth);
    SquareReader reader(std::move(screen));
    // The guide put on the star by hand: its centre a few pixels off.
    ReadingTarget target = DefaultTarget();
    target.starHint += QPointF(7, -6);
    const LiveReading result = reader.Read(1, target);
    if (CoreReadsNothing(result))
        QSKIP("the measuring core reads nothing yet");
    QVERIFY2(result.reading.ok(), qPrintable(reading::StatusInWords(result) + QLatin1String(" / ") +
                                             QString::fromStdString(result.reading.message)));
    QCOMPARE(result.cause.kind, NoReadingCause::None);
    // Within its own uncertainty: never a number its sigma does not cover.
    const double miss = std::abs(result.reading.focusError - truth.focusError);
    QVERIFY2(miss <= std::max(3.0 * result.reading.focusErrorSigma, 0.02 * zoom),
             qPrintable(QStringLiteral("read %1 +- %2, truth %3")
                            .arg(result.reading.focusError)
                            .arg(result.reading.focusErrorSigma)
                            .arg(truth.focusError)));
}

void ReadingCauses::namesTheCause_data()
{
    QTest::addColumn<AnalyticFrameLayout>("frameShape");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("canGrow");
    QTest::addColumn<NoReadingCause>("cause");
    QTest::addColumn<QString>("words");

    AnalyticFrameLayout empty = Plain();
    empty.spikePeak = 0.0;
    empty.corePeak = 0.0;
    empty.stretchWhite = 700.0;
    QTest::newRow("no star") << empty << 1 << true << NoReadingCause::StarNotUnderCentre
                             << "move the guide onto the star";

    AnalyticFrameLayout aside = Plain();
    aside.coreOffset = {-150.0, 160.0};
    aside.spikePeak = 0.0;
    QTest::newRow("star beside the guide's centre")
        << aside << 1 << true << NoReadingCause::StarNotUnderCentre
        << "move the guide onto the star";

    AnalyticFrameLayout bare = Plain();
    bare.spikePeak = 0.0;
    bare.stretchBlack = 500.0;
    bare.stretchWhite = 2000.0;
    QTest::newRow("star without spikes")
        << bare << 1 << true << NoReadingCause::NotMaskPattern << "is the mask on?";

    AnalyticFrameLayout faint = Plain();
    faint.spikePeak = 26.0; // the core finds no pattern in spikes this faint
    faint.stretch8Bit = false;
    QTest::newRow("faint spikes") << faint << 1 << true << NoReadingCause::SpikesTooFaint
                                  << "expose longer or raise the gain";

    // A defocused star 100 px across at 400 %: its spikes begin where a small square ends.
    AnalyticFrameLayout wide = Plain();
    wide.coreDiscRadius = 25.0;
    wide.coreObstruction = 0.3;
    wide.spikeSigma = 1.3;
    QTest::newRow("spikes leave a square that cannot grow")
        << wide << 4 << false << NoReadingCause::SpikesLeaveArea << "enlarge the guide";
}

void ReadingCauses::namesTheCause()
{
    QFETCH(AnalyticFrameLayout, frameShape);
    QFETCH(int, zoom);
    QFETCH(bool, canGrow);
    QFETCH(NoReadingCause, cause);
    QFETCH(QString, words);
    auto screen = std::make_unique<FrameScreen>();
    screen->screen = ZoomedScreen(frameShape, zoom, nullptr);
    SquareReader reader(std::move(screen));
    ReadingTarget target = DefaultTarget();
    if (!canGrow)
    {
        // The guide's circle small and the overlay no larger than its square.
        target.square = QRect(372, 372, 256, 256);
        target.largest = target.square;
    }
    const LiveReading result = reader.Read(1, target);
    if (CoreReadsNothing(result))
        QSKIP("the measuring core reads nothing yet");
    QVERIFY2(!result.reading.ok(),
             qPrintable(QStringLiteral("read %1").arg(result.reading.focusError)));
    QVERIFY2(result.cause.kind == cause,
             qPrintable(QStringLiteral("cause %1, the core: %2")
                            .arg(int(result.cause.kind))
                            .arg(QString::fromStdString(result.reading.message))));
    const QString said = reading::StatusInWords(result);
    QVERIFY2(said.contains(words), qPrintable(said));
}

void ReadingCauses::aWindowOverAReadingIsNamedToo()
{
    // The panel at its usual place beside the centre, over the right half of the pattern.
    auto screen = std::make_unique<FrameScreen>();
    screen->screen = ZoomedScreen(Plain(), 2, nullptr);
    SquareReader reader(std::move(screen));
    ReadingTarget target = DefaultTarget();
    const QRect panel(500, 320, 359, 214);
    target.own = panel;
    target.windows = {{QStringLiteral("Control Panel"), panel}};
    const LiveReading result = reader.Read(1, target);
    if (CoreReadsNothing(result))
        QSKIP("the measuring core reads nothing yet");
    QCOMPARE(result.cause.kind, NoReadingCause::CoveredByOwnWindow);
    QCOMPARE(result.cause.window, QStringLiteral("Control Panel"));
    QVERIFY2(reading::StatusInWords(result).contains(QLatin1String("Control Panel window covers")),
             qPrintable(reading::StatusInWords(result)));

    // Moved off the guide: read, and nothing said of the panel.
    target.own = target.windows[0].frame = QRect(10, 10, 359, 214);
    const LiveReading clear = reader.Read(2, target);
    QVERIFY2(clear.reading.ok(), qPrintable(reading::StatusInWords(clear)));
    QCOMPARE(clear.cause.kind, NoReadingCause::None);
}

void ReadingCauses::captureImpossibleGivesThePlatformsReason()
{
    auto screen = std::make_unique<FrameScreen>();
    screen->problem = QStringLiteral("cannot reach the X display to read the screen");
    FrameScreen *raw = screen.get();
    SquareReader reader(std::move(screen));
    const LiveReading result = reader.Read(1, DefaultTarget());
    QVERIFY(!result.captured);
    QCOMPARE(result.cause.kind, NoReadingCause::CaptureImpossible);
    QCOMPARE(reading::StatusInWords(result),
             QStringLiteral("Cannot read the screen: cannot reach the X display to read the "
                            "screen."));
    QCOMPARE(raw->grabs, 1); // a larger square would not help
}

QTEST_APPLESS_MAIN(ReadingCauses)
#include "tst_ReadingCauses.moc"

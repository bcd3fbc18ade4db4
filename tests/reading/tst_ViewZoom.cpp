#include "live/FocusReadingWindow.h"
#include "live/LiveFocusReading.h"
#include "reading/RepeatedPixels.h"
#include "support/AppFixture.h"
#include "support/WidgetLookup.h"
#include "support/focus/AnalyticFrame.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>

using live::FocusReadingWindow;
using live::LiveFocusReading;

namespace
{
// A camera's frame of known focus error, as a viewer shows it: `zoom` times larger, each camera
// pixel repeated (smooth: interpolated between them instead), cut at an arbitrary phase.
focus::FocusImage ShownAt(const focustest::AnalyticFrameLayout &camera, int width, int height,
                          int zoom, bool smooth = false, int phase = 1)
{
    const focus::FocusImage frame = focustest::MakeAnalyticFrame(camera);
    focus::FocusImage shown(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double u = double(x + phase) / zoom, v = double(y + phase) / zoom;
            if (!smooth)
            {
                shown.at(x, y) =
                    frame.at(std::min(int(u), frame.width - 1), std::min(int(v), frame.height - 1));
                continue;
            }
            const int x0 = std::min(int(u), frame.width - 2),
                      y0 = std::min(int(v), frame.height - 2);
            const double fx = u - x0, fy = v - y0;
            shown.at(x, y) = float(
                (1 - fx) * (1 - fy) * frame.at(x0, y0) + fx * (1 - fy) * frame.at(x0 + 1, y0) +
                (1 - fx) * fy * frame.at(x0, y0 + 1) + fx * fy * frame.at(x0 + 1, y0 + 1));
        }
    return shown;
}

focustest::AnalyticFrameLayout CameraFrame(int width, int height, double error)
{
    focustest::AnalyticFrameLayout camera;
    camera.width = width;
    camera.height = height;
    camera.crossing = {width / 2.0, height / 2.0};
    camera.focusError = error;
    camera.readNoise = 15.0;
    return camera;
}

// The screen under the guide shows a camera's frame 0.1 px from focus at 400 %.
struct ZoomedStar : capture::ScreenCapture
{
    static constexpr int Zoom = 4;
    static constexpr double CameraError = 0.1;
    std::atomic<int> grabs{0};

    capture::CapturedFrame Grab(const QRect &rect) override
    {
        focustest::AnalyticFrameLayout camera =
            CameraFrame(rect.width() / Zoom + 2, rect.height() / Zoom + 2, CameraError);
        camera.seed = 3 + grabs++;
        // The crossing under the guide's centre, which is the middle of the square.
        camera.crossing = {rect.width() / 2.0 / Zoom, rect.height() / 2.0 / Zoom};
        capture::CapturedFrame frame;
        frame.ok = true;
        frame.area = rect;
        frame.image = ShownAt(camera, rect.width(), rect.height(), Zoom, false, 0);
        return frame;
    }
};

QString Text(const QWidget &window, const char *name)
{
    return Find<QLabel>(window, name)->text();
}

double Number(const QString &digits)
{
    return digits.section(' ', 0, 0).toDouble();
}
} // namespace

// The screen shows the camera's frame at the viewer's zoom; the view zoom the user sets turns
// the screen's pixels into the camera's for the number and the verdict, and the pattern's
// blocks suggest the zoom without setting it.
class ViewZoomTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void repeatedPixelsTellTheZoom_data();
    void repeatedPixelsTellTheZoom();
    void zoomCarriesThroughToTheVerdict();

  private:
    QTemporaryDir m_config;
};

void ViewZoomTest::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void ViewZoomTest::repeatedPixelsTellTheZoom_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("strokes"); // the guide's strokes over it, to be ignored
    QTest::addColumn<int>("seen");     // 0: none
    QTest::newRow("100 %") << 1 << false << 0 << false << 0;
    QTest::newRow("200 %") << 2 << false << 1 << false << 2;
    QTest::newRow("300 %") << 3 << false << 2 << false << 3;
    QTest::newRow("400 %") << 4 << false << 3 << false << 4;
    QTest::newRow("800 %") << 8 << false << 5 << false << 8;
    QTest::newRow("400 % under the guide's strokes") << 4 << false << 1 << true << 4;
    // A view that interpolates tells nothing by its blocks: no guess rather than a wrong one.
    QTest::newRow("200 % smoothed") << 2 << true << 0 << false << 0;
}

void ViewZoomTest::repeatedPixelsTellTheZoom()
{
    QFETCH(int, zoom);
    QFETCH(bool, smooth);
    QFETCH(int, phase);
    QFETCH(bool, strokes);
    QFETCH(int, seen);
    const int size = 240;
    focus::FocusImage shown = ShownAt(CameraFrame(size / zoom + 2, size / zoom + 2, 0.3), size,
                                      size, zoom, smooth, phase);
    if (strokes)
    {
        // A line one screen pixel wide across the square, off the blocks' grid, marked as ours.
        shown.ignore.assign(std::size_t(size) * size, 0);
        for (int i = 0; i < size; ++i)
        {
            const int y = std::min(size - 1, i / 2 + 37);
            shown.at(i, y) = 255.0f;
            shown.ignore[std::size_t(y) * size + i] = 1;
        }
    }
    const std::optional<int> guess = reading::RepeatedPixels(shown);
    QCOMPARE(guess.value_or(0), seen);
}

void ViewZoomTest::zoomCarriesThroughToTheVerdict()
{
    AppFixture app;
    QTemporaryDir dir;
    const QString logPath = dir.filePath("readings.csv");
    QJsonObject served;
    auto *screen = new ZoomedStar;
    {
        LiveFocusReading live(app.guideState, AppFixture::Windows(),
                              std::unique_ptr<capture::ScreenCapture>(screen), QString(), logPath);
        live.PublishTo([&served](const QJsonObject &reading) { served = reading; });
        QWidget &window = *live.Window();
        auto *zoom = Find<QSpinBox>(window, "viewZoom");
        // The camera's error of 0.1 px judged well inside the tolerance, the screen's 0.4 outside.
        Find<QDoubleSpinBox>(window, "tolerance")->setValue(0.2);
        QCOMPARE(zoom->value(), 100);

        // At 100 % the number is the screen's: four times the camera's, and out of focus.
        QTRY_COMPARE_WITH_TIMEOUT(Text(window, "focusUnit"), QStringLiteral("screen px"), 20000);
        const double onScreen = Number(Text(window, "focusError"));
        QVERIFY2(std::abs(onScreen - 4 * ZoomedStar::CameraError) < 0.1,
                 qPrintable(Text(window, "focusError")));
        QTRY_COMPARE(Text(window, "verdict"), QStringLiteral("out of focus"));
        QCOMPARE(served.value("unit").toString(), QStringLiteral("screen px"));
        // The pattern shows 400 %: offered, not taken.
        QTRY_VERIFY(Find<QPushButton>(window, "useZoomSeen")->isVisible());
        QCOMPARE(Find<QPushButton>(window, "useZoomSeen")->text(), QStringLiteral("Use 400 %"));
        QCOMPARE(served.value("zoom_seen_percent").toInt(), 400);
        QCOMPARE(zoom->value(), 100);

        Find<QPushButton>(window, "useZoomSeen")->click();
        QCOMPARE(zoom->value(), 400);
        QVERIFY(!Find<QPushButton>(window, "useZoomSeen")->isVisible());
        QTRY_COMPARE(Text(window, "focusUnit"), QStringLiteral("camera px"));
        const double inCamera = Number(Text(window, "focusError"));
        QVERIFY2(std::abs(inCamera - ZoomedStar::CameraError) < 0.03,
                 qPrintable(Text(window, "focusError")));
        QVERIFY(Text(window, "zoomNote").contains("screen px at a view zoom of 400 %"));
        QTRY_COMPARE(Text(window, "verdict"), QStringLiteral("IN FOCUS"));
        QTRY_COMPARE(served.value("verdict").toString(), QStringLiteral("in_focus"));
        QCOMPARE(served.value("unit").toString(), QStringLiteral("camera px"));
        QCOMPARE(served.value("view_zoom_percent").toInt(), 400);
        QVERIFY(std::abs(served.value("mean_px").toDouble() - ZoomedStar::CameraError) < 0.03);
        QCOMPARE(Find<QDoubleSpinBox>(window, "tolerance")->suffix(), QStringLiteral(" camera px"));
        live.Window()->close();
        AppFixture::ProcessEvents();
    }
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // The unit and the zoom, found by their columns' names.
    const QList<QByteArray> header = lines.first().split(',');
    const qsizetype unit = header.indexOf("unit"), zoomColumn = header.indexOf("view_zoom_percent");
    QCOMPARE(zoomColumn, unit + 1);
    QCOMPARE(lines.at(1).split(',').mid(unit, 2), (QList<QByteArray>{"screen px", "100"}));
    QCOMPARE(lines.at(lines.size() - 2).split(',').mid(unit, 2),
             (QList<QByteArray>{"camera px", "400"}));

    // Remembered for the next run.
    reading::ReadingSettings settings;
    FocusReadingWindow next(settings);
    QCOMPARE(settings.ViewZoom(), 4.0);
}

QTEST_MAIN(ViewZoomTest)
#include "tst_ViewZoom.moc"

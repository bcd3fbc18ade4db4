#include "NonWhiteRegion.h"
#include "QuietMaskWarnings.h"
#include "forms/Screen.h"
#include "support/AppFixture.h"

#include <QScreen>
#include <QTest>

namespace
{
struct DisplayCase
{
    int width;
    int height;
    int side;
    QPoint created;
    QPoint shown;
    int minTop, maxTop, minLeft, maxLeft;
    QPoint panel;
};

// Worked out by hand from the placement rules: side = 90 % of the height; created at
// (width/2 - side/2, height/2 - side/2); shown centred at ((width-side)/2, (height-side)/2);
// the panel's corner at (width/2, height/2 - 180); all divisions truncating.
const DisplayCase displays[] = {
    {320, 240, 216, {52, 12}, {52, 12}, -96, 120, -108, 212, {160, -60}},
    {640, 480, 432, {104, 24}, {104, 24}, -192, 240, -216, 424, {320, 60}},
    {1365, 767, 690, {337, 38}, {337, 38}, -307, 383, -345, 1020, {682, 203}},
    {1920, 1080, 972, {474, 54}, {474, 54}, -432, 540, -486, 1434, {960, 360}},
    {7680, 4320, 3888, {1896, 216}, {1896, 216}, -1728, 2160, -1944, 5736, {3840, 1980}},
};

// At the default size no stroke reaches farther from the centre than this: ticks to 110 and
// the centre line to 111 pixels, each 2 pixels wide.
constexpr double GuideReach = 113.0;

const DisplayCase *ThisDisplay()
{
    for (const DisplayCase &d : displays)
        if (d.width == Screen->Width() && d.height == Screen->Height())
            return &d;
    return nullptr;
}

// The farthest non-white pixel from the centre of the picture, by its far corner.
double Reach(const QRegion &strokes, QPoint centre)
{
    double farthest = 0;
    for (const QRect &r : strokes)
        for (const QPoint corner : {r.topLeft(), r.topRight() + QPoint(1, 0),
                                    r.bottomLeft() + QPoint(0, 1), r.bottomRight() + QPoint(1, 1)})
        {
            const QPoint d = corner - centre;
            farthest = std::max(farthest, std::hypot(double(d.x()), double(d.y())));
        }
    return farthest;
}
} // namespace

class DisplaysTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void windowsGoWhereTheRulesPutThem();
    void defaultGuideStaysInItsCircle();
    void extremeSettingsDrawCleanly_data();
    void extremeSettingsDrawCleanly();

  private:
    const DisplayCase *m_display = nullptr;
    std::unique_ptr<QuietMaskWarnings> m_quiet;
    std::unique_ptr<AppFixture> m_app;
};

void DisplaysTest::init()
{
    m_display = ThisDisplay();
    QVERIFY2(m_display, qPrintable(QStringLiteral("no expectations for a %1x%2 display")
                                       .arg(Screen->Width())
                                       .arg(Screen->Height())));
    m_quiet = std::make_unique<QuietMaskWarnings>();
    m_app = std::make_unique<AppFixture>();
    QTRY_VERIFY(!m_app->draws.empty());
}

void DisplaysTest::cleanup()
{
    m_app.reset();
    m_quiet.reset();
}

void DisplaysTest::windowsGoWhereTheRulesPutThem()
{
    const DisplayCase &d = *m_display;
    QCOMPARE(Form1->size(), QSize(d.side, d.side));
    QCOMPARE(QPoint(CreatedAt.x, CreatedAt.y), d.created);
    QCOMPARE(QPoint(Form1->Left(), Form1->Top()), d.shown);
    QCOMPARE(Form1->pos(), d.shown);
    QCOMPARE(Form1->NudgeLimits.minTop, d.minTop);
    QCOMPARE(Form1->NudgeLimits.maxTop, d.maxTop);
    QCOMPARE(Form1->NudgeLimits.minLeft, d.minLeft);
    QCOMPARE(Form1->NudgeLimits.maxLeft, d.maxLeft);
    QCOMPARE(QPoint(Form2->Left(), Form2->Top()), d.panel);
    QCOMPARE(Form2->frameGeometry().topLeft(), d.panel);
}

// Everything outside the strokes is white, so see-through: in the picture, in the window's
// shape and on the screen, which at start-up shows the whole window as the first paint left it.
void DisplaysTest::defaultGuideStaysInItsCircle()
{
    const QImage picture = m_app->Picture();
    QCOMPARE(picture, m_app->FreshPicture());
    const QPoint centre(m_display->side / 2, m_display->side / 2);
    const QRegion strokes = NonWhiteRegion(picture);
    QVERIFY(strokes.contains(centre));
    QVERIFY2(Reach(strokes, centre) <= GuideReach,
             qPrintable(QString::number(Reach(strokes, centre))));
    QVERIFY(Form1->mask().xored(strokes).isEmpty());
    const QImage screen =
        Form1->screen()->grabWindow(Form1->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), picture.size());
    QVERIFY(NonWhiteRegion(screen).xored(strokes).isEmpty());
    QCOMPARE(screen, picture);
}

void DisplaysTest::extremeSettingsDrawCleanly_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("coarse");
    QTest::addColumn<int>("fine");
    QTest::newRow("largest, turned") << 100 << 137 << -9;
    QTest::newRow("largest, at the end") << 100 << 180 << 9;
    QTest::newRow("smallest") << 0 << 45 << 5;
    QTest::newRow("one step") << 1 << 90 << -1;
}

// The largest guide overruns the overlay on small displays: strokes are cut at its edges.
void DisplaysTest::extremeSettingsDrawCleanly()
{
    QFETCH(int, size);
    QFETCH(int, coarse);
    QFETCH(int, fine);
    Form2->TrackBar1->SetPosition(size);
    Form2->TrackBar2->SetPosition(coarse);
    Form2->TrackBar3->SetPosition(fine);
    const QImage picture = m_app->Picture();
    QCOMPARE(picture, m_app->FreshPicture());
    QVERIFY(Form1->mask().xored(NonWhiteRegion(picture)).isEmpty());
    QVERIFY(NonWhiteRegion(picture).contains(QPoint(m_display->side / 2, m_display->side / 2)));
}

QTEST_MAIN(DisplaysTest)
#include "tst_Displays.moc"

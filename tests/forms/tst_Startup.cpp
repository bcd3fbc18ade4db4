#include "forms/Screen.h"
#include "guide/OverlayPlacement.h"
#include "support/AppFixture.h"
#include "support/GuidePrinters.h"

#include <QTest>

using guide::Point;

namespace
{
struct ScreenCase
{
    int width;
    int height;
    int side;
    Point created;
    Point shown;
    guide::NudgeBounds bounds;
    Point panel;
};

// Expectations for each screen the suite is run on.
const ScreenCase screenCases[] = {
    {1920, 1080, 972, {474, 54}, {474, 54}, {-432, 540, -486, 1434}, {960, 360}},
    {1366, 768, 691, {338, 39}, {337, 38}, {-306, 384, -345, 1021}, {683, 204}},
    {1365, 767, 690, {337, 38}, {337, 38}, {-307, 383, -345, 1020}, {682, 203}},
    {320, 240, 216, {52, 12}, {52, 12}, {-96, 120, -108, 212}, {160, -60}},
};

const ScreenCase *CaseForThisScreen()
{
    for (const ScreenCase &c : screenCases)
        if (c.width == Screen->Width() && c.height == Screen->Height())
            return &c;
    return nullptr;
}
} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

  private slots:
    void handlersRunInCreationOrder();
    void firstPaintComesFromTheLoop();
    void overlayGeometryAndBounds();
    void controlPanelStartsAtItsPlace();
    void startValues();
};

void StartupTest::handlersRunInCreationOrder()
{
    AppFixture app;
    const QStringList expected{"Form1.layout",   "Form1.FormCreate", "Form1.FormResize",
                               "Form1.FormShow", "Form2.layout",     "Form2.FormShow"};
    QCOMPARE(HandlerLog(), expected);
    QCOMPARE(SharedVariablesBeforeCreation, 0);
    QCOMPARE(Application->MainForm(), static_cast<TForm *>(Form1));
}

void StartupTest::firstPaintComesFromTheLoop()
{
    AppFixture app;
    QVERIFY(!HandlerLog().contains("Form1.PaintBox1Paint"));
    QTRY_VERIFY(HandlerLog().contains("Form1.PaintBox1Paint"));
    // The first picture is the default guide at angle 0.
    QCOMPARE(app.Picture(), app.FreshPicture());
    QVERIFY(Form1->HasColourKey());
}

void StartupTest::overlayGeometryAndBounds()
{
    const ScreenCase *expected = CaseForThisScreen();
    if (!expected)
        QSKIP("no expectations for this screen size");
    AppFixture app;
    QCOMPARE(Form1->Width(), expected->side);
    QCOMPARE(Form1->Height(), expected->side);
    QCOMPARE(CreatedAt, expected->created);
    QCOMPARE((Point{Form1->Left(), Form1->Top()}), expected->shown);
    QCOMPARE((Point{Form1->x(), Form1->y()}), expected->shown);
    QCOMPARE(Form1->NudgeLimits, expected->bounds);
    // The circle shape stands centred and the paint box covers the whole overlay.
    QCOMPARE(Form1->Shape1->Left(), expected->side / 2 - 223 / 2);
    QCOMPARE(Form1->Shape1->Top(), expected->side / 2 - 201 / 2);
    QCOMPARE(Form1->PaintBox1->geometry(), QRect(0, 0, expected->side, expected->side));
}

void StartupTest::controlPanelStartsAtItsPlace()
{
    const ScreenCase *expected = CaseForThisScreen();
    if (!expected)
        QSKIP("no expectations for this screen size");
    AppFixture app;
    QCOMPARE((Point{Form2->Left(), Form2->Top()}), expected->panel);
    QCOMPARE(Form2->frameGeometry().topLeft(), QPoint(expected->panel.x, expected->panel.y));
    QCOMPARE(Form2->size(), QSize(351, 180));
    QCOMPARE(Form2->minimumSize(), Form2->maximumSize());
}

void StartupTest::startValues()
{
    AppFixture app;
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::CentreLine), clRed);
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::LargeTicks), clRed);
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::SmallTicks), clLime);
    QCOMPARE(Form1->Guide().NudgeDirection(), 0);
    QCOMPARE(Form1->BaseCircleWidth, 223);
    QCOMPARE(Form1->BaseCircleHeight, 201);
    QCOMPARE(Form1->Shape1->size(), QSize(223, 201));
    QCOMPARE(Form2->lblCenterline->FontColor(), clRed);
    QCOMPARE(Form2->lblLarge->FontColor(), clRed);
    QCOMPARE(Form2->lblSmall->FontColor(), clLime);
    QCOMPARE(Form2->RadioGroup1->ItemIndex(), 1);
    QCOMPARE(Form2->TrackBar1->Position(), 30);
    QCOMPARE(Form2->TrackBar2->Position(), 0);
    QCOMPARE(Form2->TrackBar3->Position(), 0);
    // The timer runs from creation on, at the speed the panel chose: "Medium".
    QVERIFY(Form1->Timer1->Enabled());
    QCOMPARE(Form1->Timer1->Interval(), 20);
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Control Panel"));
    QCOMPARE(Form1->windowTitle(), Application->Title());
    QVERIFY(Form1->windowFlags().testFlag(Qt::FramelessWindowHint));
}

QTEST_MAIN(StartupTest)
#include "tst_Startup.moc"

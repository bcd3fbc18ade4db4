/*
 * Feeds synthetic keys and mouse events to the control panel and checks what becomes of the guide
 * on the overlay: its size, angle and colours, and how often it was drawn. Before each test, init
 * builds a new application, waits for its first paint and empties the draw log, so the counts in
 * the tests start from zero. Mouse events go to the panel's window in window coordinates, so Qt
 * chooses the receiving widget by position and by where a press began. Pictures are compared with
 * FreshPicture, which stands for a full redraw of the same state.
 */
#include "guide/GuideGeometry.h"
#include "support/AppFixture.h"
#include "support/Pictures.h"

#include <QRandomGenerator>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

namespace
{

// Asks the style for the handle's rectangle, because its place depends on the range, the current
// position and the style in use. The slider must be a descendant of Form2, as mapTo requires. The
// result is in Form2's coordinates, ready for events sent to its window.
QPoint ThumbInPanel(TTrackBar *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    // Both the position and the value are filled in, so the style sees the slider as it stands
    // now.
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    return slider->mapTo(Form2, handle.center());
}

} // namespace

class AdjustmentsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls init and cleanup around each test function, and around each row of a
    // data-driven one, so no slider position or colour carries over.
    void init();
    void cleanup() { m_app.reset(); }

    // A slot ending in _data supplies the rows for the slot of the same name without the ending.
    void sizeTable_data();
    void sizeTable();
    void coarseStepResetsFineAndDrawsTwice();
    void coarseWithFineAtZeroDrawsOncePerReport();
    void pressingTheThumbResetsFine();
    void fineNeverChangesCoarse();
    void slidersReportNothingForTheSamePosition();
    void swatches_data();
    void swatches();
    void swatchReleasesByButton_data();
    void swatchReleasesByButton();
    void leftPressKeepsTheSwatchItStartedOn();
    void leftPressFromElsewhereChoosesNothing();
    void choosingTheColourInUseRedrawsUnchanged();
    void redrawsMatchAFullRedrawAfterRandomChanges();

  private:
    // Owns the running application; the forms are to be used only while it is set.
    std::unique_ptr<AppFixture> m_app;
};

void AdjustmentsTest::init()
{
    m_app = std::make_unique<AppFixture>();
    // Runs the event loop until a paint is logged. The draws are cleared after this, not before,
    // or the start-up drawing would be counted in the tests.
    QTRY_VERIFY(!HandlerLog().filter("Paint").isEmpty());
    m_app->draws.clear();
}

// The circle is 223 by 201 at position 30 and scales with position / 30, fractions dropped.
// Position 1 gives 7.43 by 6.7, so 7 by 6; position 50 gives 371.67 by 335, so 371 by 335.
void AdjustmentsTest::sizeTable_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QSize>("circle");
    QTest::newRow("0") << 0 << QSize(0, 0);
    QTest::newRow("1") << 1 << QSize(7, 6);
    QTest::newRow("15") << 15 << QSize(111, 100);
    QTest::newRow("50") << 50 << QSize(371, 335);
    QTest::newRow("100") << 100 << QSize(743, 670);
}

// The centring halves the form and the circle separately, each rounded down. For a form 972 wide
// and a circle 111 wide that is 486 - 55 = 431, where halving the difference would give 430.
void AdjustmentsTest::sizeTable()
{
    QFETCH(int, position);
    QFETCH(QSize, circle);
    const QImage before = m_app->Picture();
    Form2->TrackBar1->SetPosition(position);
    QCOMPARE(Form1->Shape1->size(), circle);
    // Centred again, and drawn once at the new size.
    QCOMPARE(Form1->Shape1->pos(), QPoint(Form1->Width() / 2 - circle.width() / 2,
                                          Form1->Height() / 2 - circle.height() / 2));
    QCOMPARE(m_app->draws.size(), std::size_t(1));
    QCOMPARE(m_app->Picture(), m_app->FreshPicture());
    // Back at 30 the guide is exactly the start-up one.
    Form2->TrackBar1->SetPosition(30);
    QCOMPARE(Form1->Shape1->size(), QSize(223, 201));
    QCOMPARE(m_app->Picture(), before);
    // The exclusive-or of two regions is empty just when they are equal, so the window's mask must
    // match the non-white pixels exactly.
    QVERIFY(Form1->mask().xored(NonWhite(before)).isEmpty());
}

// One key press on the coarse slider redraws twice here, since putting fine back from 5 to 0
// brings a draw of its own. Releasing the key adds a third.
void AdjustmentsTest::coarseStepResetsFineAndDrawsTwice()
{
    Form2->TrackBar2->SetPosition(10);
    Form2->TrackBar3->SetPosition(5);
    // Setting up the two positions has drawn already, so the log is emptied before the step under
    // test.
    m_app->draws.clear();
    Form2->TrackBar2->setFocus();
    QTest::keyPress(Form2->TrackBar2, Qt::Key_Right);
    QCOMPARE(Form2->TrackBar2->Position(), 11);
    QCOMPARE(Form2->TrackBar3->Position(), 0);
    QCOMPARE(m_app->draws.size(), std::size_t(2));
    QTest::keyRelease(Form2->TrackBar2, Qt::Key_Right);
    QCOMPARE(m_app->draws.size(), std::size_t(3));
    // Even the first draw must show the new pair, 11 and 0. A record of 11 with 5 would mean that
    // the guide was drawn before fine was reset.
    for (const DrawRecord &draw : m_app->draws)
    {
        QCOMPARE(draw.coarse, 11);
        QCOMPARE(draw.fine, 0);
    }
    QCOMPARE(m_app->Picture(), m_app->FreshPicture());
}

// With fine already at 0 there is nothing to reset, so a report costs one draw. The keys are
// pressed without being released, which keeps the release's own report out of the counts.
void AdjustmentsTest::coarseWithFineAtZeroDrawsOncePerReport()
{
    Form2->TrackBar2->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(Form2->TrackBar2, Qt::Key_Right);
    QCOMPARE(m_app->draws.size(), std::size_t(3));
    // Three steps have led to 3, and the page key takes it to 5, still as a single draw.
    QTest::keyPress(Form2->TrackBar2, Qt::Key_PageUp);
    QCOMPARE(Form2->TrackBar2->Position(), 5);
    QCOMPARE(m_app->draws.size(), std::size_t(4));
    // At the end of the range a key still reports, and so redraws.
    QTest::keyPress(Form2->TrackBar2, Qt::Key_Home);
    // Home goes from 5 to 0 and Left stays at 0. Both draw, which brings the count from 4 to 6.
    QTest::keyPress(Form2->TrackBar2, Qt::Key_Left);
    QCOMPARE(Form2->TrackBar2->Position(), 0);
    QCOMPARE(m_app->draws.size(), std::size_t(6));
}

// Coarse stands at 0 and the press lands on its handle, so its position does not change, yet fine
// must return from -4 to 0. The number of draws is left open; what counts is that the last one has
// fine at 0.
void AdjustmentsTest::pressingTheThumbResetsFine()
{
    Form2->TrackBar3->SetPosition(-4);
    m_app->draws.clear();
    const QPoint thumb = ThumbInPanel(Form2->TrackBar2);
    QTest::mousePress(Form2->windowHandle(), Qt::LeftButton, {}, thumb);
    QTest::mouseRelease(Form2->windowHandle(), Qt::LeftButton, {}, thumb);
    QCOMPARE(Form2->TrackBar2->Position(), 0);
    QCOMPARE(Form2->TrackBar3->Position(), 0);
    QVERIFY(!m_app->draws.empty());
    QCOMPARE(m_app->draws.back().fine, 0);
}

// The dependence goes one way: a coarse report resets fine, but moving fine leaves coarse at 42.
// The keys include both ends of the fine range.
void AdjustmentsTest::fineNeverChangesCoarse()
{
    Form2->TrackBar2->SetPosition(42);
    Form2->TrackBar3->setFocus();
    for (Qt::Key key :
         {Qt::Key_Right, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Left, Qt::Key_Home, Qt::Key_PageDown})
    {
        QTest::keyClick(Form2->TrackBar3, key);
        QCOMPARE(Form2->TrackBar2->Position(), 42);
    }
    // Home has gone to the minimum, -9, and PageDown cannot go below it.
    QCOMPARE(Form2->TrackBar3->Position(), -9);
    QCOMPARE(m_app->Picture(), m_app->FreshPicture());
}

// The first three calls set the start-up positions again. Unlike a key press at the end of the
// range, setting a position that is already current must not draw.
void AdjustmentsTest::slidersReportNothingForTheSamePosition()
{
    Form2->TrackBar1->SetPosition(30);
    Form2->TrackBar2->SetPosition(0);
    Form2->TrackBar3->SetPosition(0);
    // Positions are clamped to the range; the clamped value is the current one.
    Form2->TrackBar2->SetPosition(-5);
    QVERIFY(m_app->draws.empty());
    // 500 is clamped to 180, which differs from the current 0, so this call draws once.
    Form2->TrackBar2->SetPosition(500);
    QCOMPARE(Form2->TrackBar2->Position(), 180);
    QCOMPARE(m_app->draws.size(), std::size_t(1));
}

// The swatches form three rows of four, numbered from Shape6, with the same four colours in each
// row. Row 1, column 0 is Shape10 in red; row 2, column 3 is 6 + 8 + 3, Shape17 in lime.
void AdjustmentsTest::swatches_data()
{
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("colour");
    const char *rows[] = {"centre line", "large ticks", "small ticks"};
    const TColor colours[] = {clRed, clBlue, clAqua, clLime};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // The colour is cast below because a value must have exactly the type its column was
            // declared with, here int.
            const int number = 6 + 4 * row + column;
            QTest::addRow("Shape%d %s", number, rows[row])
                << QStringLiteral("Shape%1").arg(number) << row << int(colours[column]);
        }
}

void AdjustmentsTest::swatches()
{
    QFETCH(QString, swatch);
    QFETCH(int, row);
    QFETCH(int, colour);
    // The parts and labels stand in the same order as the rows of the data table, so row indexes
    // both arrays.
    const guide::GuidePart parts[] = {guide::GuidePart::CentreLine, guide::GuidePart::LargeTicks,
                                      guide::GuidePart::SmallTicks};
    TLabel *labels[] = {Form2->lblCenterline, Form2->lblLarge, Form2->lblSmall};
    // Taken before the click, so that the two parts not chosen can be shown to keep their colours.
    const TColor others[] = {m_app->guideState.Colour(parts[0]), m_app->guideState.Colour(parts[1]),
                             m_app->guideState.Colour(parts[2])};

    auto *shape = Form2->findChild<TShape *>(swatch);
    QCOMPARE(shape->BrushColor(), colour);
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {}, CentreInPanel(shape));
    QCOMPARE(m_app->guideState.Colour(parts[row]), colour);
    QCOMPARE(labels[row]->FontColor(), colour);
    for (int other = 0; other < 3; ++other)
        if (other != row)
            QCOMPARE(m_app->guideState.Colour(parts[other]), others[other]);
    // One click is one draw, also in the rows whose colour is the one already in use.
    QCOMPARE(m_app->draws.size(), std::size_t(1));
    QCOMPARE(m_app->Picture(), m_app->FreshPicture());
}

void AdjustmentsTest::swatchReleasesByButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

// Other buttons choose like the left one, and count where they are released.
void AdjustmentsTest::swatchReleasesByButton()
{
    QFETCH(Qt::MouseButton, button);
    QWindow *panel = Form2->windowHandle();
    // Shape7 is the blue swatch of the centre line's row.
    QTest::mousePress(panel, button, {}, CentreInPanel(Form2->Shape7));
    QTest::mouseRelease(panel, button, {}, CentreInPanel(Form2->Shape7));
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::CentreLine), clBlue);
    // Pressed on one swatch, released over another: the second one chooses.
    QTest::mousePress(panel, button, {}, CentreInPanel(Form2->Shape8));
    // Shape8 is aqua and Shape9 lime, so the result tells which of the two made the choice.
    QTest::mouseRelease(panel, button, {}, CentreInPanel(Form2->Shape9));
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::CentreLine), clLime);
    QCOMPARE(Form2->lblCenterline->FontColor(), clLime);
    // Pressed on a label, released over a swatch: it chooses too.
    QTest::mousePress(panel, button, {}, CentreInPanel(Form2->Label2));
    QTest::mouseRelease(panel, button, {}, CentreInPanel(Form2->Shape15));
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::SmallTicks), clBlue);
    // Released away from the swatches: nothing.
    QTest::mousePress(panel, button, {}, CentreInPanel(Form2->Shape10));
    QTest::mouseRelease(panel, button, {}, CentreInPanel(Form2->Label1));
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::LargeTicks), clRed);
}

// With the left button the swatch under the press decides, wherever the release falls. Shape12 is
// aqua and keeps the choice although the release is over the lime Shape13.
void AdjustmentsTest::leftPressKeepsTheSwatchItStartedOn()
{
    QWindow *panel = Form2->windowHandle();
    QTest::mousePress(panel, Qt::LeftButton, {}, CentreInPanel(Form2->Shape12));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, CentreInPanel(Form2->Shape13));
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::LargeTicks), clAqua);
    QTest::mousePress(panel, Qt::LeftButton, {}, CentreInPanel(Form2->Shape11));
    // This point is outside the panel, and the blue Shape11 is chosen all the same.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(-40, -40));
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::LargeTicks), clBlue);
}

// The counterpart for the left button: a press that began on a label, the panel, an arrow or a
// slider stays with that control, so releasing over the blue Shape7 leaves the centre line red.
void AdjustmentsTest::leftPressFromElsewhereChoosesNothing()
{
    QWindow *panel = Form2->windowHandle();
    // The list's type is spelled out because the controls are pointers to different classes, from
    // which no common type could be deduced.
    for (QWidget *start : std::initializer_list<QWidget *>{Form2->Label2, Form2->Panel1,
                                                           Form2->SpeedButton1, Form2->TrackBar1})
    {
        QTest::mousePress(panel, Qt::LeftButton, {}, CentreInPanel(start));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, CentreInPanel(Form2->Shape7));
    }
    QCOMPARE(Form1->Guide().Colour(guide::GuidePart::CentreLine), clRed);
    QCOMPARE(Form2->lblCenterline->FontColor(), clRed);
}

// Shape17 is the lime swatch of the small ticks, which start out lime. The choice is still carried
// out with one draw, and the picture must come out pixel for pixel the same.
void AdjustmentsTest::choosingTheColourInUseRedrawsUnchanged()
{
    const QImage before = m_app->Picture();
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {}, CentreInPanel(Form2->Shape17));
    QCOMPARE(m_app->draws.size(), std::size_t(1));
    QCOMPARE(m_app->Picture(), before);
    QCOMPARE(Form2->lblSmall->FontColor(), clLime);
}

// Redraws touch only what the old and new guides cover; after any sequence of changes the
// picture and the see-through shape must be what a full redraw gives.
void AdjustmentsTest::redrawsMatchAFullRedrawAfterRandomChanges()
{
    // The fixed seed repeats the same sequence in every run, so a step number in a failure message
    // can be reproduced.
    QRandomGenerator random(4242);
    TShape *swatches[] = {Form2->Shape6,  Form2->Shape7,  Form2->Shape8,  Form2->Shape9,
                          Form2->Shape10, Form2->Shape11, Form2->Shape12, Form2->Shape13,
                          Form2->Shape14, Form2->Shape15, Form2->Shape16, Form2->Shape17};
    for (int step = 0; step < 150; ++step)
    {
        // The upper limit of bounded is exclusive: 101, 181 and 10 allow the positions 100, 180
        // and 9.
        switch (random.bounded(4))
        {
        case 0:
            Form2->TrackBar1->SetPosition(random.bounded(0, 101));
            break;
        case 1:
            Form2->TrackBar2->SetPosition(random.bounded(0, 181));
            break;
        case 2:
            Form2->TrackBar3->SetPosition(random.bounded(-9, 10));
            break;
        default:
            QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {},
                              CentreInPanel(swatches[random.bounded(12)]));
            break;
        }
        // Checks follow steps 9, 19 and so on to 149, fifteen in all. Leaving ten changes between
        // them lets remains of several partial redraws add up before the comparison.
        if (step % 10 != 9)
            continue;
        // Taken once and used for both checks, so the picture and the mask are measured against
        // the same reference.
        const QImage fresh = m_app->FreshPicture();
        QVERIFY2(m_app->Picture() == fresh,
                 qPrintable(QStringLiteral("picture differs after step %1").arg(step)));
        QVERIFY2(Form1->mask().xored(NonWhite(fresh)).isEmpty(),
                 qPrintable(QStringLiteral("shape differs after step %1").arg(step)));
    }
}

QTEST_MAIN(AdjustmentsTest)
#include "tst_Adjustments.moc"

/*
 * Checks how the panel answers the keyboard and clicks on its slider tracks. Each test starts with
 * the panel active, because key events are sent to whichever widget has the focus at that moment.
 * The focus tests follow the Tab order and the selected speed by name, while the slider test runs
 * through a table of sliders, styles, buttons and sides. The application style is shared by the
 * whole process, so the slider test puts it back when it has changed it.
 */
#include "support/AppFixture.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

namespace
{

// Gives the thumb's rectangle in the slider's own coordinates. The option is filled by hand
// because QSlider keeps its own initStyleOption protected; a range or position that differed from
// the slider's would put the rectangle in the wrong place.
QRect HandleOf(TTrackBar *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                           slider);
}

// Relies on the buttons being found in item order: 1 is Medium and 2 is Fast.
QRadioButton *SpeedItem(int index)
{
    return Form2->RadioGroup1->findChildren<QRadioButton *>().at(index);
}

// Speed items are told apart by their text, other widgets by object name. With no focus the cast
// gives null as well, and the result is a readable "(none)" for the failure message.
QString FocusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *item = qobject_cast<QRadioButton *>(focus))
        return item->text();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// A desktop whose sliders jump to the pointer on a left or middle click and know no page
// clicks at all, as some desktops set them.
class JumpingSliderStyle : public QProxyStyle
{
  public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        // Just the two click hints are replaced; everything else comes from the base style, so the
        // sliders keep their usual geometry.
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton | Qt::MiddleButton;
        if (hint == SH_Slider_PageSetButtons)
            return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

class PanelTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void activatingThePanelFocusesTheSelectedSpeed();
    void tabGoesSpeedSizeCoarseFineAndRound();
    void focusFollowsTheSpeedChosen();
    void trackClickMovesOnePage_data();
    void trackClickMovesOnePage();

  private:
    std::unique_ptr<AppFixture> m_app;
};

void PanelTest::init()
{
    m_app = std::make_unique<AppFixture>();
    // Qt gives no focus widget while none of its windows is active, so the tests would otherwise
    // send their keys to a null widget.
    Form2->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form2));
}

void PanelTest::cleanup()
{
    m_app.reset();
}

void PanelTest::activatingThePanelFocusesTheSelectedSpeed()
{
    QCOMPARE(FocusName(), QStringLiteral("Medium"));
    // Space on the focused item keeps the speed it shows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(Form2->RadioGroup1->ItemIndex(), 1);
    QCOMPARE(Form1->Timer1->Interval(), 20);
}

void PanelTest::tabGoesSpeedSizeCoarseFineAndRound()
{
    // The speed group is a single stop: Tab enters it at the selected item and the next Tab leaves
    // it. The list ends where it began to show that the order wraps.
    const QStringList forward{"TrackBar1", "TrackBar2", "TrackBar3", "Medium", "TrackBar1"};
    for (const QString &next : forward)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusName(), next);
    }
    const QStringList backward{"Medium", "TrackBar3", "TrackBar2", "TrackBar1"};
    for (const QString &next : backward)
    {
        // Shift+Tab reaches Qt widgets as the Backtab key with Shift held, so both are given.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusName(), next);
    }
}

void PanelTest::focusFollowsTheSpeedChosen()
{
    QTest::mouseClick(SpeedItem(2), Qt::LeftButton);
    QCOMPARE(Form1->Timer1->Interval(), 1);
    // Puts the focus just before the speed group, so that one Tab shows which item the group
    // offers after the mouse has changed the choice.
    Form2->TrackBar3->setFocus();
    QTest::keyClick(Form2->TrackBar3, Qt::Key_Tab);
    QCOMPARE(FocusName(), QStringLiteral("Fast"));
    // The arrow keys move within the group, choosing as they go.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(FocusName(), QStringLiteral("Medium"));
    QCOMPARE(Form1->Timer1->Interval(), 20);
}

void PanelTest::trackClickMovesOnePage_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<bool>("jumpingStyle");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("step");
    // Three sliders, two styles, two sides and two buttons give 24 rows. The expected step is the
    // same in both styles, 2 towards the side clicked, so a page must not depend on the desktop's
    // hints.
    for (const char *slider : {"TrackBar1", "TrackBar2", "TrackBar3"})
        for (bool jumping : {false, true})
        {
            const QByteArray style = jumping ? "jumping style" : "default style";
            const auto row = [&](const char *button, int side) -> QTestData &
            {
                return QTest::addRow("%s %s, %s, %s", slider, button, side < 0 ? "left" : "right",
                                     style.constData());
            };
            for (int side : {-1, 1})
            {
                row("left", side) << slider << jumping << Qt::LeftButton << side << 2 * side;
                row("middle", side) << slider << jumping << Qt::MiddleButton << side << 2 * side;
            }
        }
    // A right click moves no slider in Qt's own styles.
    QTest::addRow("TrackBar2 right, right") << "TrackBar2" << false << Qt::RightButton << 1 << 0;
    // Both sides are tried with the right button, and 0 means that the position stays put.
    QTest::addRow("TrackBar2 right, left") << "TrackBar2" << false << Qt::RightButton << -1 << 0;
}

void PanelTest::trackClickMovesOnePage()
{
    QFETCH(QString, slider);
    QFETCH(bool, jumpingStyle);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, side);
    QFETCH(int, step);
    // Kept as a name because setStyle() takes ownership and deletes the style it replaces, so a
    // pointer would dangle.
    const QString usualStyle = QApplication::style()->name();
    if (jumpingStyle)
        QApplication::setStyle(new JumpingSliderStyle);
    auto *bar = Form2->findChild<TTrackBar *>(slider);
    // Well inside the range, with track to either side far from the thumb.
    const int start = (bar->minimum() + bar->maximum()) / 2;
    bar->SetPosition(start);
    // Measured after the style and the position are set, as the thumb's place depends on both.
    const QRect handle = HandleOf(bar);
    // Aims a third of the way along the left track, or two thirds along the right one. With a
    // width of 200 and a thumb from 95 to 104, that is x = 31 or 104 + 64 = 168.
    const int x =
        side < 0 ? (handle.left() / 3) : handle.right() + (bar->width() - handle.right()) * 2 / 3;
    const QPoint at = bar->mapTo(Form2, QPoint(x, handle.center().y()));
    QTest::mousePress(Form2->windowHandle(), button, {}, at);
    QTest::mouseRelease(Form2->windowHandle(), button, {}, at);
    // The result is stored and the style restored before the comparison, because a failed QCOMPARE
    // leaves the function at once and later rows would run in the wrong style.
    const int moved = bar->Position() - start;
    if (jumpingStyle)
        QApplication::setStyle(usualStyle);
    QCOMPARE(moved, step);
}

QTEST_MAIN(PanelTest)
#include "tst_Panel.moc"

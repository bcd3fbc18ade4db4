#include "EventStorm.h"

#include "MainForm.h"
#include "SparvelMaskControls.h"

#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace
{
QString ButtonName(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    case Qt::BackButton:
        return QStringLiteral("back");
    default:
        return QStringLiteral("forward");
    }
}

QString Where(QPoint p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

QRect ThumbOf(const TTrackBar *slider)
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

TTrackBar *Slider(int index)
{
    TTrackBar *sliders[] = {Form2->TrackBar1, Form2->TrackBar2, Form2->TrackBar3};
    return sliders[index];
}
} // namespace

EventStorm::EventStorm(std::uint64_t seed, PanelInput &input) : m_random(seed), m_input(input) {}

QString EventStorm::Next()
{
    // A held arrow: the timer's ticks come one after another until the hold is over.
    if (m_ticksToHold > 0)
    {
        --m_ticksToHold;
        return Tick();
    }
    // Now and then an arrow is held for a long while, long enough to reach a bound.
    const int draw = m_random.Below(1000) == 0 ? 100 : m_random.Below(100);
    if (draw < 10)
        return Assign();
    if (draw < 13)
        return Focus();
    if (draw < 33)
        return KeyDown();
    if (draw < 43)
        return KeyUp();
    if (draw < 59)
        return Press();
    if (draw < 71)
        return Release();
    if (draw < 81)
        return Click();
    if (draw < 87)
        return Move();
    if (draw < 90)
        return DoubleClick();
    if (draw < 92)
        return Wheel();
    if (draw < 100)
        return Tick();
    return StartHold();
}

QString EventStorm::Counted(const QString &kind, const QString &what)
{
    ++m_kinds[kind];
    return what;
}

QString EventStorm::Assign()
{
    const int index = m_random.Below(3);
    TTrackBar *slider = Slider(index);
    // Now and then past either end, which the slider must bound.
    const int value = m_random.Between(slider->minimum() - 3, slider->maximum() + 3);
    slider->SetPosition(value);
    return Counted(QStringLiteral("program assignment"),
                   QStringLiteral("TrackBar%1->SetPosition(%2)").arg(index + 1).arg(value));
}

QString EventStorm::Focus()
{
    const QList<QRadioButton *> radios = Form2->RadioGroup1->findChildren<QRadioButton *>();
    const int index = m_random.Below(3 + static_cast<int>(radios.size()));
    QWidget *control = index < 3 ? static_cast<QWidget *>(Slider(index)) : radios[index - 3];
    control->setFocus(Qt::TabFocusReason);
    return Counted(QStringLiteral("focus"),
                   QStringLiteral("focus to %1")
                       .arg(control->objectName().isEmpty()
                                ? QStringLiteral("speed item %1").arg(index - 3)
                                : control->objectName()));
}

QString EventStorm::KeyDown()
{
    static const Qt::Key keys[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down,
                                   Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
                                   Qt::Key_Tab,    Qt::Key_Backtab,  Qt::Key_Space};
    const QWidget *focused = Form2->focusWidget();
    const QString focus = focused ? focused->objectName() : QStringLiteral("nothing");
    // A key held long enough repeats: the window system sends release and press again.
    if (!m_heldKeys.empty() && m_random.Percent(25))
    {
        const Qt::Key key = m_heldKeys[m_random.Below(static_cast<int>(m_heldKeys.size()))];
        m_input.Key(key, false, true);
        m_input.Key(key, true, true);
        return Counted(QStringLiteral("key repeat"),
                       QStringLiteral("key %1 repeats (focus %2)").arg(int(key), 0, 16).arg(focus));
    }
    const Qt::Key key = m_random.Pick(keys);
    m_input.Key(key, true);
    const bool held = m_random.Percent(30);
    if (!held)
        m_input.Key(key, false);
    else if (std::find(m_heldKeys.begin(), m_heldKeys.end(), key) == m_heldKeys.end())
        m_heldKeys.push_back(key);
    return Counted(QStringLiteral("key"), QStringLiteral("key %1 %2 (focus %3)")
                                              .arg(int(key), 0, 16)
                                              .arg(held ? "held" : "pressed")
                                              .arg(focus));
}

QString EventStorm::KeyUp()
{
    if (m_heldKeys.empty())
        return KeyDown();
    const int index = m_random.Below(static_cast<int>(m_heldKeys.size()));
    const Qt::Key key = m_heldKeys[index];
    m_heldKeys.erase(m_heldKeys.begin() + index);
    m_input.Key(key, false);
    return Counted(QStringLiteral("key release"),
                   QStringLiteral("key %1 released").arg(int(key), 0, 16));
}

EventStorm::Target EventStorm::OnSlider(TTrackBar *slider)
{
    // Half the time on the thumb, to start drags; otherwise anywhere along the track.
    if (m_random.Percent(50))
        return {slider->objectName() + QStringLiteral(" thumb"),
                slider->mapTo(Form2, ThumbOf(slider).center())};
    const double across = m_random.Below(1001) / 1000.0;
    return {slider->objectName(), PanelInput::PointOn(slider, across, 0.5)};
}

EventStorm::Target EventStorm::AnyTarget()
{
    const int kind = m_random.Below(100);
    if (kind < 30)
    {
        const int n = m_random.Between(6, 17);
        const QWidget *swatch = Form2->findChild<QWidget *>(QStringLiteral("Shape%1").arg(n));
        return {swatch->objectName(),
                PanelInput::PointOn(swatch, m_random.Below(11) / 10.0, m_random.Below(11) / 10.0)};
    }
    if (kind < 55)
    {
        const int n = m_random.Between(1, 4);
        const QWidget *arrow = Form2->findChild<QWidget *>(QStringLiteral("SpeedButton%1").arg(n));
        return {arrow->objectName(),
                PanelInput::PointOn(arrow, m_random.Below(11) / 10.0, m_random.Below(11) / 10.0)};
    }
    if (kind < 80)
        return OnSlider(Slider(m_random.Below(3)));
    if (kind < 92)
    {
        const QList<QRadioButton *> radios = Form2->RadioGroup1->findChildren<QRadioButton *>();
        const int n = m_random.Below(static_cast<int>(radios.size()));
        return {QStringLiteral("speed item %1").arg(n), PanelInput::CentreOf(radios[n])};
    }
    // Anywhere at all on the panel, controls or not.
    const QPoint p(m_random.Below(Form2->width()), m_random.Below(Form2->height()));
    return {QStringLiteral("panel"), p};
}

Qt::MouseButton EventStorm::AnyButton()
{
    const int draw = m_random.Below(100);
    if (draw < 45)
        return Qt::LeftButton;
    if (draw < 65)
        return Qt::RightButton;
    if (draw < 80)
        return Qt::MiddleButton;
    if (draw < 90)
        return Qt::BackButton;
    return Qt::ForwardButton;
}

QString EventStorm::Press()
{
    const Target target = AnyTarget();
    const Qt::MouseButton button = AnyButton();
    // A button already down cannot go down again before it comes up.
    if (m_input.Held() & button)
        return Release();
    m_input.Press(target.where, button);
    return Counted(QStringLiteral("press"),
                   QStringLiteral("%1 press on %2 %3")
                       .arg(ButtonName(button), target.name, Where(target.where)));
}

QString EventStorm::Release()
{
    const Target target = AnyTarget();
    const Qt::MouseButtons held = m_input.Held();
    if (held == Qt::NoButton)
        return Press();
    Qt::MouseButton button = AnyButton();
    while (!(held & button))
        button = AnyButton();
    m_input.Release(target.where, button);
    return Counted(QStringLiteral("release"),
                   QStringLiteral("%1 release on %2 %3")
                       .arg(ButtonName(button), target.name, Where(target.where)));
}

QString EventStorm::Click()
{
    const Target target = AnyTarget();
    const Qt::MouseButton button = AnyButton();
    if (m_input.Held() & button)
        return Release();
    m_input.Press(target.where, button);
    m_input.Release(target.where, button);
    return Counted(QStringLiteral("click"),
                   QStringLiteral("%1 click on %2 %3")
                       .arg(ButtonName(button), target.name, Where(target.where)));
}

QString EventStorm::Move()
{
    const Target target = AnyTarget();
    m_input.Move(target.where);
    return Counted(QStringLiteral("move"),
                   QStringLiteral("move to %1 %2").arg(target.name, Where(target.where)));
}

QString EventStorm::DoubleClick()
{
    const Target target = AnyTarget();
    const Qt::MouseButton button = AnyButton();
    if (m_input.Held() & button)
        return Release();
    m_input.DoubleClick(target.where, button);
    return Counted(QStringLiteral("double click"),
                   QStringLiteral("%1 double click on %2 %3")
                       .arg(ButtonName(button), target.name, Where(target.where)));
}

QString EventStorm::Wheel()
{
    const Target target = OnSlider(Slider(m_random.Below(3)));
    const int notches = m_random.Pick({-3, -1, 1, 3});
    m_input.Wheel(target.where, notches);
    return Counted(QStringLiteral("wheel"),
                   QStringLiteral("wheel %1 on %2").arg(notches).arg(target.name));
}

QString EventStorm::Tick()
{
    if (Form1->Timer1)
        Form1->Timer1Timer(Form1->Timer1);
    return Counted(QStringLiteral("timer tick"), QStringLiteral("timer tick"));
}

QString EventStorm::StartHold()
{
    m_ticksToHold = m_random.Between(50, 600);
    return Tick();
}

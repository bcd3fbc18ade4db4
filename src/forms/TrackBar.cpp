#include "TrackBar.h"

#include "TrackBarStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>

TTrackBar::TTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent), m_style(new TrackBarStyle)
{
    // This slider's own, so the rest of the program keeps the desktop's style untouched.
    m_style->setParent(this);
    setStyle(m_style);
    // Qt announces an action after it has moved the thumb and before it stores the value;
    // Position() reads the thumb, so the handler already sees where it went.
    connect(this, &QAbstractSlider::actionTriggered, this,
            [this](int action)
            {
                if (action == QAbstractSlider::SliderNoAction)
                    return;
                ++m_steps;
                Report();
            });
}

void TTrackBar::Report()
{
    if (OnChange)
        OnChange(this);
}

void TTrackBar::SetPosition(int value)
{
    const int bounded = qBound(minimum(), value, maximum());
    if (bounded == Position())
        return;
    setValue(bounded);
    Report();
}

void TTrackBar::keyPressEvent(QKeyEvent *event)
{
    const int before = m_steps;
    QSlider::keyPressEvent(event);
    if (m_steps != before)
        m_keySteps = true;
}

void TTrackBar::keyReleaseEvent(QKeyEvent *event)
{
    QSlider::keyReleaseEvent(event);
    if (event->isAutoRepeat() || !m_keySteps)
        return;
    m_keySteps = false;
    Report();
}

void TTrackBar::mousePressEvent(QMouseEvent *event)
{
    const int before = m_steps;
    QSlider::mousePressEvent(event);
    // Qt takes the press when it starts a drag or a track click.
    if (event->isAccepted() && (isSliderDown() || m_steps != before))
        m_mouseTracking = true;
}

void TTrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    if (!m_mouseTracking || event->buttons() != Qt::NoButton)
        return;
    m_mouseTracking = false;
    Report();
}

void TTrackBar::wheelEvent(QWheelEvent *event)
{
    const int before = m_steps;
    QSlider::wheelEvent(event);
    if (m_steps != before)
        Report();
}

void TTrackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The tick position stays in the option: the style leaves room for the ticks.
    option.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    if (tickPosition() != NoTicks)
        DrawTicks(painter, option);
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

// Where the style puts them, but one pixel wide in one grey, and never closer than two pixels:
// a tick every 1, 2, 5, 10... positions, the fewest skipped that keep them apart.
void TTrackBar::DrawTicks(QPainter &painter, const QStyleOptionSlider &option) const
{
    const int handleLength = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    const int tickLength = style()->pixelMetric(QStyle::PM_SliderTickmarkOffset, &option, this);
    const int span = width() - handleLength;
    const int positions = maximum() - minimum();
    if (positions <= 0 || span <= 0)
        return;
    int every = qMax(1, tickInterval());
    for (const int step : {1, 2, 5, 10, 20, 50, 100})
    {
        every = qMax(every, step);
        if (span * every >= 2 * positions)
            break;
    }
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    const int bottom = rect().bottom();
    for (int v = minimum(); v <= maximum(); v += every)
    {
        const int x =
            QStyle::sliderPositionFromValue(minimum(), maximum(), v, span) + handleLength / 2;
        if (tickPosition() & TicksBelow)
            painter.drawLine(x, bottom - 2, x, bottom - tickLength);
        if (tickPosition() & TicksAbove)
            painter.drawLine(x, 2, x, tickLength);
    }
}

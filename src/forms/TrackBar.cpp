#include "TrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

TTrackBar::TTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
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

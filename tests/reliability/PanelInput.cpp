#include "PanelInput.h"

#include "SparvelMaskControls.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

QPoint PanelInput::CentreOf(const QWidget *control)
{
    return control->mapTo(Form2, control->rect().center());
}

QPoint PanelInput::PointOn(const QWidget *control, double across, double down)
{
    const QPoint inside(static_cast<int>(across * (control->width() - 1)),
                        static_cast<int>(down * (control->height() - 1)));
    return control->mapTo(Form2, inside);
}

void PanelInput::Press(QPoint where, Qt::MouseButton button)
{
    QTest::mousePress(Form2->windowHandle(), button, {}, where);
    m_held |= button;
}

void PanelInput::Release(QPoint where, Qt::MouseButton button)
{
    QTest::mouseRelease(Form2->windowHandle(), button, {}, where);
    m_held &= ~Qt::MouseButtons(button);
}

void PanelInput::Move(QPoint where)
{
    QTest::mouseMove(Form2->windowHandle(), where);
}

void PanelInput::DoubleClick(QPoint where, Qt::MouseButton button)
{
    QTest::mouseDClick(Form2->windowHandle(), button, {}, where);
}

void PanelInput::Key(Qt::Key key, bool press, bool autoRepeat)
{
    QTest::simulateEvent(Form2->windowHandle(), press, key, {}, QString(), autoRepeat);
}

// Qt's test library has no wheel; the event goes straight to the control under the pointer.
void PanelInput::Wheel(QPoint where, int notches)
{
    QWidget *under = Form2->childAt(where);
    if (!under)
        return;
    const QPointF local = under->mapFrom(Form2, where);
    QWheelEvent wheel(local, Form2->mapToGlobal(QPointF(where)), QPoint(),
                      QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep), m_held,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &wheel);
}

void PanelInput::ReleaseEverything(QPoint where)
{
    for (Qt::MouseButton button :
         {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton})
        if (m_held & button)
            Release(where, button);
}

#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// What a person does on the control panel, sent through the panel's window so that Qt's own
// delivery, the implicit mouse grab and the release routing all run as they do on a desktop.
// Keeps count of the mouse buttons held, as a real mouse would.
class PanelInput
{
  public:
    static QPoint CentreOf(const QWidget *control);
    // Somewhere on the control, in the panel's coordinates.
    static QPoint PointOn(const QWidget *control, double across, double down);

    void Press(QPoint where, Qt::MouseButton button);
    void Release(QPoint where, Qt::MouseButton button);
    void Move(QPoint where);
    void DoubleClick(QPoint where, Qt::MouseButton button);
    // To whichever control of the panel has the keyboard focus.
    void Key(Qt::Key key, bool press, bool autoRepeat = false);
    void Wheel(QPoint where, int notches);
    void ReleaseEverything(QPoint where);

    Qt::MouseButtons Held() const { return m_held; }

  private:
    Qt::MouseButtons m_held;
};

#pragma once

#include <QObject>

// Qt sends a mouse release to the widget that had the press. Only the left button keeps the
// mouse that way on the forms; releases of the other buttons go to the control under the
// pointer, so that a right click chooses the swatch it ends on.
class MouseReleaseRouting : public QObject
{
    Q_OBJECT

  public:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    quint64 m_lastTimestamp = 0;
    int m_lastButton = 0;
};

// Controls with a release handler that can be reached this way.
class TReleaseTarget
{
  public:
    virtual ~TReleaseTarget() = default;
    virtual void ReleaseRoutedHere(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                   QPoint position) = 0;
};

#pragma once

#include "Events.h"
#include "MouseReleaseRouting.h"

#include <QAbstractButton>

// A picture button that never takes the keyboard focus. Its press handler runs for any mouse
// button, before the button looks pressed; every release of a button pressed on it reaches
// its release handler, wherever the pointer is by then.
class TSpeedButton : public QAbstractButton, public TReleaseTarget
{
    Q_OBJECT

  public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    void ReleaseRoutedHere(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                           QPoint position) override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

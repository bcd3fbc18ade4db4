#include "SpeedButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

TSpeedButton::TSpeedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The picture covers the face; pressed, it sinks by a pixel.
    const int sink = isDown() ? 1 : 0;
    const QPixmap picture = icon().pixmap(iconSize());
    const QPoint corner((width() - picture.width()) / 2 + sink,
                        (height() - picture.height()) / 2 + sink);
    painter.drawPixmap(corner, picture);
}

void TSpeedButton::mousePressEvent(QMouseEvent *event)
{
    // Qt turns the second press of a double click into a double-click event, whose default
    // handling brings it here as well.
    if (OnMouseDown)
        OnMouseDown(this, MouseButtonFrom(event->button()), event->modifiers(),
                    event->position().toPoint().x(), event->position().toPoint().y());
    QAbstractButton::mousePressEvent(event);
    event->accept();
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractButton::mouseReleaseEvent(event);
    ReleaseRoutedHere(event->button(), event->modifiers(), event->position().toPoint());
}

void TSpeedButton::ReleaseRoutedHere(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                     QPoint position)
{
    if (OnMouseUp)
        OnMouseUp(this, MouseButtonFrom(button), modifiers, position.x(), position.y());
}

#include "Shape.h"

#include "SystemColours.h"

#include <QMouseEvent>
#include <QPainter>

TShape::TShape(QWidget *parent) : QWidget(parent) {}

void TShape::SetCircle(bool value)
{
    m_circle = value;
    update();
}

void TShape::SetPenColor(TColor value)
{
    m_penColor = value;
    update();
}

void TShape::SetPenWidth(int value)
{
    m_penWidth = value;
    update();
}

void TShape::SetBrushColor(TColor value)
{
    m_brushColor = value;
    update();
}

void TShape::SetBrushClear(bool value)
{
    m_brushClear = value;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int inset = m_penWidth / 2;
    const QRect outline =
        rect().adjusted(inset, inset, -(m_penWidth - inset), -(m_penWidth - inset));
    QPen pen(ColourToQColor(m_penColor), m_penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(m_brushClear ? QBrush(Qt::NoBrush) : QBrush(ColourToQColor(m_brushColor)));
    if (m_circle)
        painter.drawEllipse(outline);
    else
        painter.drawRect(outline);
}

void TShape::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TShape::mouseReleaseEvent(QMouseEvent *event)
{
    // The left button's release comes here wherever the pointer is; another button's only
    // counts over this shape, the routing hands it to whatever control it is over otherwise.
    if (event->button() != Qt::LeftButton && !rect().contains(event->position().toPoint()))
        return;
    ReleaseRoutedHere(event->button(), event->modifiers(), event->position().toPoint());
}

void TShape::ReleaseRoutedHere(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                               QPoint position)
{
    if (OnMouseUp)
        OnMouseUp(this, MouseButtonFrom(button), modifiers, position.x(), position.y());
}

#include "PlainOverlay.h"

#include <QPainter>

PlainOverlay::PlainOverlay()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void PlainOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::red, 2));
    const QPoint centre(width() / 2, height() / 2);
    painter.drawLine(centre - QPoint(0, 110), centre + QPoint(0, 110));
    painter.drawLine(centre - QPoint(10, 0), centre + QPoint(10, 0));
}

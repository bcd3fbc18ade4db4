#include "WhiteWindow.h"

#include <QPainter>

WhiteWindow::WhiteWindow(int side) : m_picture(side, side, QImage::Format_RGB32)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(side, side);
}

void WhiteWindow::paintEvent(QPaintEvent *)
{
    m_picture.fill(Qt::white);
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

#include "PaintBox.h"

#include "Form.h"

#include <QPaintEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget *parent)
    : QWidget(parent), m_canvas(std::make_unique<TCanvas>([this] { return size(); }))
{
    Canvas = m_canvas.get();
    Canvas->onDrawingEnded = [this]
    {
        if (!m_inPaintEvent)
            ShowDrawing();
    };
    // Every pixel comes from the canvas, so Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::paintEvent(QPaintEvent *event)
{
    if (!m_showing && OnPaint)
    {
        Canvas->Brush.Color = m_color;
        m_inPaintEvent = true;
        OnPaint(this);
        m_inPaintEvent = false;
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), Canvas->Image(), event->rect());
    painter.end();
    if (!m_showing && !Canvas->TakeChangedRect().isEmpty())
        if (auto *form = qobject_cast<TForm *>(window()))
            form->KeyedContentChanged();
}

// Puts a drawing made outside a paint event on the screen before returning: the window's
// see-through shape first, so that the repaint below covers every newly opaque pixel.
void TPaintBox::ShowDrawing()
{
    const QRect changed = Canvas->TakeChangedRect();
    if (changed.isEmpty())
        return;
    if (auto *form = qobject_cast<TForm *>(window()))
        form->KeyedContentChanged();
    m_showing = true;
    repaint(changed);
    m_showing = false;
}

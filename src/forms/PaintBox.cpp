#include "PaintBox.h"

#include "DevicePixels.h"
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

guide::PixelScale TPaintBox::Scale() const
{
    return guide::PixelScale(devicePixelRatioF());
}

void TPaintBox::paintEvent(QPaintEvent *event)
{
    if (!m_showing)
    {
        if (OnPaint)
        {
            Canvas->Brush.Color = m_color;
            m_inPaintEvent = true;
            OnPaint(this);
            m_inPaintEvent = false;
        }
        if (!TakeChangesToDevice().isEmpty())
            NotifyForm();
    }
    QPainter painter(this);
    const guide::PixelScale scale = Scale();
    if (scale.IsIdentity())
    {
        Canvas->PaintOn(painter, event->rect());
        return;
    }
    // Painted in device pixels, one image pixel to one screen pixel, so that no scale factor
    // can blend two colours into a pixel that is neither the key nor a stroke.
    const QRect target = ToDevice(event->rect(), scale).intersected(m_devicePixels.rect());
    painter.setWorldTransform(QTransform::fromScale(1 / scale.Factor(), 1 / scale.Factor()));
    painter.drawImage(target.topLeft(), m_devicePixels, target);
}

// Puts a drawing made outside a paint event on the screen before returning: the window's
// see-through shape first, so that the repaint below covers every newly opaque pixel.
void TPaintBox::ShowDrawing()
{
    const QRect changed = TakeChangesToDevice();
    if (changed.isEmpty())
        return;
    NotifyForm();
    m_showing = true;
    // A pixel wider, so that rounding in Qt's scaled clip cannot leave a device pixel stale.
    repaint(changed.adjusted(-1, -1, 1, 1).intersected(rect()));
    m_showing = false;
}

// Brings the device pixels up to date with what changed on the canvas; returns that area.
QRect TPaintBox::TakeChangesToDevice()
{
    const QRect changed = Canvas->TakeChangedRect();
    const guide::PixelScale scale = Scale();
    if (!changed.isEmpty() && !scale.IsIdentity())
    {
        Canvas->CopyInto(m_logicalPixels, changed);
        MagnifyInto(m_devicePixels, m_logicalPixels, changed, scale);
    }
    return changed;
}

QRegion TPaintBox::DeviceRegionOtherThan(Argb key)
{
    const guide::PixelScale scale = Scale();
    const QRegion logical = Canvas->RegionOtherThan(key);
    return scale.IsIdentity() ? logical : ToDevice(logical, scale);
}

void TPaintBox::NotifyForm()
{
    if (auto *form = qobject_cast<TForm *>(window()))
        form->KeyedContentChanged();
}

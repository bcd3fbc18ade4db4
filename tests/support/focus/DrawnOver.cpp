#include "support/focus/DrawnOver.h"

#include "focus/Luminance.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace focustest
{
namespace
{
QPointF Along(focus::ImagePoint from, double phi, double distance)
{
    const double r = phi * std::numbers::pi / 180.0;
    return {from.x + distance * std::cos(r), from.y + distance * std::sin(r)};
}

double SpikeAngle(const FrameTruth &truth, int spike)
{
    return spike == 0 ? truth.phiCentral : truth.phiOuter[spike - 1];
}

void Paint(QPainter &painter, const FrameTruth &truth, const DrawingPlan &d, double scale,
           QSizeF frameSize)
{
    const QPointF star(truth.star.x, truth.star.y);
    QPen pen(d.colour, d.strokeWidth * scale);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double size = d.size * scale;
    switch (d.kind)
    {
    case Drawing::Label:
    {
        QFont font(d.font);
        font.setPixelSize(std::max(6, int(std::lround(size * 4.0 / 3.0))));
        painter.setFont(font);
        const QPointF at = Along(truth.crossing, SpikeAngle(truth, d.spike), d.distance * scale);
        const QRectF box = painter.fontMetrics().boundingRect(d.text);
        painter.drawText(at - QPointF(box.width() / 2.0, -box.height() / 4.0), d.text);
        break;
    }
    case Drawing::Box:
        painter.drawRect(QRectF(star - QPointF(size, size), QSizeF(2.0 * size, 2.0 * size)));
        break;
    case Drawing::Crosshair:
    case Drawing::CrosshairBeside:
    {
        const QPointF at = d.kind == Drawing::Crosshair ? star : star + QPointF(size, -size);
        painter.drawLine(QPointF(0.0, at.y()), QPointF(frameSize.width(), at.y()));
        painter.drawLine(QPointF(at.x(), 0.0), QPointF(at.x(), frameSize.height()));
        break;
    }
    case Drawing::Circle:
        painter.drawEllipse(star, size, size);
        break;
    case Drawing::Arrow:
    {
        const double phi = SpikeAngle(truth, d.spike);
        const QPointF tip = Along(truth.crossing, phi, d.distance * scale);
        // Across the spike, at a slant, ending on it.
        const double r = (phi + 70.0) * std::numbers::pi / 180.0;
        const QPointF tail = tip + size * QPointF(std::cos(r), std::sin(r));
        painter.drawLine(tail, tip);
        const QPointF back = (tail - tip) / std::hypot(tail.x() - tip.x(), tail.y() - tip.y());
        const QPointF side(-back.y(), back.x());
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(tip + 8.0 * scale * back + 4.0 * scale * side);
        head.lineTo(tip + 8.0 * scale * back - 4.0 * scale * side);
        head.closeSubpath();
        painter.fillPath(head, d.colour);
        break;
    }
    case Drawing::CrossingSpikes:
    {
        // Another star off the frame's corner, its spikes straight and sharp across the view.
        const QPointF other = star + QPointF(-0.9, 1.3) * frameSize.width();
        for (double phi : {-48.0, -58.0, -38.0})
        {
            const double r = phi * std::numbers::pi / 180.0;
            painter.drawLine(other,
                             other + 4.0 * frameSize.width() * QPointF(std::cos(r), std::sin(r)));
        }
        break;
    }
    }
}
} // namespace

void DrawOver(focus::FocusImage &frame, const FrameTruth &truth, const DrawingPlan &drawing,
              double scale)
{
    QImage overlay(frame.width, frame.height, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    {
        QPainter painter(&overlay);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Paint(painter, truth, drawing, scale, QSizeF(frame.width, frame.height));
    }
    for (int y = 0; y < frame.height; ++y)
    {
        const QRgb *row = reinterpret_cast<const QRgb *>(overlay.constScanLine(y));
        for (int x = 0; x < frame.width; ++x)
        {
            const QRgb p = row[x];
            const double alpha = qAlpha(p) / 255.0;
            if (alpha <= 0.0)
                continue;
            // Premultiplied: the colour's share is already scaled by alpha.
            const double drawn = focus::Luminance(qRed(p), qGreen(p), qBlue(p));
            float &v = frame.at(x, y);
            v = float(std::round(v * (1.0 - alpha) + drawn));
        }
    }
}

const char *DrawingName(Drawing kind)
{
    switch (kind)
    {
    case Drawing::Label:
        return "label";
    case Drawing::Box:
        return "box";
    case Drawing::Crosshair:
        return "crosshair";
    case Drawing::CrosshairBeside:
        return "crosshair beside";
    case Drawing::Circle:
        return "circle";
    case Drawing::Arrow:
        return "arrow";
    case Drawing::CrossingSpikes:
        return "crossing spikes";
    }
    return "";
}

} // namespace focustest

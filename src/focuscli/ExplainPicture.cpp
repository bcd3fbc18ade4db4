#include "focuscli/ExplainPicture.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace focuscli
{

namespace
{
// The frame stretched from its 1st to its 99.5th percentile, as a grey picture.
QImage GreyView(const focus::FocusImage &frame)
{
    std::vector<float> values;
    values.reserve(frame.pixels.size());
    for (float v : frame.pixels)
        if (std::isfinite(v))
            values.push_back(v);
    QImage picture(frame.width, frame.height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    if (values.empty())
        return picture;
    const auto at = [&](double q)
    {
        auto it = values.begin() + std::ptrdiff_t(q * double(values.size() - 1));
        std::nth_element(values.begin(), it, values.end());
        return double(*it);
    };
    const double black = at(0.01), white = std::max(at(0.995), black + 1e-6);
    for (int y = 0; y < frame.height; ++y)
    {
        QRgb *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < frame.width; ++x)
        {
            const double v = frame.at(x, y);
            const int level = std::isfinite(v)
                                  ? std::clamp(int(255.0 * (v - black) / (white - black)), 0, 255)
                                  : 0;
            row[x] = qRgb(level, level, level);
        }
    }
    return picture;
}

QPointF Direction(double phi)
{
    const double r = phi * std::numbers::pi / 180.0;
    return {std::cos(r), std::sin(r)};
}

void DrawLine(QPainter &painter, QPointF through, double phi, double length, const QColor &colour)
{
    painter.setPen(QPen(colour, 1.0));
    const QPointF u = Direction(phi);
    painter.drawLine(through - length * u, through + length * u);
}

void DrawSetAside(QPainter &painter, const focus::SpikeSetAside &aside, double phi)
{
    const QPointF u = Direction(phi), n(-u.y(), u.x());
    const QPointF along = 0.5 * aside.pieceLength * u, across = aside.halfWidth * n;
    painter.setPen(QPen(QColor(255, 40, 40), 1.0));
    painter.setBrush(QColor(255, 40, 40, 90));
    for (const focus::ImagePoint &p : aside.places)
    {
        const QPointF c(p.x, p.y);
        painter.drawPolygon(QPolygonF(
            {c - along - across, c + along - across, c + along + across, c - along + across}));
    }
}
} // namespace

QString WriteExplainPicture(const focus::FocusImage &frame, const focus::FocusReading &reading,
                            const QString &path)
{
    if (frame.empty())
        return QStringLiteral("the frame holds no pixels to draw");
    QImage picture = GreyView(frame);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const double length = std::hypot(frame.width, frame.height);
        const double phis[3] = {reading.phiCentral, reading.phiOuter[0], reading.phiOuter[1]};
        for (int i = 0; i < 3; ++i)
            if (!reading.setAside[std::size_t(i)].places.empty())
            {
                const focus::SpikeSetAside &aside = reading.setAside[std::size_t(i)];
                // A refusal carries no angles: the pieces' own places give the line.
                double phi = phis[i];
                if (!reading.ok() && aside.places.size() >= 2)
                    phi = std::atan2(aside.places.back().y - aside.places.front().y,
                                     aside.places.back().x - aside.places.front().x) *
                          180.0 / std::numbers::pi;
                DrawSetAside(painter, aside, phi);
            }
        if (reading.ok())
        {
            const QPointF crossing(reading.crossing.x, reading.crossing.y);
            const QPointF n =
                QPointF(-Direction(reading.phiCentral).y(), Direction(reading.phiCentral).x());
            DrawLine(painter, crossing + reading.focusError * n, reading.phiCentral, length,
                     QColor(60, 255, 60));
            DrawLine(painter, crossing, reading.phiOuter[0], length, QColor(60, 220, 255));
            DrawLine(painter, crossing, reading.phiOuter[1], length, QColor(60, 220, 255));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(255, 60, 255), 1.0));
            painter.drawEllipse(crossing, 3.0, 3.0);
            painter.setPen(QPen(QColor(255, 230, 0), 1.0));
            painter.drawEllipse(QPointF(reading.star.x, reading.star.y), 6.0, 6.0);
        }
    }
    if (!picture.save(path, "PNG"))
        return QStringLiteral("cannot write the picture to '%1'").arg(path);
    return {};
}

} // namespace focuscli

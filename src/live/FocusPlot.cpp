/*
 * Draws focus error against time as a chart, from a private copy of the samples. Show stores the
 * samples, the moment that counts as now and the tolerance, then asks for a repaint; paintEvent
 * turns them into pixels, with Scale giving the vertical range. The time axis moves on only when
 * Show is called again.
 */
#include "live/FocusPlot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace live
{

FocusPlot::FocusPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(240, 120);
}

void FocusPlot::Show(const reading::ReadingHistory &history, std::int64_t nowMs, double tolerance)
{
    m_samples.assign(history.Samples().begin(), history.Samples().end());
    m_nowMs = nowMs;
    m_tolerance = tolerance;
    update();
}

// Half the height in pixels of focus error: the largest reading fits, the band never
// fills the plot.
double FocusPlot::Scale() const
{
    // Three tolerances are the least half range: at a tolerance of 0.5 the axis reaches at least
    // 1.5, so the band takes no more than a third of the height. A reading of -4 raises it to 4.4.
    double largest = 3.0 * m_tolerance;
    for (const reading::HistorySample &s : m_samples)
        if (s.focusError)
            largest = std::max(largest, std::abs(*s.focusError) * 1.1);
    return largest;
}

void FocusPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(40, 6, -6, -18);
    painter.fillRect(rect(), palette().base());
    const double half = Scale();
    const auto yOf = [&](double e)
    {
        // Pixel rows grow downwards, so a positive error is subtracted from the centre: `half`
        // lands on the top edge, `-half` on the bottom.
        return area.center().y() - e / half * area.height() / 2;
    };
    const auto xOf = [&](std::int64_t t)
    {
        return area.right() -
               double(m_nowMs - t) / double(reading::ReadingHistory::SpanMs) * area.width();
    };

    painter.fillRect(
        QRectF(area.left(), yOf(m_tolerance), area.width(), yOf(-m_tolerance) - yOf(m_tolerance)),
        QColor(60, 180, 90, 70));
    painter.setPen(QPen(palette().text().color(), 1));
    painter.drawLine(QPointF(area.left(), yOf(0)), QPointF(area.right(), yOf(0)));
    painter.drawText(QRectF(0, yOf(half) - 8, 36, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("%+.2f", half));
    painter.drawText(QRectF(0, yOf(-half) - 8, 36, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("%+.2f", -half));
    painter.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignLeft,
                     tr("60 s ago"));
    painter.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignRight,
                     tr("now"));

    // Readings as a line, broken where there was none.
    painter.setPen(QPen(QColor(30, 90, 200), 2));
    QPainterPath path;
    bool drawing = false;
    for (const reading::HistorySample &s : m_samples)
    {
        // The painter is not clipped to the area, so a sample older than the span would be drawn
        // over the scale's labels.
        if (!s.focusError || m_nowMs - s.timeMs > reading::ReadingHistory::SpanMs)
        {
            drawing = false;
            continue;
        }
        const QPointF p(xOf(s.timeMs), yOf(*s.focusError));
        if (drawing)
            path.lineTo(p);
        else
            path.moveTo(p);
        drawing = true;
    }
    painter.drawPath(path);
    painter.setPen(palette().mid().color());
    painter.drawRect(area);
}

} // namespace live

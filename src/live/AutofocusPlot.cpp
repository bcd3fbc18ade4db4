#include "live/AutofocusPlot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace live
{

namespace
{
constexpr int kMargin = 8;
constexpr int kLabelWidth = 48;
} // namespace

AutofocusPlot::AutofocusPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(120);
}

void AutofocusPlot::Clear()
{
    m_points.clear();
    m_line.reset();
    m_final.reset();
    update();
}

void AutofocusPlot::AddReading(int position, double focusErrorPx, double sigmaPx)
{
    m_points.push_back({double(position), focusErrorPx, sigmaPx});
    update();
}

void AutofocusPlot::ShowLine(const autofocus::FittedFocusLine &line)
{
    m_line = line;
    update();
}

void AutofocusPlot::ShowFinalPosition(int position)
{
    m_final = position;
    update();
}

// The readings, the final position and the fitted zero, with a little room either side.
AutofocusPlot::Span AutofocusPlot::PositionSpan() const
{
    std::vector<double> positions;
    for (const auto &point : m_points)
        positions.push_back(point.position);
    if (m_final)
        positions.push_back(*m_final);
    if (m_line && std::isfinite(m_line->zeroPosition))
        positions.push_back(m_line->zeroPosition);
    if (positions.empty())
        return {0.0, 1.0};
    const auto [low, high] = std::minmax_element(positions.begin(), positions.end());
    const double pad = std::max(50.0, (*high - *low) * 0.08);
    return {*low - pad, *high + pad};
}

AutofocusPlot::Span AutofocusPlot::ErrorSpan() const
{
    double extent = 0.5;
    for (const auto &point : m_points)
        extent = std::max(extent, std::abs(point.focusErrorPx) + point.sigmaPx);
    return {-extent * 1.1, extent * 1.1};
}

void AutofocusPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QRectF area(kLabelWidth, kMargin, width() - kLabelWidth - kMargin,
                      height() - 2 * kMargin - fontMetrics().height());
    const Span x = PositionSpan();
    const Span y = ErrorSpan();
    const auto toScreen = [&](double position, double error)
    {
        return QPointF(area.left() + (position - x.low) / (x.high - x.low) * area.width(),
                       area.bottom() - (error - y.low) / (y.high - y.low) * area.height());
    };
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(QPen(text, 1, Qt::DotLine));
    painter.drawLine(toScreen(x.low, 0.0), toScreen(x.high, 0.0));
    painter.setPen(text);
    painter.drawText(QRectF(0, toScreen(x.low, 0.0).y() - 8, kLabelWidth - 4, 16),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0 px"));
    painter.drawText(QRectF(0, area.top() - 4, kLabelWidth - 4, 16), Qt::AlignRight | Qt::AlignTop,
                     QString::number(y.high, 'f', 1));
    painter.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignLeft,
                     QString::number(qRound(x.low)));
    painter.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignRight,
                     QString::number(qRound(x.high)));
    painter.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignHCenter,
                     tr("focuser position (steps)"));

    if (m_line && std::isfinite(m_line->pxPerStep))
    {
        painter.setPen(QPen(QColor(40, 120, 200), 2));
        painter.drawLine(toScreen(x.low, m_line->focusErrorAt(x.low)),
                         toScreen(x.high, m_line->focusErrorAt(x.high)));
    }
    if (m_final)
    {
        painter.setPen(QPen(QColor(40, 160, 70), 2, Qt::DashLine));
        painter.drawLine(toScreen(*m_final, y.low), toScreen(*m_final, y.high));
    }
    painter.setPen(QPen(QColor(200, 60, 40), 2));
    painter.setBrush(QColor(200, 60, 40));
    for (const auto &point : m_points)
    {
        painter.drawLine(toScreen(point.position, point.focusErrorPx - point.sigmaPx),
                         toScreen(point.position, point.focusErrorPx + point.sigmaPx));
        painter.drawEllipse(toScreen(point.position, point.focusErrorPx), 3.5, 3.5);
    }
}

} // namespace live

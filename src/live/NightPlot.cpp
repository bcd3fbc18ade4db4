/*
 * Paints a night's best-focus points against temperature, with sigma bars, a drift line and a
 * colour legend. Show keeps a copy of the fit and asks for a repaint; paintEvent then works
 * everything out afresh from that copy and the widget's present size. It finds the value ranges
 * first, then builds two mappings from values to pixels, which axes, line and points all go
 * through.
 */
#include "live/NightPlot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace live
{

namespace
{

// Well apart on light and dark backgrounds, in the order filters first appear.
const QColor kFilterColours[] = {QColor(90, 90, 90),  QColor(200, 40, 40),  QColor(40, 150, 60),
                                 QColor(40, 80, 210), QColor(180, 60, 170), QColor(200, 130, 0)};

// The colour follows the filter's place in the fit's list and wraps round, so a seventh filter
// gets the first colour again. A name that is not in the list gets the first colour too.
QColor ColourOf(const night::NightFit &fit, const std::string &filter)
{
    for (std::size_t i = 0; i < fit.filters.size(); ++i)
        if (fit.filters[i].name == filter)
            return kFilterColours[i % std::size(kFilterColours)];
    return kFilterColours[0];
}

// A round step for the axis: 1, 2 or 5 times a power of ten, about `span / 5`.
double NiceStep(double span)
{
    // The floor keeps log10 away from zero. A span of 12 gives rough 2.4 and power 1; 1 and 2 are
    // too small, so the step is 5.
    const double rough = std::max(span / 5.0, 1e-9);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough)
            return m * power;
    // Reached when rough is over five times power: a span of 40 gives rough 8, hence a step of 10.
    return 10.0 * power;
}

} // namespace

NightPlot::NightPlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nightPlot"));
    setMinimumSize(320, 180);
}

void NightPlot::Show(const night::NightFit &fit)
{
    m_fit = fit;
    update();
}

void NightPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    // The legend goes above the plotted area, clear of the points.
    const QRectF area = QRectF(rect()).adjusted(62, 24, -14, -34);
    painter.setPen(palette().text().color());
    // Returning here also keeps front() below from being called on an empty list.
    if (m_fit.points.size() < 2)
    {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Best focus against temperature shows here once the frames give\n"
                            "px per step and a spread of temperatures."));
        return;
    }
    double tLow = m_fit.points.front().temperature, tHigh = tLow;
    double pLow = m_fit.points.front().position, pHigh = pLow;
    for (const night::BestFocusPoint &point : m_fit.points)
    {
        tLow = std::min(tLow, point.temperature);
        tHigh = std::max(tHigh, point.temperature);
        pLow = std::min(pLow, point.position - point.sigma);
        pHigh = std::max(pHigh, point.position + point.sigma);
    }
    // The least margins keep both ranges above zero when all points coincide, since x and y divide
    // by them: points all at 10 °C give an axis from 9.5 to 10.5.
    const double tMargin = std::max(0.5, (tHigh - tLow) * 0.05);
    const double pMargin = std::max(2.0, (pHigh - pLow) * 0.08);
    tLow -= tMargin, tHigh += tMargin, pLow -= pMargin, pHigh += pMargin;
    const auto x = [&](double t)
    {
        return area.left() + (t - tLow) / (tHigh - tLow) * area.width();
    };
    const auto y = [&](double p)
    {
        return area.bottom() - (p - pLow) / (pHigh - pLow) * area.height();
    };

    // Axes with round ticks: degrees below, steps at the left.
    QColor grid = palette().text().color();
    grid.setAlpha(40);
    const QFontMetrics metrics(font());
    const double tStep = NiceStep(tHigh - tLow);
    // Starts at the first multiple of the step inside the range: from 3.2 to 15.2 the step is 5
    // and the ticks are 5, 10 and 15.
    for (double t = std::ceil(tLow / tStep) * tStep; t <= tHigh; t += tStep)
    {
        painter.setPen(grid);
        painter.drawLine(QPointF(x(t), area.top()), QPointF(x(t), area.bottom()));
        painter.setPen(palette().text().color());
        painter.drawText(QRectF(x(t) - 30, area.bottom() + 2, 60, metrics.height()),
                         Qt::AlignHCenter, QString::number(t, 'g', 4));
    }
    const double pStep = NiceStep(pHigh - pLow);
    for (double p = std::ceil(pLow / pStep) * pStep; p <= pHigh; p += pStep)
    {
        painter.setPen(grid);
        painter.drawLine(QPointF(area.left(), y(p)), QPointF(area.right(), y(p)));
        painter.setPen(palette().text().color());
        painter.drawText(
            QRectF(0, y(p) - metrics.height() / 2.0, area.left() - 6, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(p, 'f', 0));
    }
    painter.setPen(palette().text().color());
    painter.drawRect(area);
    painter.drawText(
        QRectF(area.left(), area.bottom() + metrics.height(), area.width(), metrics.height() + 4),
        Qt::AlignHCenter, tr("focuser temperature (°C)"));

    // The fitted drift.
    if (m_fit.stepsPerDegree.estimate && m_fit.referenceTemperature && !m_fit.filters.empty() &&
        m_fit.filters.front().bestFocusSteps.estimate)
    {
        // The points are moved to the first filter, so the line passes through that filter's best
        // focus b at t0. With b 5000, d -20 and t0 10, it stands at 4960 at 12 °C.
        const double b = m_fit.filters.front().bestFocusSteps.estimate->value;
        const double d = m_fit.stepsPerDegree.estimate->value;
        const double t0 = *m_fit.referenceTemperature;
        painter.setPen(QPen(QColor(220, 120, 0), 2));
        // The line can leave the range the points span; the clip keeps it inside the frame and
        // must be lifted before the legend, which lies above.
        painter.setClipRect(area);
        painter.drawLine(QPointF(x(tLow), y(b + d * (tLow - t0))),
                         QPointF(x(tHigh), y(b + d * (tHigh - t0))));
        painter.setClipping(false);
    }
    for (const night::BestFocusPoint &point : m_fit.points)
    {
        const QColor colour = ColourOf(m_fit, point.filter);
        painter.setPen(QPen(colour, 1));
        painter.drawLine(QPointF(x(point.temperature), y(point.position - point.sigma)),
                         QPointF(x(point.temperature), y(point.position + point.sigma)));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(x(point.temperature), y(point.position)), 3.0, 3.0);
    }
    // Which colour is which filter.
    double legendX = area.left();
    for (std::size_t i = 0; i < m_fit.filters.size(); ++i)
    {
        const QString name = m_fit.filters[i].name.empty()
                                 ? tr("none")
                                 : QString::fromStdString(m_fit.filters[i].name);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kFilterColours[i % std::size(kFilterColours)]);
        painter.drawEllipse(QPointF(legendX + 4, area.top() - 12), 4.0, 4.0);
        painter.setPen(palette().text().color());
        painter.drawText(QPointF(legendX + 12, area.top() - 8), name);
        // 22 is the 12 pixels before the name plus a gap of 10.
        legendX += 22 + metrics.horizontalAdvance(name);
    }
}

} // namespace live

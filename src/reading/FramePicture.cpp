#include "reading/FramePicture.h"

#include <QBuffer>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace reading
{

namespace
{
// A clipped star leaves a plateau of equal values at the top; one brightest pixel is no clip.
constexpr int kClippedPixels = 4;
// Auto: the sky this far below its median is black; the median then shows at this grey.
constexpr double kShadowMads = 2.8;
constexpr double kSkyGrey = 0.2;
// The fitted lines stop short of the crossing, by this share of the picture's side, so that
// the spikes themselves stay to be seen where the focus shows.
constexpr double kClearAroundCrossing = 0.12;
constexpr double kLogRange = 1000.0;

struct Levels
{
    float low = 0.0f;
    float high = 1.0f;
    float median = 0.0f;
    float mad = 0.0f; // median absolute deviation
    float clipped = std::numeric_limits<float>::infinity();
};

float MedianOf(std::vector<float> &values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

Levels LevelsOf(const focus::FocusImage &image)
{
    Levels levels;
    std::vector<float> values;
    values.reserve(image.pixels.size());
    for (const float v : image.pixels)
        if (std::isfinite(v))
            values.push_back(v);
    if (values.empty())
        return levels;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    levels.low = *low;
    levels.high = *high;
    const auto atTop = std::count(values.begin(), values.end(), levels.high);
    levels.median = MedianOf(values);
    if (atTop >= kClippedPixels && levels.high > levels.median)
        levels.clipped = levels.high;
    for (float &v : values)
        v = std::abs(v - levels.median);
    levels.mad = MedianOf(values);
    return levels;
}

// The midtones transfer function: 0 stays 0, 1 stays 1, and x = m maps to one half.
double Midtones(double x, double m)
{
    if (x <= 0.0 || x >= 1.0)
        return std::clamp(x, 0.0, 1.0);
    return (m - 1.0) * x / ((2.0 * m - 1.0) * x - m);
}

// Each level's grey in [0, 1] under the stretch.
class Curve
{
  public:
    Curve(Stretch stretch, const Levels &levels) : m_stretch(stretch)
    {
        switch (stretch)
        {
        case Stretch::Linear:
            m_black = levels.low;
            break;
        case Stretch::Log:
            m_black = levels.median;
            break;
        case Stretch::Auto:
        {
            m_black =
                std::max<double>(levels.low, levels.median - kShadowMads * 1.4826 * levels.mad);
            const double range = levels.high - m_black;
            const double sky = range > 0.0 ? (levels.median - m_black) / range : 0.0;
            // The midtone that shows the sky at kSkyGrey; a sky already brighter stays linear.
            if (sky > 0.0 && sky < kSkyGrey)
                m_midtone = (kSkyGrey - 1.0) * sky / ((2.0 * kSkyGrey - 1.0) * sky - kSkyGrey);
            break;
        }
        }
        m_range = std::max<double>(levels.high - m_black, 1e-12);
    }

    double operator()(float v) const
    {
        const double t = std::clamp((double(v) - m_black) / m_range, 0.0, 1.0);
        switch (m_stretch)
        {
        case Stretch::Linear:
            return t;
        case Stretch::Log:
            return std::log1p(kLogRange * t) / std::log1p(kLogRange);
        case Stretch::Auto:
            return Midtones(t, m_midtone);
        }
        return t;
    }

  private:
    Stretch m_stretch;
    double m_black = 0.0;
    double m_range = 1.0;
    double m_midtone = 0.5;
};

QRgb PixelColour(float v, const Curve &curve, const Levels &levels, bool ignored)
{
    if (!std::isfinite(v))
        return qRgb(0, 0, 60);
    if (v >= levels.clipped)
        return qRgb(255, 0, 0);
    const int grey = static_cast<int>(std::lround(255.0 * curve(v)));
    if (ignored)
        return qRgb(grey / 2, grey / 2, std::min(255, 90 + grey * 2 / 3));
    return qRgb(grey, grey, grey);
}

QPointF InPicture(const focus::ImagePoint &p, const QPoint &origin, int scale)
{
    return QPointF((p.x - origin.x()) * scale, (p.y - origin.y()) * scale);
}

// A line through `through` at `degrees`, across the whole picture but for `gap` either side
// of `through`.
void DrawLine(QPainter &painter, const QPointF &through, double degrees, double length, double gap)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const QPointF unit(std::cos(a), std::sin(a));
    painter.drawLine(through - unit * length, through - unit * gap);
    painter.drawLine(through + unit * gap, through + unit * length);
}
// The pieces of a spike the reading set aside (drawn over the view, another star's light), as
// translucent red strips along the spike at `degrees`, as `sparvel-focus --explain` draws them.
void DrawSetAside(QPainter &painter, const focus::SpikeSetAside &aside, double degrees,
                  const QPoint &origin, int scale)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const QPointF unit(std::cos(a), std::sin(a)), normal(-unit.y(), unit.x());
    const QPointF along = 0.5 * aside.pieceLength * scale * unit;
    const QPointF across = aside.halfWidth * scale * normal;
    for (const focus::ImagePoint &p : aside.places)
    {
        const QPointF c = InPicture(p, origin, scale);
        painter.drawPolygon(QPolygonF(
            {c - along - across, c + along - across, c + along + across, c - along + across}));
    }
}

// The angle to draw a spike's set-aside pieces at: the reading's, or without a reading (which
// carries no angles) the line through the pieces' own places.
double SetAsideAngle(const focus::FocusReading &r, int spike)
{
    const focus::SpikeSetAside &aside = r.setAside[static_cast<std::size_t>(spike)];
    if (!r.ok() && aside.places.size() >= 2)
        return std::atan2(aside.places.back().y - aside.places.front().y,
                          aside.places.back().x - aside.places.front().x) *
               180.0 / std::numbers::pi;
    return spike == 0 ? r.phiCentral : r.phiOuter[spike - 1];
}
} // namespace

QString StretchName(Stretch stretch)
{
    switch (stretch)
    {
    case Stretch::Auto:
        return QStringLiteral("auto");
    case Stretch::Linear:
        return QStringLiteral("linear");
    case Stretch::Log:
        return QStringLiteral("log");
    }
    return {};
}

QImage StretchedPicture(const StarCrop &crop, Stretch stretch, int scale)
{
    const focus::FocusImage &image = crop.image;
    scale = std::max(1, scale);
    if (image.width <= 0 || image.height <= 0)
        return {};
    const Levels levels = LevelsOf(image);
    const Curve curve(stretch, levels);
    QImage picture(image.width * scale, image.height * scale, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y)
    {
        std::vector<QRgb> row(static_cast<std::size_t>(image.width) * scale);
        for (int x = 0; x < image.width; ++x)
            std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(x) * scale, scale,
                        PixelColour(image.at(x, y), curve, levels, image.ignored(x, y)));
        for (int k = 0; k < scale; ++k)
            std::copy(row.begin(), row.end(),
                      reinterpret_cast<QRgb *>(picture.scanLine(y * scale + k)));
    }
    return picture;
}

QImage DrawnPicture(const StarCrop &crop, Stretch stretch, int scale)
{
    scale = std::max(1, scale);
    QImage picture = StretchedPicture(crop, stretch, scale);
    if (picture.isNull())
        return picture;
    const focus::FocusReading &r = crop.reading;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double length = std::hypot(picture.width(), picture.height());
    const double gap = kClearAroundCrossing * std::max(picture.width(), picture.height());
    painter.setPen(QPen(QColor(255, 40, 40), 1.0));
    painter.setBrush(QColor(255, 40, 40, 90));
    for (int spike = 0; spike < 3; ++spike)
        DrawSetAside(painter, r.setAside[static_cast<std::size_t>(spike)], SetAsideAngle(r, spike),
                     crop.origin, scale);
    painter.setBrush(Qt::NoBrush);
    if (r.ok())
    {
        const QPointF crossing = InPicture(r.crossing, crop.origin, scale);
        const double a = r.phiCentral * std::numbers::pi / 180.0;
        // The central spike lies focusError along its normal (-sin, cos) from the crossing.
        const focus::ImagePoint onCentral{r.crossing.x - std::sin(a) * r.focusError,
                                          r.crossing.y + std::cos(a) * r.focusError};
        painter.setPen(QPen(QColor(0, 200, 255, 190), 1.0));
        DrawLine(painter, crossing, r.phiOuter[0], length, gap);
        DrawLine(painter, crossing, r.phiOuter[1], length, gap);
        painter.setPen(QPen(QColor(255, 170, 0, 210), 1.0));
        DrawLine(painter, InPicture(onCentral, crop.origin, scale), r.phiCentral, length, gap);
        painter.setPen(QPen(QColor(255, 60, 255), 1.5));
        painter.setBrush(Qt::NoBrush);
        const double ring = std::max(4.0, 1.5 * scale);
        painter.drawEllipse(crossing, ring, ring);
    }
    if (r.status != focus::ReadingStatus::NoStar)
    {
        const QPointF star = InPicture(r.star, crop.origin, scale);
        const double arm = std::max(5.0, 2.0 * scale);
        painter.setPen(QPen(QColor(80, 255, 80), 1.5));
        painter.drawLine(star - QPointF(arm, 0), star - QPointF(arm / 2, 0));
        painter.drawLine(star + QPointF(arm / 2, 0), star + QPointF(arm, 0));
        painter.drawLine(star - QPointF(0, arm), star - QPointF(0, arm / 2));
        painter.drawLine(star + QPointF(0, arm / 2), star + QPointF(0, arm));
    }
    return picture;
}

QByteArray DrawnPng(const StarCrop &crop, Stretch stretch, int side)
{
    const QImage picture = DrawnPicture(crop, stretch, ScaleToFit(crop, QSize(side, side)));
    QByteArray png;
    if (picture.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

int ScaleToFit(const StarCrop &crop, const QSize &size)
{
    if (crop.image.width <= 0 || crop.image.height <= 0)
        return 1;
    return std::max(1,
                    std::min(size.width() / crop.image.width, size.height() / crop.image.height));
}

} // namespace reading

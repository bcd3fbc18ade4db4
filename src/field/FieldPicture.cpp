#include "field/FieldPicture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace field
{

namespace
{
constexpr int FrameWidth = 960; // the frame's width in the picture
constexpr int Margin = 24;
constexpr int Title = 44;
constexpr int Legend = 92;
constexpr int GridCells = 96; // across, for the contours

const QColor Background(24, 26, 30);
const QColor Ink(230, 232, 236);
const QColor Faint(150, 154, 162);

// Blue for one side of focus, red for the other, nearly white at zero.
QColor Diverging(double v, double range, int alpha = 255)
{
    const double t = std::clamp(v / range, -1.0, 1.0);
    const QColor zero(236, 236, 236), minus(45, 120, 255), plus(255, 80, 40);
    const QColor &end = t < 0 ? minus : plus;
    const double a = std::abs(t);
    return QColor(int(zero.red() + a * (end.red() - zero.red())),
                  int(zero.green() + a * (end.green() - zero.green())),
                  int(zero.blue() + a * (end.blue() - zero.blue())), alpha);
}

double NiceStep(double range)
{
    const double raw = std::max(range, 1e-6) / 6.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw)
            return m * p;
    return 10.0 * p;
}

class Painter
{
  public:
    Painter(const PictureContent &content, QImage &image)
        : c_(content), image_(image), p_(&image),
          scale_(double(FrameWidth) / std::max(1, content.width))
    {
        p_.setRenderHint(QPainter::Antialiasing);
        range_ = 0.05;
        for (const StarReading &s : c_.stars)
            if (s.read)
                range_ = std::max(range_, std::abs(s.focusError));
        if (c_.map.fitted)
            for (const MapValue &v : c_.map.corners())
                range_ = std::max(range_, std::abs(v.focusError));
    }

    void draw()
    {
        image_.fill(Background);
        if (c_.map.fitted)
        {
            shading();
            contours();
        }
        p_.setPen(QPen(Faint, 1.0));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(QRectF(at(0, 0), at(c_.width, c_.height)));
        stars();
        if (c_.map.fitted)
            numbers();
        screws();
        titleAndLegend();
    }

  private:
    QPointF at(double x, double y) const { return {Margin + x * scale_, Title + y * scale_}; }
    double frameHeight() const { return c_.height * scale_; }

    void shading()
    {
        const double cell = double(c_.width) / GridCells;
        p_.setPen(Qt::NoPen);
        for (double y = 0; y < c_.height; y += cell)
            for (double x = 0; x < c_.width; x += cell)
            {
                const double v = c_.map.at(x + 0.5 * cell, y + 0.5 * cell).focusError;
                p_.setBrush(Diverging(v, range_, 70));
                p_.drawRect(QRectF(at(x, y), at(std::min<double>(x + cell, c_.width),
                                                std::min<double>(y + cell, c_.height))));
            }
    }

    // Marching squares over a grid of the plane, at steps of a round number of pixels.
    void contours()
    {
        step_ = NiceStep(range_);
        const int nx = GridCells,
                  ny = std::max(2, int(std::lround(GridCells * double(c_.height) / c_.width)));
        const double dx = double(c_.width) / nx, dy = double(c_.height) / ny;
        std::vector<double> v((nx + 1) * (ny + 1));
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                v[j * (nx + 1) + i] = c_.map.at(i * dx, j * dy).focusError;
        const double low = std::floor(*std::min_element(v.begin(), v.end()) / step_) * step_;
        const double high = *std::max_element(v.begin(), v.end());
        for (double level = low; level <= high; level += step_)
        {
            const bool zero = std::abs(level) < 0.5 * step_;
            p_.setPen(QPen(zero ? Ink : QColor(200, 204, 212, 150), zero ? 1.8 : 1.0,
                           zero ? Qt::SolidLine : Qt::DashLine));
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    cell(v, nx, i, j, dx, dy, level);
        }
    }

    void cell(const std::vector<double> &v, int nx, int i, int j, double dx, double dy,
              double level)
    {
        const double c[4] = {v[j * (nx + 1) + i], v[j * (nx + 1) + i + 1],
                             v[(j + 1) * (nx + 1) + i + 1], v[(j + 1) * (nx + 1) + i]};
        const double px[4] = {i * dx, (i + 1) * dx, (i + 1) * dx, i * dx};
        const double py[4] = {j * dy, j * dy, (j + 1) * dy, (j + 1) * dy};
        std::vector<QPointF> crossings;
        for (int k = 0; k < 4; ++k)
        {
            const double a = c[k] - level, b = c[(k + 1) % 4] - level;
            if ((a < 0) != (b < 0))
            {
                const double t = a / (a - b);
                crossings.push_back(at(px[k] + t * (px[(k + 1) % 4] - px[k]),
                                       py[k] + t * (py[(k + 1) % 4] - py[k])));
            }
        }
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
            p_.drawLine(crossings[k], crossings[k + 1]);
    }

    void stars()
    {
        for (const StarReading &s : c_.stars)
        {
            const QPointF p = at(s.star.x, s.star.y);
            if (!s.read)
            {
                p_.setPen(QPen(Faint, 1.2));
                p_.drawLine(p + QPointF(-3, -3), p + QPointF(3, 3));
                p_.drawLine(p + QPointF(-3, 3), p + QPointF(3, -3));
                continue;
            }
            p_.setPen(QPen(s.used ? QColor(10, 10, 12) : Diverging(s.focusError, range_), 1.5));
            p_.setBrush(s.used ? QBrush(Diverging(s.focusError, range_)) : QBrush(Qt::NoBrush));
            p_.drawEllipse(p, 6.0, 6.0);
        }
    }

    void label(const QPointF &anchor, const QString &text, Qt::Alignment align)
    {
        const QFontMetricsF m(p_.font());
        QRectF box = m.boundingRect(text).adjusted(-5, -3, 5, 3);
        box.moveTopLeft(anchor);
        if (align & Qt::AlignRight)
            box.moveRight(anchor.x());
        if (align & Qt::AlignBottom)
            box.moveBottom(anchor.y());
        if (align & Qt::AlignHCenter)
            box.moveLeft(anchor.x() - 0.5 * box.width());
        // Kept within the picture.
        box.moveLeft(std::clamp(box.left(), 2.0, image_.width() - box.width() - 2.0));
        box.moveTop(std::clamp(box.top(), 2.0, image_.height() - box.height() - 2.0));
        p_.setPen(Qt::NoPen);
        p_.setBrush(QColor(0, 0, 0, 185));
        p_.drawRoundedRect(box, 4, 4);
        p_.setPen(Ink);
        p_.drawText(box, Qt::AlignCenter, text);
    }

    static QString Value(const MapValue &v)
    {
        return QString("%1%2 \u00b1 %3 px")
            .arg(v.focusError >= 0 ? "+" : "")
            .arg(v.focusError, 0, 'f', 3)
            .arg(v.sigma, 0, 'f', 3);
    }

    void numbers()
    {
        QFont bold = p_.font();
        bold.setPointSizeF(10.5);
        bold.setBold(true);
        p_.setFont(bold);
        const auto corners = c_.map.corners();
        const double inset = 8;
        label(at(0, 0) + QPointF(inset, inset), Value(corners[0]), Qt::AlignLeft | Qt::AlignTop);
        label(at(c_.width, 0) + QPointF(-inset, inset), Value(corners[1]),
              Qt::AlignRight | Qt::AlignTop);
        label(at(0, c_.height) + QPointF(inset, -inset), Value(corners[2]),
              Qt::AlignLeft | Qt::AlignBottom);
        label(at(c_.width, c_.height) + QPointF(-inset, -inset), Value(corners[3]),
              Qt::AlignRight | Qt::AlignBottom);
        label(at(0.5 * c_.width, 0.5 * c_.height) + QPointF(0, 10),
              "centre " + Value(c_.map.centre()), Qt::AlignHCenter | Qt::AlignTop);
        QFont plain = p_.font();
        plain.setBold(false);
        plain.setPointSizeF(9.5);
        p_.setFont(plain);
    }

    // Drawn on a circle about the centre: where each screw is, not how far out.
    void screws()
    {
        if (!c_.plate)
            return;
        const QPointF centre = at(0.5 * c_.width, 0.5 * c_.height);
        const double radius = 0.42 * std::min(FrameWidth, int(frameHeight()));
        p_.setPen(QPen(QColor(255, 214, 90, 120), 1.0, Qt::DotLine));
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(centre, radius, radius);
        for (std::size_t i = 0; i < c_.plate->anglesDeg.size(); ++i)
        {
            const double a = c_.plate->anglesDeg[i] * std::numbers::pi / 180.0;
            const QPointF p = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
            p_.setPen(QPen(QColor(20, 20, 20), 1.5));
            p_.setBrush(QColor(255, 214, 90));
            p_.drawEllipse(p, 8.0, 8.0);
            QString text = QString("screw %1\u00b0").arg(c_.plate->anglesDeg[i], 0, 'f', 0);
            if (i < c_.screws.size())
                text += QString(": %1%2 \u00b1 %3 turn (%4\u00b0)")
                            .arg(c_.screws[i].turns >= 0 ? "+" : "")
                            .arg(c_.screws[i].turns, 0, 'f', 3)
                            .arg(c_.screws[i].sigmaTurns, 0, 'f', 3)
                            .arg(360.0 * c_.screws[i].turns, 0, 'f', 0);
            const bool left = std::cos(a) < -0.2;
            label(p + QPointF(left ? -12 : 12, -10), text, left ? Qt::AlignRight : Qt::AlignLeft);
        }
    }

    void titleAndLegend()
    {
        QFont font = p_.font();
        font.setPointSizeF(11.5);
        p_.setFont(font);
        p_.setPen(Ink);
        QString title = "Focus error over the sensor";
        if (c_.map.fitted)
            title += QString(" \u2014 %1 stars").arg(c_.map.starsUsed);
        else
            title += QString(" \u2014 no map: %1").arg(QString::fromStdString(c_.map.message));
        p_.drawText(QRectF(Margin, 8, FrameWidth, Title - 12), Qt::AlignLeft | Qt::AlignVCenter,
                    title);
        font.setPointSizeF(9.5);
        p_.setFont(font);
        const double top = Title + frameHeight() + 16;
        const double barWidth = 320, barLeft = Margin;
        for (int i = 0; i < int(barWidth); ++i)
        {
            p_.setPen(Diverging((2.0 * i / barWidth - 1.0) * range_, range_));
            p_.drawLine(QPointF(barLeft + i, top), QPointF(barLeft + i, top + 12));
        }
        p_.setPen(Ink);
        p_.drawText(QPointF(barLeft, top + 28), QString("%1").arg(-range_, 0, 'f', 2));
        p_.drawText(QRectF(barLeft, top + 16, barWidth, 16), Qt::AlignHCenter, "0 px");
        p_.drawText(QRectF(barLeft, top + 16, barWidth, 16), Qt::AlignRight,
                    QString("+%1").arg(range_, 0, 'f', 2));
        QString sides =
            "red and blue: the two sides of focus (one frame cannot tell which is which)";
        if (c_.sensor)
            sides = c_.sensor->micronsPerPx > 0
                        ? "red: sensor beyond focus (too far), blue: short of it"
                        : "red: sensor short of focus (too near), blue: beyond it";
        const double textLeft = barLeft + barWidth + 24;
        p_.drawText(QPointF(textLeft, top + 10), sides);
        QString key = "filled: used in the fit; ring: left out; cross: no reading";
        if (c_.map.fitted)
            key += QString("; contours every %1 px, solid at 0").arg(step_, 0, 'g', 3);
        p_.drawText(QPointF(textLeft, top + 28), key);
        if (c_.plate)
            p_.drawText(QPointF(textLeft, top + 46),
                        "screws: positive turns move the sensor there towards the telescope");
    }

    const PictureContent &c_;
    QImage &image_;
    QPainter p_;
    double scale_;
    double range_ = 0.05;
    double step_ = 0.1;
};
} // namespace

QImage DrawFieldPicture(const PictureContent &content)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || content.width <= 0 ||
        content.height <= 0)
        return {};
    const int height =
        Title + int(std::ceil(content.height * double(FrameWidth) / content.width)) + Legend;
    QImage image(FrameWidth + 2 * Margin, height, QImage::Format_RGB32);
    {
        Painter painter(content, image);
        painter.draw();
    }
    return image;
}

std::string WriteFieldPicture(const PictureContent &content, const QString &path)
{
    const QImage image = DrawFieldPicture(content);
    if (image.isNull())
        return "drawing needs the frame's size and a graphical application";
    if (!image.save(path, "PNG"))
        return "cannot write the file";
    return {};
}

std::string FieldPicturePng(const PictureContent &content)
{
    const QImage image = DrawFieldPicture(content);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}

} // namespace field

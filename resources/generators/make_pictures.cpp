// Draws the application icon (PNG, ICO and the square hicolor sizes) and the four
// arrow-button pictures. The outputs are committed; rebuild them after changing a drawing with
//
//     resources/generators/regenerate
//
// which builds this tool in a temporary directory and runs it as
// `QT_QPA_PLATFORM=offscreen make_pictures <repo root>`.
// Everything is drawn from fixed geometry, so a rerun reproduces the same pixels.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace
{

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "make_pictures: %s\n", qPrintable(message));
    std::exit(1);
}

// ---------------------------------------------------------------------------------------------
// Application icon

constexpr int iconWidth = 144;
constexpr int iconHeight = 134;
const QColor iconGround(0x24, 0x24, 0x24);

// The star sits a little right of the centre. The two outer spikes form an X; the third is
// tilted a few degrees off the X's bisector, which is how a slightly defocused star looks.
constexpr QPointF starCentre(80.0, 67.0);
constexpr std::array<double, 3> spikeDegreesFromVertical{-30.0, 4.0, 30.0};

// Paints the icon in its own 144 x 134 coordinates, scaled by `scale` onto the device.
// Line widths and the star radius have a floor in device pixels so small sizes stay legible.
void paintIcon(QPainter &p, double scale)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(scale, scale);

    const double device = 1.0 / scale; // one device pixel in icon coordinates
    const double reach = 200.0;        // longer than the diagonal, so every ray leaves the picture

    for (double degrees : spikeDegreesFromVertical)
    {
        const double radians = degrees * std::numbers::pi / 180.0;
        const QPointF direction(std::sin(radians), -std::cos(radians));
        for (double sign : {1.0, -1.0})
        {
            const QPointF end = starCentre + sign * reach * direction;

            // A soft glow under a thin bright core, both fading away from the star.
            QLinearGradient glow(starCentre, starCentre + sign * 110.0 * direction);
            glow.setColorAt(0.0, QColor(255, 255, 255, 90));
            glow.setColorAt(1.0, QColor(255, 255, 255, 15));
            p.setPen(QPen(QBrush(glow), std::max(3.5, 2.0 * device), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(starCentre, end);

            QLinearGradient core(starCentre, starCentre + sign * 110.0 * direction);
            core.setColorAt(0.0, QColor(255, 255, 255, 255));
            core.setColorAt(1.0, QColor(255, 255, 255, 110));
            p.setPen(QPen(QBrush(core), std::max(1.2, 1.0 * device), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(starCentre, end);
        }
    }

    const double haloRadius = std::max(18.0, 4.0 * device);
    QRadialGradient halo(starCentre, haloRadius);
    halo.setColorAt(0.0, QColor(255, 255, 255, 70));
    halo.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(starCentre, haloRadius, haloRadius);

    const double starRadius = std::max(8.0, 2.2 * device);
    QRadialGradient star(starCentre, starRadius);
    star.setColorAt(0.0, QColor(255, 255, 255, 255));
    star.setColorAt(0.4, QColor(255, 255, 255, 255));
    star.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(star);
    p.drawEllipse(starCentre, starRadius, starRadius);

    p.restore();
}

QImage makeIcon()
{
    QImage image(iconWidth, iconHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(iconGround);
    QPainter p(&image);
    paintIcon(p, 1.0);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The same drawing, scaled to the canvas width and centred vertically on a square ground.
QImage makeSquareIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(iconGround);
    const double scale = double(size) / iconWidth;
    QPainter p(&image);
    p.translate(0.0, (size - iconHeight * scale) / 2.0);
    paintIcon(p, scale);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------------------------
// Arrow buttons

constexpr int arrowSize = 27;

enum class Direction
{
    Up,
    Right,
    Down,
    Left
};

// The arrow is defined pointing up and turned about the picture centre. The body's shading
// and the shadow offset stay in screen terms, so every direction is lit the same way.
QImage makeArrow(Direction direction)
{
    QImage image(arrowSize, arrowSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white); // shows only in the corners outside the rounding
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);

    QLinearGradient shading(0.0, 0.0, arrowSize, 0.0);
    shading.setColorAt(0.0, QColor(0x0c, 0x0c, 0x0c));
    shading.setColorAt(1.0, QColor(0x2e, 0x2e, 0x2e));
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.0));
    p.setBrush(shading);
    p.drawRoundedRect(QRectF(0.5, 0.5, arrowSize - 1.0, arrowSize - 1.0), 5.0, 5.0);

    const QPolygonF up{
        {13.5, 5.0},                                           // tip
        {20.5, 13.0},                                          // head, right wing
        {16.5, 13.0},                                          // shaft
        {16.5, 22.0}, {10.5, 22.0}, {10.5, 13.0}, {6.5, 13.0}, // head, left wing
    };
    const double degrees = 90.0 * static_cast<int>(direction);
    const QTransform turn = QTransform()
                                .translate(arrowSize / 2.0, arrowSize / 2.0)
                                .rotate(degrees)
                                .translate(-arrowSize / 2.0, -arrowSize / 2.0);
    const QPolygonF arrow = turn.map(up);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x4a, 0x4a));
    p.drawPolygon(arrow.translated(0.0, 1.5));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------------------------
// Checks and output

void checkSize(const QImage &image, int width, int height, const QString &name)
{
    if (image.width() != width || image.height() != height)
        fail(QStringLiteral("%1 is %2x%3, expected %4x%5")
                 .arg(name)
                 .arg(image.width())
                 .arg(image.height())
                 .arg(width)
                 .arg(height));
}

void checkOpaque(const QImage &image, const QString &name)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 255)
                fail(QStringLiteral("%1: pixel (%2, %3) is not opaque").arg(name).arg(x).arg(y));
}

void checkArrow(const QImage &image, const QString &name)
{
    checkSize(image, arrowSize, arrowSize, name);
    checkOpaque(image, name);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                fail(QStringLiteral("%1: pixel (%2, %3) is not grey").arg(name).arg(x).arg(y));
        }
    const int last = arrowSize - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        if (image.pixel(corner) != 0xFFFFFFFFu)
            fail(QStringLiteral("%1: corner (%2, %3) is not white")
                     .arg(name)
                     .arg(corner.x())
                     .arg(corner.y()));
}

QByteArray encodePng(const QImage &image, const QString &name)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        fail(QStringLiteral("could not encode %1").arg(name));
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(QStringLiteral("could not create the folder for %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("could not write %1").arg(path));
    std::printf("wrote %s\n", qPrintable(QDir::cleanPath(path)));
}

void appendLe16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void appendLe32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// An ICO holding one 32-bit image stored as PNG, which Windows reads since Vista.
QByteArray encodeIco(const QImage &image, const QByteArray &png)
{
    if (image.width() > 255 || image.height() > 255)
        fail(QStringLiteral("icon too large for the one-byte size fields"));
    QByteArray out;
    appendLe16(out, 0); // reserved
    appendLe16(out, 1); // type: icon
    appendLe16(out, 1); // image count
    out.append(char(image.width()));
    out.append(char(image.height()));
    out.append(char(0)); // no palette
    out.append(char(0)); // reserved
    appendLe16(out, 1);  // colour planes
    appendLe16(out, 32); // bits per pixel
    appendLe32(out, quint32(png.size()));
    appendLe32(out, quint32(6 + 16)); // image data follows the header and the one entry
    out.append(png);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_pictures <repository root>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.exists())
        fail(QStringLiteral("no such folder: %1").arg(root.path()));

    const QImage icon = makeIcon();
    checkSize(icon, iconWidth, iconHeight, QStringLiteral("icon"));
    checkOpaque(icon, QStringLiteral("icon"));
    const QByteArray iconPng = encodePng(icon, QStringLiteral("icon"));
    writeFile(root.filePath(QStringLiteral("app/icons/sparvel-mask-guide.png")), iconPng);
    writeFile(root.filePath(QStringLiteral("app/icons/sparvel-mask-guide.ico")),
              encodeIco(icon, iconPng));

    for (int size : {16, 24, 32, 48, 64, 128, 256})
    {
        const QString name = QStringLiteral("%1x%1").arg(size);
        const QImage square = makeSquareIcon(size);
        checkSize(square, size, size, name);
        checkOpaque(square, name);
        writeFile(
            root.filePath(
                QStringLiteral("app/icons/hicolor/%1/apps/org.sparvel.MaskGuide.png").arg(name)),
            encodePng(square, name));
    }

    const std::array<std::pair<Direction, const char *>, 4> arrows{{
        {Direction::Up, "arrow-up"},
        {Direction::Down, "arrow-down"},
        {Direction::Left, "arrow-left"},
        {Direction::Right, "arrow-right"},
    }};
    for (const auto &[direction, stem] : arrows)
    {
        const QString name = QString::fromLatin1(stem);
        const QImage arrow = makeArrow(direction);
        checkArrow(arrow, name);
        writeFile(root.filePath(QStringLiteral("resources/arrows/%1.png").arg(name)),
                  encodePng(arrow, name));
    }
    return 0;
}

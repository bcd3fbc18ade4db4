// A stand-in for the guide's overlay, for measuring how a desktop treats each way of making
// it: a square of see-through pixels with one red vertical line through its centre, the line
// alone taking input, at a given place. It writes down the clicks it gets.
//   sparvel-overlay-probe managed|tool|override|native X Y SIDE CLICKS
// "native" is for Qt's wayland platform (the mask becomes the surface's input region); the
// others for xcb, where the mask becomes the window's X shape.
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTextStream>
#include <QWidget>
#include <cstdio>

namespace
{
constexpr int LineWidth = 6;

class Probe : public QWidget
{
  public:
    explicit Probe(QString clicks) : m_clicks(std::move(clicks)) {}

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.fillRect(Line(), Qt::green); // bright: told apart from the background by luminance
    }
    void resizeEvent(QResizeEvent *) override { setMask(QRegion(Line())); }
    void mousePressEvent(QMouseEvent *event) override
    {
        QFile file(m_clicks);
        if (file.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&file) << "press " << qRound(event->position().x()) << ' '
                               << qRound(event->position().y()) << '\n';
    }

  private:
    QRect Line() const { return {width() / 2 - LineWidth / 2, 0, LineWidth, height()}; }
    QString m_clicks;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
    {
        std::fputs("usage: sparvel-overlay-probe managed|tool|override|native X Y SIDE CLICKS\n",
                   stderr);
        return 2;
    }
    const QString variant = args[1];
    Probe probe(args[5]);
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (variant == QLatin1String("tool"))
        flags = Qt::Tool | Qt::FramelessWindowHint;
    else if (variant == QLatin1String("override"))
        flags = Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;
    probe.setWindowFlags(flags);
    probe.setAttribute(Qt::WA_TranslucentBackground);
    probe.setWindowTitle(QStringLiteral("Overlay Probe"));
    const int side = args[4].toInt();
    probe.setGeometry(args[2].toInt(), args[3].toInt(), side, side);
    probe.show();
    return app.exec();
}

// A native Wayland client for the tests: shows a picture centred in a maximised window on a
// plain background, as a capture program would show its camera view, and writes down every
// click it gets.
//   sparvel-wayland-frame PICTURE CLICKS CONTROL
// CLICKS gets one line "press X Y" a click, in window coordinates. CONTROL is polled: a line
// "shift DX DY" moves the picture by that much from the centre, "picture FILE" changes it.
// Standard output: "shown W H" once, then "painted MS" (epoch milliseconds) after each paint.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace
{
class FrameWindow : public QWidget
{
  public:
    FrameWindow(const QImage &picture, QString clicksPath, QString controlPath)
        : m_picture(picture), m_clicks(std::move(clicksPath)), m_control(std::move(controlPath))
    {
        setWindowTitle(QStringLiteral("Wayland Star Frame"));
        // Without the title bar Qt would draw itself, the window fills the monitor exactly.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_poll.setInterval(100);
        connect(&m_poll, &QTimer::timeout, this, [this] { ReadControl(); });
        m_poll.start();
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x28, 0x32, 0x4A));
        const QPoint topLeft((width() - m_picture.width()) / 2 + m_shift.x(),
                             (height() - m_picture.height()) / 2 + m_shift.y());
        painter.drawImage(topLeft, m_picture);
        if (!m_shownOnce)
        {
            m_shownOnce = true;
            std::printf("shown %d %d\n", width(), height());
        }
        // When a change was drawn, for measuring the delay to the reading that sees it.
        std::printf("painted %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        QFile file(m_clicks);
        if (!file.open(QIODevice::Append | QIODevice::Text))
            return;
        QTextStream(&file) << "press " << qRound(event->position().x()) << ' '
                           << qRound(event->position().y()) << '\n';
    }

  private:
    void ReadControl()
    {
        QFile file(m_control);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        const QString line = QString::fromUtf8(file.readAll()).trimmed();
        if (line == m_lastControl)
            return;
        m_lastControl = line;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 3 && words[0] == QLatin1String("shift"))
            m_shift = QPoint(words[1].toInt(), words[2].toInt());
        else if (words.size() == 2 && words[0] == QLatin1String("picture"))
            m_picture = QImage(words[1]).convertToFormat(QImage::Format_RGB32);
        update();
    }

    QImage m_picture;
    QString m_clicks;
    QString m_control;
    QString m_lastControl;
    QPoint m_shift;
    QTimer m_poll;
    bool m_shownOnce = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QImage picture = QImage(args.value(1)).convertToFormat(QImage::Format_RGB32);
    if (args.size() != 4 || picture.isNull())
    {
        std::fputs("usage: sparvel-wayland-frame PICTURE CLICKS CONTROL\n", stderr);
        return 2;
    }
    FrameWindow window(picture, args[2], args[3]);
    window.showMaximized();
    return app.exec();
}

// Prints the screen's luminance at given points, read through the screen-cast portal as the
// live reading reads it: for measuring what a desktop shows through the overlay.
//   sparvel-cast-pixel X,Y [X,Y ...]
#include "capture/PortalScreenCapture.h"

#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QList<QPoint> points;
    for (const QString &arg : app.arguments().mid(1))
    {
        const QStringList xy = arg.split(QLatin1Char(','));
        points << QPoint(xy.value(0).toInt(), xy.value(1).toInt());
    }
    capture::PortalScreenCapture screen(QSize(0, 0));
    int tries = 0;
    QTimer poll;
    QObject::connect(
        &poll, &QTimer::timeout,
        [&]
        {
            bool all = true;
            QStringList values;
            for (const QPoint &p : points)
            {
                const capture::CapturedFrame frame = screen.Grab(QRect(p, QSize(1, 1)));
                all = all && frame.ok;
                values << (frame.ok ? QString::number(frame.image.at(0, 0), 'f', 0) : QString());
            }
            // A few frames in, so that what was just drawn has reached the cast.
            if ((all && ++tries > 5) || tries > 200)
            {
                std::printf("%s\n", qPrintable(values.join(QLatin1Char(' '))));
                app.exit(all ? 0 : 1);
            }
            if (!all)
                ++tries;
        });
    poll.start(100);
    return app.exec();
}

// Shows a picture at an exact place on the screen, pixel for pixel, in a borderless window
// titled "Star Frame": the camera view a capture program would show, for the live reading.
//   sparvel-show-frame PICTURE X Y
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool xOk = false;
    bool yOk = false;
    const int x = args.value(2).toInt(&xOk);
    const int y = args.value(3).toInt(&yOk);
    const QImage picture(args.value(1));
    if (args.size() != 4 || !xOk || !yOk || picture.isNull())
    {
        std::fputs("usage: sparvel-show-frame PICTURE X Y\n", stderr);
        return 2;
    }
    QLabel window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Star Frame"));
    window.setContentsMargins(0, 0, 0, 0);
    window.setPixmap(QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32)));
    window.setFixedSize(picture.size());
    window.move(x, y);
    window.show();
    return app.exec();
}

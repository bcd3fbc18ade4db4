// The least a Qt Widgets program needs to do what the guide's start-up does: a frameless
// square of 90 % of the screen's height in the middle, painting something simple, and a small
// window with a few sliders and labels beside it.
#include "PlainOverlay.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QSlider>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    PlainOverlay overlay;
    const int side = screen.height() * 90 / 100;
    overlay.setGeometry((screen.width() - side) / 2, (screen.height() - side) / 2, side, side);

    QWidget panel;
    panel.setWindowTitle(QStringLiteral("Panel"));
    auto *grid = new QGridLayout(&panel);
    const char *names[] = {"Size", "Coarse", "Fine"};
    for (int row = 0; row < 3; ++row)
    {
        grid->addWidget(new QLabel(QString::fromLatin1(names[row])), row, 0);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 180);
        grid->addWidget(slider, row, 1);
    }
    panel.move(screen.width() / 2, screen.height() / 2 - 200);

    overlay.show();
    panel.show();
    return application.exec();
}

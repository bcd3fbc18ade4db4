/*
 * Reports the primary screen's geometry through one shared object. Qt is asked afresh on each
 * call, so nothing here goes stale; with no screen, Width and Height are 0.
 */
#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace
{
TScreen primaryScreen;
}

TScreen *Screen = &primaryScreen;

int TScreen::Width() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

guide::ScreenArea TScreen::Area() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect r = screen->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

#include "TrackBarStyle.h"

#include <QApplication>

int TrackBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returned) const
{
    // Asked of the application's style as it is now, so a desktop's own settings still count.
    const QStyle *desktop = QApplication::style();
    switch (hint)
    {
    case SH_Slider_AbsoluteSetButtons:
        return Qt::NoButton;
    case SH_Slider_PageSetButtons:
        return desktop->styleHint(SH_Slider_AbsoluteSetButtons, option, widget, returned) |
               desktop->styleHint(SH_Slider_PageSetButtons, option, widget, returned);
    default:
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
}

#include "SystemColours.h"

#include <QGuiApplication>
#include <QPalette>

namespace
{
QPalette::ColorRole RoleForSystemColour(int index)
{
    switch (index)
    {
    case SystemColourWindow:
        return QPalette::Base;
    case 8: // window text
        return QPalette::Text;
    case 15: // button face
        return QPalette::Button;
    case 18: // button text
        return QPalette::ButtonText;
    default:
        return QPalette::Window;
    }
}
} // namespace

Argb ColourToArgb(TColor colour)
{
    if (!IsSystemColour(colour))
        return ArgbFromPlainColour(colour);
    const QColor resolved = QGuiApplication::palette().color(
        QPalette::Active, RoleForSystemColour(SystemColourIndex(colour)));
    return resolved.rgb() | 0xFF000000u;
}

QColor ColourToQColor(TColor colour)
{
    return QColor::fromRgb(ColourToArgb(colour));
}

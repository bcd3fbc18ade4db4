/*
 * Translates Qt's mouse buttons into the handlers' own enumeration; a button without a case here
 * counts as the left one.
 */
#include "Events.h"

TMouseButton MouseButtonFrom(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    case Qt::BackButton:
        return TMouseButton::mbExtra1;
    case Qt::ForwardButton:
        return TMouseButton::mbExtra2;
    default:
        return TMouseButton::mbLeft;
    }
}

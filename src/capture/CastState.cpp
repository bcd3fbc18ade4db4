#include "capture/CastState.h"

namespace capture
{

namespace
{
QString Text(CastState state)
{
    switch (state)
    {
    case CastState::NotStarted:
    case CastState::AskingPermission:
        return QStringLiteral("Waiting for permission to share the screen: answer the "
                              "desktop's dialog.");
    case CastState::WaitingForPicture:
        return QStringLiteral("Waiting for the first picture of the screen.");
    case CastState::Streaming:
        return {};
    case CastState::NoPortal:
        return QStringLiteral("Capture not possible: this Wayland desktop has no screen-cast "
                              "portal (install xdg-desktop-portal and the one for your desktop).");
    case CastState::Declined:
        return QStringLiteral("Capture not possible: sharing the screen was declined. Start the "
                              "program again to be asked again.");
    case CastState::PortalFailed:
        return QStringLiteral("Capture not possible: the desktop's screen-cast portal failed.");
    case CastState::NoPipeWire:
        return QStringLiteral("Capture not possible: cannot open the screen cast through "
                              "PipeWire.");
    case CastState::Stopped:
        return QStringLiteral("Capture stopped: the desktop ended the screen cast. Start the "
                              "program again to read the star.");
    }
    return {};
}
} // namespace

QString CastStateMessage(CastState state, const QString &detail)
{
    QString text = Text(state);
    if (text.isEmpty() || detail.isEmpty())
        return text;
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QStringLiteral(" (") + detail + QStringLiteral(").");
}

bool CastStateIsFinal(CastState state)
{
    switch (state)
    {
    case CastState::NoPortal:
    case CastState::Declined:
    case CastState::PortalFailed:
    case CastState::NoPipeWire:
    case CastState::Stopped:
        return true;
    default:
        return false;
    }
}

} // namespace capture

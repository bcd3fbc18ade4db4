#pragma once

#include <QString>

namespace capture
{

// Where the screen cast stands, as far as the user needs to know.
enum class CastState
{
    NotStarted,
    AskingPermission, // the portal's dialog may be showing
    WaitingForPicture,
    Streaming,
    NoPortal,     // no screen-cast portal on the session bus
    Declined,     // the user said no
    PortalFailed, // the portal or the desktop behind it gave an error
    NoPipeWire,   // the stream could not be opened
    Stopped,      // the desktop ended the cast
};

// One line for the "Focus Reading" window; empty while streaming. detail, when given, is the
// portal's or PipeWire's own word and is added in brackets.
QString CastStateMessage(CastState state, const QString &detail = {});

// True when nothing more will come without starting over.
bool CastStateIsFinal(CastState state);

} // namespace capture

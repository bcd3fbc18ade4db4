#pragma once

#include "devices/AlpacaReply.h"

#include <QByteArray>
#include <string>

namespace devices
{

// The JSON answer of an Alpaca server, as `reply.body` holds it: its Value, or the device's
// ErrorNumber and ErrorMessage, or why it is no Alpaca answer at all. `what` names the call in
// messages ("camera 0 at host:port: imageready").
AlpacaReply ReadAlpacaJson(const std::string &what, AlpacaReply reply);

// ": " and the start of a reply's text on one line, for messages; empty for an empty reply.
std::string ReplyFirstLine(const QByteArray &body);

} // namespace devices

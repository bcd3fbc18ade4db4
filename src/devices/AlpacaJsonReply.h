#pragma once

#include "devices/AlpacaReply.h"

#include <QByteArray>
#include <string>

namespace devices
{

// How a call is named in messages: the device ("camera 0 at host:port"), what it was asked in
// the user's words ("waiting for the image") and the protocol's words for --verbose
// ("GET .../imageready").
struct AlpacaCallWords
{
    std::string subject;
    std::string activity;
    std::string protocol;
};

// The JSON answer of an Alpaca server, as `reply.body` holds it: its Value, or the device's
// ErrorNumber and ErrorMessage, or why it is no Alpaca answer at all.
AlpacaReply ReadAlpacaJson(const AlpacaCallWords &call, AlpacaReply reply);

// ": " and the start of a reply's text on one line, for messages; empty for an empty reply.
std::string ReplyFirstLine(const QByteArray &body);

} // namespace devices

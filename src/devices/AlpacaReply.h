#pragma once

#include "devices/DeviceError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <string>

namespace devices
{

// One answer from an Alpaca server. `problem` empty: the request succeeded and the device
// reported no error; otherwise it names what failed, with the device's own ErrorMessage when
// the device reported the error (`deviceError` its ErrorNumber), and `fault` says what kind.
struct AlpacaReply
{
    std::string problem;
    DeviceFault fault = DeviceFault::BadReply;
    int deviceError = 0;
    QJsonValue value;    // the JSON reply's Value
    QByteArray body;     // the raw reply, for images
    QString contentType; // the reply's media type, for images
    bool ok() const { return problem.empty(); }
    bool stopped() const { return !ok() && fault == DeviceFault::Stopped; }
    DeviceError error() const { return {fault, problem}; }
};

} // namespace devices

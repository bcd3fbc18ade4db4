#include "devices/AlpacaJsonReply.h"

#include "devices/ProtocolDetail.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace devices
{

namespace
{

constexpr int kNotConnected = 0x407; // Alpaca's ErrorNumber for it

} // namespace

std::string ReplyFirstLine(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body.left(400)).simplified();
    return text.isEmpty() ? std::string() : ": " + text.left(200).toStdString();
}

AlpacaReply ReadAlpacaJson(const AlpacaCallWords &call, AlpacaReply reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
    {
        reply.fault = DeviceFault::BadReply;
        reply.problem = call.subject + " sent an answer that is not Alpaca's while " +
                        call.activity + WithDetail(call.protocol + ReplyFirstLine(reply.body));
        return reply;
    }
    const QJsonObject object = document.object();
    reply.deviceError = object.value("ErrorNumber").toInt();
    if (reply.deviceError != 0)
    {
        const QString message = object.value("ErrorMessage").toString().simplified().left(300);
        reply.fault = reply.deviceError == kNotConnected ? DeviceFault::NotConnected
                                                         : DeviceFault::DeviceReported;
        reply.problem =
            call.subject + " failed while " + call.activity + ": " +
            (message.isEmpty() ? std::string("the device reported an error")
                               : message.toStdString()) +
            WithDetail(call.protocol + ": ErrorNumber " + std::to_string(reply.deviceError));
        return reply;
    }
    reply.value = object.value("Value");
    return reply;
}

} // namespace devices

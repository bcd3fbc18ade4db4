#include "capture/ScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace capture
{

namespace
{
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint ResponseSuccess = 0;
constexpr uint ResponseCancelled = 1;

QDBusConnection Bus()
{
    return QDBusConnection::sessionBus();
}

// The request object a call with this handle token will create, as the portal documents it.
QString RequestPath(const QString &handleToken)
{
    QString sender = Bus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handleToken;
}

QPoint PairOf(const QVariant &value)
{
    int a = 0;
    int b = 0;
    if (value.canConvert<QDBusArgument>())
    {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> a >> b;
        argument.endStructure();
    }
    return {a, b};
}

struct CastStream
{
    quint32 node = 0;
    QRect monitor;
};

// Start's "streams": a(ua{sv}); the first is the monitor chosen.
bool FirstStream(const QVariant &streams, CastStream &stream)
{
    if (!streams.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    argument.beginArray();
    if (argument.atEnd())
        return false;
    QVariantMap properties;
    argument.beginStructure();
    argument >> stream.node >> properties;
    argument.endStructure();
    const QPoint position = PairOf(properties.value(QStringLiteral("position")));
    const QPoint size = PairOf(properties.value(QStringLiteral("size")));
    if (size.x() > 0 && size.y() > 0)
        stream.monitor = QRect(position, QSize(size.x(), size.y()));
    return true;
}
} // namespace

ScreenCastPortal::ScreenCastPortal(ScreenCastToken token, QObject *parent)
    : QObject(parent), m_token(std::move(token))
{
}

ScreenCastPortal::~ScreenCastPortal()
{
    if (m_session.isEmpty() || !Bus().isConnected())
        return;
    QDBusMessage close = QDBusMessage::createMethodCall(PortalService, m_session, SessionInterface,
                                                        QStringLiteral("Close"));
    Bus().call(close, QDBus::Block, 2000);
}

void ScreenCastPortal::Begin()
{
    if (!Bus().isConnected())
        return Fail(CastState::NoPortal, QStringLiteral("no session bus"));
    QDBusConnectionInterface *bus = Bus().interface();
    if (!bus || !bus->isServiceRegistered(PortalService).value())
    {
        // A portal that is installed but not running yet is started on demand.
        if (!bus || !bus->activatableServiceNames().value().contains(PortalService))
            return Fail(CastState::NoPortal);
    }
    SetState(CastState::AskingPermission);
    const QString sessionToken = NewToken();
    const QVariantMap options{{QStringLiteral("handle_token"), NewToken()},
                              {QStringLiteral("session_handle_token"), sessionToken}};
    Request(QStringLiteral("CreateSession"), {options},
            options.value(QStringLiteral("handle_token")).toString(),
            SLOT(SessionCreated(uint, QVariantMap)));
}

bool ScreenCastPortal::Request(const QString &method, const QVariantList &arguments,
                               const QString &handleToken, const char *answerSlot)
{
    m_pendingRequest = RequestPath(handleToken);
    Bus().connect(PortalService, m_pendingRequest, RequestInterface, QStringLiteral("Response"),
                  this, answerSlot);
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalService, PortalPath, ScreenCastInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = Bus().call(call, QDBus::Block, 30000);
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    Bus().disconnect(PortalService, m_pendingRequest, RequestInterface, QStringLiteral("Response"),
                     this, answerSlot);
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
        Fail(CastState::NoPortal);
    else
        Fail(CastState::PortalFailed, reply.errorMessage());
    return false;
}

bool ScreenCastPortal::Answered(uint response)
{
    if (response == ResponseSuccess)
        return true;
    if (response == ResponseCancelled)
        Fail(CastState::Declined);
    else
        Fail(CastState::PortalFailed);
    return false;
}

void ScreenCastPortal::SessionCreated(uint response, const QVariantMap &results)
{
    if (!Answered(response))
        return;
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty())
        return Fail(CastState::PortalFailed, QStringLiteral("no session"));
    Bus().connect(PortalService, m_session, SessionInterface, QStringLiteral("Closed"), this,
                  SLOT(SessionClosed()));
    const QString handle = NewToken();
    const QVariantMap options =
        ScreenCastToken::SelectSourcesOptions(m_token.Load(), AvailableCursorModes(), handle);
    Request(QStringLiteral("SelectSources"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), options}, handle,
            SLOT(SourcesSelected(uint, QVariantMap)));
}

void ScreenCastPortal::SourcesSelected(uint response, const QVariantMap &)
{
    if (!Answered(response))
        return;
    const QString handle = NewToken();
    const QVariantMap options{{QStringLiteral("handle_token"), handle}};
    Request(QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QString(), options}, handle,
            SLOT(Started(uint, QVariantMap)));
}

void ScreenCastPortal::Started(uint response, const QVariantMap &results)
{
    if (!Answered(response))
        return;
    CastStream stream;
    if (!FirstStream(results.value(QStringLiteral("streams")), stream))
        return Fail(CastState::PortalFailed, QStringLiteral("no monitor was shared"));
    m_token.Save(results.value(QStringLiteral("restore_token")).toString());

    QDBusMessage open = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenCastInterface, QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
    const QDBusReply<QDBusUnixFileDescriptor> remote = Bus().call(open, QDBus::Block, 10000);
    if (!remote.isValid() || !remote.value().isValid())
        return Fail(CastState::NoPipeWire, remote.error().message());
    SetState(CastState::WaitingForPicture);
    emit Ready(remote.value(), stream.node, stream.monitor);
}

void ScreenCastPortal::SessionClosed()
{
    m_session.clear();
    // A cancelled dialog closes the session too, after its answer said why.
    if (!CastStateIsFinal(m_state))
        Fail(CastState::Stopped);
}

void ScreenCastPortal::Fail(CastState state, const QString &detail)
{
    m_detail = detail;
    SetState(state);
}

void ScreenCastPortal::SetState(CastState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit StateChanged(state);
}

QString ScreenCastPortal::NewToken()
{
    return QStringLiteral("sparvel%1_%2")
        .arg(reinterpret_cast<quintptr>(this), 0, 16)
        .arg(++m_tokenCounter);
}

unsigned ScreenCastPortal::AvailableCursorModes() const
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({ScreenCastInterface, QStringLiteral("AvailableCursorModes")});
    const QDBusReply<QDBusVariant> reply = Bus().call(get, QDBus::Block, 5000);
    return reply.isValid() ? reply.value().variant().toUInt() : 0;
}

} // namespace capture

#pragma once

#include "capture/CastState.h"
#include "capture/ScreenCastToken.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QRect>
#include <QVariantMap>

namespace capture
{

// The conversation with org.freedesktop.portal.ScreenCast: a session, one monitor chosen (the
// saved restore token lets the desktop skip its dialog), the cast started, and a PipeWire
// connection to it. Each step's answer comes as a Response signal on a request object, so the
// object needs its thread's event loop between the steps.
class ScreenCastPortal : public QObject
{
    Q_OBJECT

  public:
    explicit ScreenCastPortal(ScreenCastToken token, QObject *parent = nullptr);
    ~ScreenCastPortal() override;

    void Begin();
    CastState State() const { return m_state; }
    QString Detail() const { return m_detail; }

  signals:
    // The cast runs: read node nodeId over remote; monitor is its place in X11 coordinates
    // (empty when the portal did not say).
    void Ready(const QDBusUnixFileDescriptor &remote, quint32 nodeId, const QRect &monitor);
    void StateChanged(capture::CastState state);

  private slots:
    void SessionCreated(uint response, const QVariantMap &results);
    void SourcesSelected(uint response, const QVariantMap &results);
    void Started(uint response, const QVariantMap &results);
    void SessionClosed();

  private:
    // Calls method with arguments, having first listened for the answer on the request it
    // will create; false (and the state set) when the call itself fails.
    bool Request(const QString &method, const QVariantList &arguments, const QString &handleToken,
                 const char *answerSlot);
    bool Answered(uint response);
    void Fail(CastState state, const QString &detail = {});
    void SetState(CastState state);
    QString NewToken();
    unsigned AvailableCursorModes() const;

    ScreenCastToken m_token;
    CastState m_state = CastState::NotStarted;
    QString m_detail;
    QString m_session;
    QString m_pendingRequest;
    int m_tokenCounter = 0;
};

} // namespace capture

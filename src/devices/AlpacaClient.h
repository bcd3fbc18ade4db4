#pragma once

#include "devices/AlpacaReply.h"
#include "devices/DeviceTimeouts.h"
#include "devices/ServerAddress.h"

#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace devices
{

// A device on an Alpaca server, as its REST paths name it: /api/v1/{type}/{number}/...
struct AlpacaDevice
{
    QString type; // "camera", "focuser"
    int number = 0;
};

using AlpacaParameters = QList<QPair<QString, QString>>;

// The HTTP side of ASCOM Alpaca over Qt Network: each call blocks until the reply, its
// timeout or a stop. ClientID and ClientTransactionID go with every request, and the reply's
// ErrorNumber is checked. Calls come from the thread that made the client; halting a focuser
// may come from any thread (it gets a connection of its own).
class AlpacaClient
{
  public:
    explicit AlpacaClient(ServerAddress server, DeviceTimeouts timeouts = {});
    ~AlpacaClient();
    AlpacaClient(const AlpacaClient &) = delete;
    AlpacaClient &operator=(const AlpacaClient &) = delete;

    AlpacaReply get(const AlpacaDevice &device, const QString &method);
    AlpacaReply put(const AlpacaDevice &device, const QString &method,
                    const AlpacaParameters &parameters);
    // The image, as ImageBytes when the server offers them; a reply beyond `largestBytes` is
    // cut off and refused.
    AlpacaReply getImage(const AlpacaDevice &device, std::int64_t largestBytes);
    // Connects the device unless it is connected already: empty, or why it cannot be used.
    DeviceStatus connect(const AlpacaDevice &device);
    // GET /management/v1/{what}.
    AlpacaReply management(const QString &what);

    // Ends every wait in progress as stopped; later calls still go out. Any thread.
    void stop();
    // Forgets a stop asked for before, for the next job on the same server.
    void resume();
    bool stopRequested() const { return stopped_; }
    // Sleeps for `interval` unless a stop comes first (then false).
    bool pause(std::chrono::milliseconds interval);

    const ServerAddress &server() const { return server_; }
    const DeviceTimeouts &timeouts() const { return timeouts_; }
    // "camera 0 at host:port", as messages name a device.
    std::string name(const AlpacaDevice &device) const;

  private:
    struct Call
    {
        std::string subject;  // for messages: "camera 0 at host:port"
        std::string activity; // what it was asked, in the user's words: "waiting for the image"
        std::string protocol; // the protocol's words, for --verbose: "GET .../imageready"
        QNetworkRequest request;
        QByteArray verb;
        QByteArray body;
        std::chrono::milliseconds timeout;
        std::int64_t largestBytes;
        bool json = true;
        bool device = false; // a device's path, not management's
    };
    // How the wait for a reply ended, when not by the reply itself.
    struct Waited
    {
        bool stopped = false;  // stop() was called meanwhile
        bool tooLarge = false; // more bytes came than the call may take
        bool expired = false;  // the call's timeout passed
    };
    AlpacaReply send(const Call &call);
    QNetworkAccessManager &managerOfThisThread(std::unique_ptr<QNetworkAccessManager> &local);
    Waited waitFor(QNetworkReply &reply, const Call &call);
    AlpacaReply judge(QNetworkReply &reply, const Call &call, const Waited &waited);
    Call deviceCall(const AlpacaDevice &device, const QString &method, AlpacaParameters parameters,
                    QByteArray verb);
    QUrl url(const QString &path, const AlpacaParameters &query) const;
    AlpacaParameters withTransaction(AlpacaParameters parameters);

    ServerAddress server_;
    DeviceTimeouts timeouts_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::uint32_t clientId_;
    std::atomic<std::uint32_t> transaction_{0};
    std::atomic<std::uint64_t> stops_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> answered_{false}; // the server has answered once: a refusal means it left
};

} // namespace devices

#include "devices/AlpacaClient.h"

#include "devices/AlpacaJsonReply.h"
#include "devices/ProtocolDetail.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <map>

namespace devices
{

namespace
{

constexpr std::int64_t kLargestJsonReply = 1 << 20; // any reply but an image
constexpr int kPollMs = 20;                         // how soon a stop or a deadline is seen

std::string Seconds(std::chrono::milliseconds time)
{
    return QString::number(time.count() / 1000.0, 'g', 3).toStdString() + " s";
}

// What a method asks, as a user would say it; the method's own name goes to --verbose.
std::string Activity(const QString &method)
{
    static const std::map<QString, const char *> words = {
        {"connected", "connecting"},
        {"startexposure", "starting an exposure"},
        {"imageready", "waiting for the image"},
        {"imagearray", "downloading the image"},
        {"abortexposure", "stopping the exposure"},
        {"camerastate", "asking what the camera is doing"},
        {"pixelsizex", "asking the pixel size"},
        {"pixelsizey", "asking the pixel size"},
        {"cameraxsize", "asking the sensor's size"},
        {"cameraysize", "asking the sensor's size"},
        {"binx", "asking the binning"},
        {"biny", "asking the binning"},
        {"position", "reading the focuser's position"},
        {"move", "moving the focuser"},
        {"halt", "stopping the focuser"},
        {"ismoving", "waiting for the focuser to stop"},
        {"absolute", "asking how the focuser counts its position"},
        {"maxstep", "asking the focuser's travel"},
        {"maxincrement", "asking the focuser's longest move"},
        {"configureddevices", "listing its devices"},
        {"description", "asking what it is"},
        {"apiversions", "asking which Alpaca versions it speaks"},
    };
    const auto found = words.find(method);
    return found != words.end() ? found->second : "answering " + method.toStdString();
}

} // namespace

AlpacaClient::AlpacaClient(ServerAddress server, DeviceTimeouts timeouts)
    : server_(std::move(server)), timeouts_(timeouts),
      manager_(std::make_unique<QNetworkAccessManager>()),
      clientId_(QRandomGenerator::global()->bounded(1u, 65536u))
{
    // Alpaca devices are on the observatory's own network: a desktop's web proxy is not
    // the way to them.
    manager_->setProxy(QNetworkProxy::NoProxy);
}

AlpacaClient::~AlpacaClient() = default;

std::string AlpacaClient::name(const AlpacaDevice &device) const
{
    return device.type.toStdString() + " " + std::to_string(device.number) + " at " +
           server_.text();
}

void AlpacaClient::stop()
{
    stopped_ = true;
    ++stops_;
}

void AlpacaClient::resume()
{
    stopped_ = false;
}

bool AlpacaClient::pause(std::chrono::milliseconds interval)
{
    const QDeadlineTimer end(interval.count());
    while (!stopped_ && !end.hasExpired())
    {
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(kPollMs, std::max<qint64>(end.remainingTime(), 1)),
                           &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !stopped_;
}

QUrl AlpacaClient::url(const QString &path, const AlpacaParameters &query) const
{
    QUrl url;
    url.setScheme("http");
    url.setHost(QString::fromStdString(server_.host));
    url.setPort(server_.port);
    url.setPath(path);
    if (!query.isEmpty())
    {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    return url;
}

AlpacaParameters AlpacaClient::withTransaction(AlpacaParameters parameters)
{
    parameters.append({"ClientID", QString::number(clientId_)});
    parameters.append({"ClientTransactionID", QString::number(++transaction_)});
    return parameters;
}

AlpacaClient::Call AlpacaClient::deviceCall(const AlpacaDevice &device, const QString &method,
                                            AlpacaParameters parameters, QByteArray verb)
{
    Call call;
    call.verb = verb;
    const QString path =
        "/api/v1/" + device.type + "/" + QString::number(device.number) + "/" + method;
    call.subject = name(device);
    call.activity = Activity(method);
    call.protocol = verb.toStdString() + " " + path.toStdString();
    parameters = withTransaction(std::move(parameters));
    if (verb == "GET")
        call.request = QNetworkRequest(url(path, parameters));
    else
    {
        call.request = QNetworkRequest(url(path, {}));
        call.request.setHeader(QNetworkRequest::ContentTypeHeader,
                               "application/x-www-form-urlencoded");
        QUrlQuery form;
        form.setQueryItems(parameters);
        call.body = form.toString(QUrl::FullyEncoded).toUtf8();
    }
    call.timeout = timeouts_.server;
    call.largestBytes = kLargestJsonReply;
    call.device = true;
    return call;
}

AlpacaReply AlpacaClient::get(const AlpacaDevice &device, const QString &method)
{
    return send(deviceCall(device, method, {}, "GET"));
}

AlpacaReply AlpacaClient::put(const AlpacaDevice &device, const QString &method,
                              const AlpacaParameters &parameters)
{
    return send(deviceCall(device, method, parameters, "PUT"));
}

AlpacaReply AlpacaClient::getImage(const AlpacaDevice &device, std::int64_t largestBytes)
{
    Call call = deviceCall(device, "imagearray", {}, "GET");
    call.request.setRawHeader("Accept", "application/imagebytes, application/json");
    call.timeout = timeouts_.frameMargin;
    call.largestBytes = largestBytes;
    call.json = false;
    return send(call);
}

DeviceStatus AlpacaClient::connect(const AlpacaDevice &device)
{
    const AlpacaReply connected = get(device, "connected");
    if (!connected.ok())
        return connected.error();
    if (connected.value.toBool())
        return {};
    if (const AlpacaReply answer = put(device, "connected", {{"Connected", "true"}}); !answer.ok())
        return answer.error();
    // A driver may take a moment to reach its hardware.
    const QDeadlineTimer end(timeouts_.device.count());
    while (!end.hasExpired())
    {
        const AlpacaReply now = get(device, "connected");
        if (!now.ok())
            return now.error();
        if (now.value.toBool())
            return {};
        if (!pause(std::chrono::milliseconds(100)))
            return Stopped();
    }
    return DeviceError{DeviceFault::NotConnected,
                       name(device) + " did not connect within " + Seconds(timeouts_.device)};
}

AlpacaReply AlpacaClient::management(const QString &what)
{
    Call call;
    call.subject = "the Alpaca server at " + server_.text();
    call.activity = Activity(what);
    call.protocol = "GET /management/v1/" + what.toStdString();
    call.verb = "GET";
    call.request = QNetworkRequest(url("/management/v1/" + what, withTransaction({})));
    call.timeout = timeouts_.server;
    call.largestBytes = kLargestJsonReply;
    return send(call);
}

AlpacaReply AlpacaClient::send(const Call &call)
{
    std::unique_ptr<QNetworkAccessManager> local;
    QNetworkRequest request = call.request;
    request.setTransferTimeout(int(call.timeout.count()));
    QNetworkReply *reply =
        managerOfThisThread(local).sendCustomRequest(request, call.verb, call.body);
    const Waited waited = waitFor(*reply, call);
    AlpacaReply answer = judge(*reply, call, waited);
    reply->deleteLater();
    if (answer.ok() && call.json)
        return ReadAlpacaJson({call.subject, call.activity, call.protocol}, std::move(answer));
    return answer;
}

// Halting a focuser comes from the thread that caught the signal: it gets a manager of its
// own, as Qt's network objects belong to one thread.
QNetworkAccessManager &
AlpacaClient::managerOfThisThread(std::unique_ptr<QNetworkAccessManager> &local)
{
    if (QThread::currentThread() == manager_->thread())
        return *manager_;
    local = std::make_unique<QNetworkAccessManager>();
    local->setProxy(QNetworkProxy::NoProxy);
    return *local;
}

// Until the reply is complete, too large, stopped or out of time.
AlpacaClient::Waited AlpacaClient::waitFor(QNetworkReply &reply, const Call &call)
{
    const std::uint64_t stopsAtStart = stops_;
    const QDeadlineTimer deadline(call.timeout.count());
    Waited waited;
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total)
                     {
                         if (received > call.largestBytes || total > call.largestBytes)
                         {
                             waited.tooLarge = true;
                             reply.abort();
                         }
                     });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop,
                     [&]
                     {
                         if (stops_ != stopsAtStart || deadline.hasExpired())
                             reply.abort();
                     });
    poll.start(kPollMs);
    if (!reply.isFinished())
        loop.exec();
    poll.stop();
    waited.stopped = stops_ != stopsAtStart;
    waited.expired = deadline.hasExpired();
    return waited;
}

// The reply's body, or the fault in the user's words with the protocol's for --verbose.
AlpacaReply AlpacaClient::judge(QNetworkReply &reply, const Call &call, const Waited &waited)
{
    AlpacaReply answer;
    const std::string lost = "the Alpaca server at " + server_.text() + " went away";
    const std::string during = " while " + call.activity;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto fail = [&](DeviceFault fault, std::string message, std::string detail)
    {
        answer.fault = fault;
        answer.problem =
            std::move(message) + WithDetail(call.protocol + (detail.empty() ? "" : ": " + detail));
    };
    const QNetworkReply::NetworkError error = reply.error();
    if (waited.stopped)
    {
        answer.fault = DeviceFault::Stopped;
        answer.problem = "stopped";
    }
    else if (waited.tooLarge)
        fail(DeviceFault::BadReply,
             call.subject + " sent more than any answer could hold (over " +
                 std::to_string(call.largestBytes) + " bytes)" + during,
             "");
    else if (waited.expired || error == QNetworkReply::OperationCanceledError ||
             error == QNetworkReply::TimeoutError)
        fail(DeviceFault::NoAnswer,
             call.subject + " did not answer within " + Seconds(call.timeout) + during, "");
    else if (error == QNetworkReply::ConnectionRefusedError)
        fail(answered_ ? DeviceFault::ServerLost : DeviceFault::Unreachable,
             answered_ ? lost + during : "nothing answers at " + server_.text(),
             "connection refused");
    else if (error == QNetworkReply::RemoteHostClosedError && answered_)
        fail(DeviceFault::ServerLost, lost + during, "the connection closed");
    else if (error == QNetworkReply::HostNotFoundError)
        fail(DeviceFault::Unreachable, "the host '" + server_.host + "' is not known", "");
    // Alpaca answers a device number it does not have with 400 (or 404 from some servers);
    // the server's own words say which.
    else if ((status == 400 || status == 404) && call.device)
        fail(DeviceFault::NoSuchDevice,
             call.subject + " is not on the server" + ReplyFirstLine(reply.readAll()),
             "HTTP " + std::to_string(status));
    else if (status != 0 && status != 200)
        fail(DeviceFault::BadReply,
             call.subject + " failed" + during + ReplyFirstLine(reply.readAll()),
             "HTTP " + std::to_string(status));
    else if (error != QNetworkReply::NoError)
        fail(answered_ ? DeviceFault::ServerLost : DeviceFault::Unreachable,
             (answered_ ? lost + during : "cannot reach " + server_.text()) + " (" +
                 reply.errorString().toStdString() + ")",
             "");
    else
    {
        answered_ = true;
        answer.body = reply.readAll();
        answer.contentType = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    }
    return answer;
}

} // namespace devices

/*
 * Joins the screen reading to the optional server, behind the module's C entry point. Prepare
 * comes first and keeps the log path and, when an address was given, a started server. Start then
 * builds the reading and, if that server exists, routes its output to the boards the server was
 * given.
 */
#include "live/FocusReadingService.h"

#include "capture/OpenScreenCapture.h"
#include "live/LiveFocusReading.h"
#if defined(SPARVEL_HAVE_INDI) || defined(SPARVEL_HAVE_ALPACA)
#include "devices/ProtocolDetail.h"
#endif
#ifdef SPARVEL_HAVE_SERVE
#include "serve/ServeAddress.h"
#endif

#include <QtGlobal>
#include <cstdio>
#include <optional>

namespace live
{

FocusReadingService::FocusReadingService() = default;

FocusReadingService::~FocusReadingService() = default;

std::string FocusReadingService::Prepare(const FocusReadingRequest &request)
{
    m_logPath = request.logPath;
#if defined(SPARVEL_HAVE_INDI) || defined(SPARVEL_HAVE_ALPACA)
    devices::ShowProtocolDetail(request.verbose);
#endif
    // Succeeds in a build without the server too, so the error at the end appears only when
    // serving was asked for.
    if (request.serveAt.isEmpty())
        return {};
#ifdef SPARVEL_HAVE_SERVE
    const auto address = serve::ParseServeAddress(request.serveAt.toStdString());
    if (!address)
        return "--serve " + address.error().message;
    m_server = std::make_unique<serve::ReadingServer>(*address, m_board);
    m_server->serveFields(m_fields);
    if (const auto failure = m_server->start())
    {
        // Start takes a non-null server as a running one, so a failed one must not stay.
        m_server.reset();
        return failure->message;
    }
    std::fprintf(stderr, "sparvel-mask-guide: %s\n", serve::ListeningNotice(*address).c_str());
    return {};
#else
    return "this build cannot serve the readings (built without cpp-httplib)";
#endif
}

std::unique_ptr<QObject> FocusReadingService::Start(guide::GuideState &guide,
                                                    const GuideWindows &windows)
{
    QString whyNot;
    std::unique_ptr<capture::ScreenCapture> screen = capture::OpenScreenCapture(whyNot);
    auto reading =
        std::make_unique<LiveFocusReading>(guide, windows, std::move(screen), whyNot, m_logPath);
#ifdef SPARVEL_HAVE_SERVE
    if (m_server)
    {
        // These callbacks hold plain pointers to members, so the object returned must be destroyed
        // before this service.
        reading->PublishTo([board = &m_board](const QJsonObject &json) { board->publish(json); });
        reading->PublishPicturesTo([board = &m_board](const QByteArray &png)
                                   { board->publishPicture(png.toStdString()); });
        reading->PublishFieldsTo([fields = &m_fields](const QJsonObject &map, const QByteArray &png)
                                 { fields->publish(map, png.toStdString()); });
    }
#endif
    return reading;
}

} // namespace live

// C linkage keeps the name unmangled, so the loader can find it by its string. The caller owns the
// object.
extern "C" Q_DECL_EXPORT live::FocusReadingModule *
sparvel_focus_reading_create(int interfaceVersion)
{
    if (interfaceVersion != live::FocusReadingInterface)
        return nullptr;
    return new live::FocusReadingService;
}

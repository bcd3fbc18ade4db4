#include "capture/PortalScreenCapture.h"

#include "capture/CastGeometry.h"
#include "capture/PipeWireStream.h"
#include "capture/ScreenCastPortal.h"
#include "focus/Luminance.h"

#include <QDebug>
#include <fcntl.h>

namespace capture
{

namespace
{
void ToLuminance(const QImage &rgb, focus::FocusImage &image)
{
    const QImage pixels = rgb.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y)
    {
        const auto *row = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) =
                static_cast<float>(focus::Luminance(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
    }
}
} // namespace

PortalScreenCapture::PortalScreenCapture(QSize desktop, ScreenCastToken token)
    : m_desktop(desktop), m_token(std::move(token))
{
}

PortalScreenCapture::~PortalScreenCapture()
{
    // The stream before the session it belongs to.
    m_stream.reset();
    m_portal.reset();
}

void PortalScreenCapture::Start()
{
    m_portal = std::make_unique<ScreenCastPortal>(m_token);
    QObject::connect(
        m_portal.get(), &ScreenCastPortal::Ready,
        [this](const QDBusUnixFileDescriptor &remote, quint32 node, const QRect &monitor)
        {
            m_monitor = monitor.isEmpty() ? QRect(QPoint(0, 0), m_desktop) : monitor;
            m_stream = std::make_unique<PipeWireStream>();
            m_stream->Open(fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3), node);
        });
    m_portal->Begin();
}

QString PortalScreenCapture::Problem() const
{
    if (m_stream && m_stream->Ended())
        return CastStateMessage(CastState::Stopped, m_stream->Problem());
    if (m_portal->State() == CastState::WaitingForPicture && m_stream &&
        !m_stream->LatestFrame().isNull())
        return {};
    return CastStateMessage(m_portal->State(), m_portal->Detail());
}

// Each change of the cast's state once on the standard error too, where a user starting the
// program from a terminal, and the tests, can see why nothing is read.
void PortalScreenCapture::Tell(const QString &problem)
{
    if (problem == m_told)
        return;
    m_told = problem;
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
}

CapturedFrame PortalScreenCapture::Grab(const QRect &devicePixels)
{
    if (!m_portal)
        Start();
    CapturedFrame frame;
    frame.problem = Problem();
    Tell(frame.problem);
    if (!frame.problem.isEmpty())
        return frame;
    const QImage latest = m_stream->LatestFrame();
    const CastGeometry cast{m_monitor, latest.size()};
    const QRect area = cast.VisiblePart(devicePixels);
    if (area.isEmpty())
    {
        frame.fault = GrabFault::OffSharedMonitor;
        return frame;
    }
    QImage pixels = latest.copy(cast.FrameRect(area));
    // A scaled desktop: back to the X11 pixels the guide and its own windows are placed in.
    if (pixels.size() != area.size())
        pixels = pixels.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    frame.area = area;
    frame.image = focus::FocusImage(area.width(), area.height());
    ToLuminance(pixels, frame.image);
    frame.ok = true;
    return frame;
}

} // namespace capture

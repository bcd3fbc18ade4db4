#include "capture/WindowsScreenCapture.h"

#include "capture/DxgiScreenCapture.h"
#include "capture/GdiScreenCapture.h"

#include <QStringList>
#include <QtGlobal>

namespace capture
{

WindowsScreenCapture::Paths WindowsScreenCapture::PathsFromEnvironment()
{
    const QString wanted = qEnvironmentVariable("SPARVEL_CAPTURE").toLower();
    if (wanted == QLatin1String("gdi"))
        return Paths::GdiOnly;
    if (wanted == QLatin1String("dxgi"))
        return Paths::DxgiOnly;
    return Paths::Either;
}

WindowsScreenCapture::WindowsScreenCapture(Paths paths)
{
    if (paths != Paths::GdiOnly)
    {
        m_dxgi = std::make_unique<DxgiScreenCapture>();
        if (m_dxgi->Usable())
            Announce(DxgiScreenCapture::Method(), {});
    }
    if (paths != Paths::DxgiOnly)
        m_gdi = std::make_unique<GdiScreenCapture>();
}

WindowsScreenCapture::~WindowsScreenCapture() = default;

bool WindowsScreenCapture::Usable() const
{
    return (m_dxgi && m_dxgi->Usable()) || (m_gdi && m_gdi->Usable());
}

QString WindowsScreenCapture::Problem() const
{
    if (Usable())
        return {};
    QStringList why;
    if (m_dxgi)
        why << DxgiScreenCapture::Method() + QStringLiteral(": ") + m_dxgi->Problem();
    if (m_gdi)
        why << GdiScreenCapture::Method() + QStringLiteral(": ") + m_gdi->Problem();
    return why.join(QStringLiteral("; "));
}

// Written once each time the path changes, so that a log of the session shows which one read.
void WindowsScreenCapture::Announce(const QString &method, const QString &why)
{
    if (m_announced == method)
        return;
    m_announced = method;
    if (why.isEmpty())
        qInfo("Focus reading: the screen is read through %s", qUtf8Printable(method));
    else
        qInfo("Focus reading: the screen is read through %s (%s)", qUtf8Printable(method),
              qUtf8Printable(why));
}

CapturedFrame WindowsScreenCapture::Grab(const QRect &devicePixels)
{
    if (m_dxgi && m_dxgi->Usable())
    {
        CapturedFrame frame = m_dxgi->Grab(devicePixels);
        // A passing problem (a display change, a locked workstation) is the user's to see;
        // only a path that will never work hands over to the other.
        if (frame.ok || m_dxgi->Usable() || !m_gdi)
            return frame;
    }
    const QString whyNotDxgi = m_dxgi
                                   ? DxgiScreenCapture::Method() +
                                         QStringLiteral(" is not available: ") + m_dxgi->Problem()
                                   : QString();
    return GrabWithGdi(devicePixels, whyNotDxgi);
}

CapturedFrame WindowsScreenCapture::GrabWithGdi(const QRect &devicePixels,
                                                const QString &whyNotDxgi)
{
    if (!m_gdi)
    {
        CapturedFrame frame;
        frame.method = DxgiScreenCapture::Method();
        frame.problem = m_dxgi ? m_dxgi->Problem() : QStringLiteral("no way to read the screen");
        return frame;
    }
    Announce(GdiScreenCapture::Method(), whyNotDxgi);
    return m_gdi->Grab(devicePixels);
}

} // namespace capture

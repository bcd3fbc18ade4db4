#pragma once

#include "capture/ScreenCapture.h"
#include "capture/ScreenCastToken.h"

#include <QRect>
#include <QSize>
#include <memory>

namespace capture
{

class PipeWireStream;
class ScreenCastPortal;

// Reads the screen of a Wayland desktop through the screen-cast portal and PipeWire. The cast
// is opened on the first grab, on the thread that grabs (its event loop carries the portal's
// answers), and kept open: each grab crops the newest frame to the square asked for.
class PortalScreenCapture : public ScreenCapture
{
  public:
    // desktop: the X11 screen's size, which the monitor is assumed to fill when the portal does
    // not say where the monitor lies.
    explicit PortalScreenCapture(QSize desktop, ScreenCastToken token = ScreenCastToken());
    ~PortalScreenCapture() override;
    PortalScreenCapture(const PortalScreenCapture &) = delete;
    PortalScreenCapture &operator=(const PortalScreenCapture &) = delete;

    CapturedFrame Grab(const QRect &devicePixels) override;

  private:
    void Start();
    QString Problem() const;
    void Tell(const QString &problem);

    QSize m_desktop;
    ScreenCastToken m_token;
    std::unique_ptr<ScreenCastPortal> m_portal;
    std::unique_ptr<PipeWireStream> m_stream;
    QRect m_monitor;
    QString m_told;
};

} // namespace capture

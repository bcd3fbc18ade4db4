#pragma once

#include "capture/ScreenCapture.h"

#include <QString>
#include <memory>

namespace capture
{

class DxgiScreenCapture;
class GdiScreenCapture;

// The Windows screen capture: DXGI Desktop Duplication where this Windows and its graphics
// driver offer it, GDI otherwise. When one path stops working for good, the other takes over
// and the frames say which one read them.
class WindowsScreenCapture : public ScreenCapture
{
  public:
    // Which paths may be used; SPARVEL_CAPTURE=gdi or =dxgi in the environment keeps to one,
    // for a machine where the other misbehaves.
    enum class Paths
    {
        Either,
        GdiOnly,
        DxgiOnly
    };
    explicit WindowsScreenCapture(Paths paths = PathsFromEnvironment());
    ~WindowsScreenCapture() override;

    bool Usable() const;
    QString Problem() const;

    CapturedFrame Grab(const QRect &devicePixels) override;

    static Paths PathsFromEnvironment();

  private:
    CapturedFrame GrabWithGdi(const QRect &devicePixels, const QString &whyNotDxgi);
    void Announce(const QString &method, const QString &why);

    std::unique_ptr<DxgiScreenCapture> m_dxgi;
    std::unique_ptr<GdiScreenCapture> m_gdi;
    QString m_announced;
};

} // namespace capture

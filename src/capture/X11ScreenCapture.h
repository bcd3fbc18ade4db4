#pragma once

#include "capture/ScreenCapture.h"

#include <memory>

namespace capture
{

// Reads the X server's root window over a connection of its own, so that grabbing on a worker
// thread never shares Qt's connection. With the MIT-SHM extension a grab lands in shared
// memory (one copy, by the server); without it, a plain GetImage.
class X11ScreenCapture : public ScreenCapture
{
  public:
    // Connects to the display named (empty: $DISPLAY). Check Usable() afterwards.
    explicit X11ScreenCapture(const QString &display = {});
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture &) = delete;
    X11ScreenCapture &operator=(const X11ScreenCapture &) = delete;

    bool Usable() const;
    QString Problem() const;
    bool UsesSharedMemory() const;

    CapturedFrame Grab(const QRect &devicePixels) override;

  private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace capture

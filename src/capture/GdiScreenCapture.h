#pragma once

#include "capture/ScreenCapture.h"

#include <memory>

namespace capture
{

// Reads the screen the way that works on every Windows: BitBlt from the screen's DC into a
// DIB section of our own. CAPTUREBLT makes layered windows (other programs' see-through
// windows) part of the picture, as the user sees them.
class GdiScreenCapture : public ScreenCapture
{
  public:
    GdiScreenCapture();
    ~GdiScreenCapture() override;
    GdiScreenCapture(const GdiScreenCapture &) = delete;
    GdiScreenCapture &operator=(const GdiScreenCapture &) = delete;

    bool Usable() const;
    QString Problem() const;

    CapturedFrame Grab(const QRect &devicePixels) override;

    static QString Method();

  private:
    struct Surface;
    std::unique_ptr<Surface> m_gdi;
};

} // namespace capture

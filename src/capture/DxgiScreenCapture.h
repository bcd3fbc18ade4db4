#pragma once

#include "capture/ScreenCapture.h"

#include <memory>

namespace capture
{

// Reads the screen through DXGI Desktop Duplication (Windows 8 and later): the compositor
// hands over each new desktop picture of one monitor, the one under the guide's centre. A
// grab when nothing has changed reuses the last picture, which is then still what is shown.
class DxgiScreenCapture : public ScreenCapture
{
  public:
    DxgiScreenCapture();
    ~DxgiScreenCapture() override;
    DxgiScreenCapture(const DxgiScreenCapture &) = delete;
    DxgiScreenCapture &operator=(const DxgiScreenCapture &) = delete;

    // False once this path cannot work on this machine (no duplication in this Windows or
    // driver, a rotated monitor, too many programs duplicating already); a passing problem
    // such as a display change or a locked workstation leaves it usable.
    bool Usable() const;
    QString Problem() const;

    CapturedFrame Grab(const QRect &devicePixels) override;

    static QString Method();

  private:
    struct Duplication;
    std::unique_ptr<Duplication> m_dxgi;
};

} // namespace capture

#include "capture/GdiScreenCapture.h"

#include "capture/BgraLuminance.h"
#include "capture/WindowsDesktop.h"

#include <windows.h>

namespace capture
{

// A memory DC holding a top-down 32-bit DIB section the size of the last grab.
struct GdiScreenCapture::Surface
{
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void *bits = nullptr;
    QSize size;
    QRect screen; // the virtual screen at the last grab
    QString problem;

    ~Surface()
    {
        ReleaseBitmap();
        if (memory)
            DeleteDC(memory);
    }

    void ReleaseBitmap()
    {
        if (bitmap)
        {
            SelectObject(memory, previous);
            DeleteObject(bitmap);
        }
        bitmap = nullptr;
        bits = nullptr;
        size = {};
    }

    bool EnsureBitmap(const QSize &wanted)
    {
        if (bitmap && size == wanted)
            return true;
        ReleaseBitmap();
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = wanted.width();
        info.bmiHeader.biHeight = -wanted.height(); // negative: top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap)
            return false;
        previous = SelectObject(memory, bitmap);
        size = wanted;
        return true;
    }
};

GdiScreenCapture::GdiScreenCapture() : m_gdi(std::make_unique<Surface>())
{
    m_gdi->memory = CreateCompatibleDC(nullptr);
    if (!m_gdi->memory)
        m_gdi->problem =
            QStringLiteral("Windows gave no drawing surface to read the screen into (%1)")
                .arg(WindowsErrorText(GetLastError()));
    m_gdi->screen = VirtualScreen();
}

GdiScreenCapture::~GdiScreenCapture() = default;

bool GdiScreenCapture::Usable() const
{
    return m_gdi->problem.isEmpty();
}

QString GdiScreenCapture::Problem() const
{
    return m_gdi->problem;
}

QString GdiScreenCapture::Method()
{
    return QStringLiteral("GDI (BitBlt)");
}

CapturedFrame GdiScreenCapture::Grab(const QRect &devicePixels)
{
    CapturedFrame frame;
    frame.method = Method();
    if (!Usable())
    {
        frame.problem = m_gdi->problem;
        return frame;
    }
    frame.problem = DesktopNotShown();
    if (!frame.problem.isEmpty())
        return frame;
    // The square was placed on the old layout: say so once and read the new one next time.
    const QRect screen = VirtualScreen();
    if (screen != m_gdi->screen)
    {
        m_gdi->screen = screen;
        frame.problem = QStringLiteral("the display changed (%1 x %2 now): reading again")
                            .arg(screen.width())
                            .arg(screen.height());
        return frame;
    }
    const QRect area = devicePixels.intersected(screen);
    if (area.isEmpty())
    {
        frame.fault = GrabFault::OffScreen;
        return frame;
    }
    if (!m_gdi->EnsureBitmap(area.size()))
    {
        frame.problem = QStringLiteral("no memory for the picture of the screen");
        return frame;
    }
    HDC screenDc = GetDC(nullptr);
    const BOOL copied = screenDc && BitBlt(m_gdi->memory, 0, 0, area.width(), area.height(),
                                           screenDc, area.x(), area.y(), SRCCOPY | CAPTUREBLT);
    const DWORD error = copied ? 0 : GetLastError();
    if (screenDc)
        ReleaseDC(nullptr, screenDc);
    if (!copied)
    {
        const QString notShown = DesktopNotShown();
        frame.problem = !notShown.isEmpty()
                            ? notShown
                            : QStringLiteral("Windows refused to give the screen's pixels (%1)")
                                  .arg(WindowsErrorText(error));
        return frame;
    }
    GdiFlush(); // the DIB's bits are complete only once GDI has finished drawing into them
    frame.area = area;
    frame.image = focus::FocusImage(area.width(), area.height());
    BgraToLuminance(static_cast<const std::uint8_t *>(m_gdi->bits),
                    static_cast<std::size_t>(area.width()) * 4, frame.image);
    frame.ok = true;
    return frame;
}

} // namespace capture

#include "capture/X11ScreenCapture.h"

#include "focus/Luminance.h"

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace capture
{

namespace
{
// Where an 8-bit channel sits in a 32-bit pixel, from the visual's mask.
int ShiftOf(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

struct X11ScreenCapture::Connection
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    bool littleEndian = true;
    QString problem;

    // The shared segment, grown to the largest grab so far.
    bool sharedMemory = false;
    xcb_shm_seg_t segment = 0;
    int shmId = -1;
    void *shmAddress = nullptr;
    std::size_t shmSize = 0;

    ~Connection()
    {
        ReleaseSegment();
        if (connection)
            xcb_disconnect(connection);
    }

    void ReleaseSegment()
    {
        if (shmAddress)
        {
            if (connection && !xcb_connection_has_error(connection))
                xcb_shm_detach(connection, segment);
            shmdt(shmAddress);
        }
        shmAddress = nullptr;
        shmSize = 0;
    }

    bool Open(const QString &display)
    {
        int screenNumber = 0;
        const QByteArray name = display.toLocal8Bit();
        connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
        if (!connection || xcb_connection_has_error(connection))
        {
            problem = QStringLiteral("cannot reach the X display to read the screen");
            return false;
        }
        const xcb_setup_t *setup = xcb_get_setup(connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
        {
            problem = QStringLiteral("the X display has no screen to read");
            return false;
        }
        const xcb_screen_t *screen = it.data;
        root = screen->root;
        screenWidth = screen->width_in_pixels;
        screenHeight = screen->height_in_pixels;
        littleEndian = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        if (!FindPixelLayout(setup, screen))
            return false;
        sharedMemory = QuerySharedMemory();
        return true;
    }

    bool FindPixelLayout(const xcb_setup_t *setup, const xcb_screen_t *screen)
    {
        int bitsPerPixel = 0;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == screen->root_depth)
                bitsPerPixel = f.data->bits_per_pixel;
        if (bitsPerPixel != 32)
        {
            problem = QStringLiteral("the screen's colour depth (%1 bits) cannot be read yet")
                          .arg(screen->root_depth);
            return false;
        }
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screen->root_visual)
                {
                    redShift = ShiftOf(v.data->red_mask);
                    greenShift = ShiftOf(v.data->green_mask);
                    blueShift = ShiftOf(v.data->blue_mask);
                }
        return true;
    }

    bool QuerySharedMemory()
    {
        xcb_shm_query_version_reply_t *reply =
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
        const bool present = reply != nullptr;
        std::free(reply);
        return present;
    }

    // A segment of at least size bytes attached on both sides; false (and shared memory off
    // from then on) where the server cannot attach it, as over a remote connection.
    bool EnsureSegment(std::size_t size)
    {
        if (shmAddress && shmSize >= size)
            return true;
        ReleaseSegment();
        shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shmId < 0)
            return sharedMemory = false;
        shmAddress = shmat(shmId, nullptr, 0);
        if (shmAddress == reinterpret_cast<void *>(-1))
        {
            shmAddress = nullptr;
            shmctl(shmId, IPC_RMID, nullptr);
            return sharedMemory = false;
        }
        segment = xcb_generate_id(connection);
        xcb_generic_error_t *error =
            xcb_request_check(connection, xcb_shm_attach_checked(connection, segment,
                                                                 static_cast<uint32_t>(shmId), 0));
        // Marked for removal now: it goes away with the last detach, even if we crash.
        shmctl(shmId, IPC_RMID, nullptr);
        if (error)
        {
            std::free(error);
            shmdt(shmAddress);
            shmAddress = nullptr;
            return sharedMemory = false;
        }
        shmSize = size;
        return true;
    }

    const std::uint8_t *GrabShared(const QRect &r, std::size_t bytes)
    {
        if (!EnsureSegment(bytes))
            return nullptr;
        xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
            connection,
            xcb_shm_get_image(connection, root, static_cast<int16_t>(r.x()),
                              static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                              static_cast<uint16_t>(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              segment, 0),
            nullptr);
        if (!reply)
            return nullptr;
        std::free(reply);
        return static_cast<const std::uint8_t *>(shmAddress);
    }

    void ToLuminance(const std::uint8_t *data, focus::FocusImage &image) const
    {
        const std::size_t count = image.pixels.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::uint8_t *p = data + 4 * i;
            const std::uint32_t v = littleEndian
                                        ? p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24
                                        : p[3] | p[2] << 8 | p[1] << 16 | std::uint32_t(p[0]) << 24;
            image.pixels[i] = static_cast<float>(focus::Luminance(
                (v >> redShift) & 0xFF, (v >> greenShift) & 0xFF, (v >> blueShift) & 0xFF));
        }
    }
};

X11ScreenCapture::X11ScreenCapture(const QString &display) : m_x(std::make_unique<Connection>())
{
    if (!m_x->Open(display) && m_x->problem.isEmpty())
        m_x->problem = QStringLiteral("cannot read the screen");
}

X11ScreenCapture::~X11ScreenCapture() = default;

bool X11ScreenCapture::Usable() const
{
    return m_x->problem.isEmpty();
}

QString X11ScreenCapture::Problem() const
{
    return m_x->problem;
}

bool X11ScreenCapture::UsesSharedMemory() const
{
    return m_x->sharedMemory;
}

CapturedFrame X11ScreenCapture::Grab(const QRect &devicePixels)
{
    CapturedFrame frame;
    frame.method = m_x->sharedMemory ? QStringLiteral("X11 (MIT-SHM)") : QStringLiteral("X11");
    if (!Usable())
    {
        frame.problem = m_x->problem;
        return frame;
    }
    const QRect area = devicePixels.intersected(QRect(0, 0, m_x->screenWidth, m_x->screenHeight));
    if (area.isEmpty())
    {
        frame.fault = GrabFault::OffScreen;
        return frame;
    }
    const std::size_t bytes = static_cast<std::size_t>(area.width()) * area.height() * 4;
    frame.area = area;
    frame.image = focus::FocusImage(area.width(), area.height());

    const std::uint8_t *data = m_x->sharedMemory ? m_x->GrabShared(area, bytes) : nullptr;
    xcb_get_image_reply_t *plain = nullptr;
    if (!data)
    {
        plain = xcb_get_image_reply(m_x->connection,
                                    xcb_get_image(m_x->connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                  m_x->root, static_cast<int16_t>(area.x()),
                                                  static_cast<int16_t>(area.y()),
                                                  static_cast<uint16_t>(area.width()),
                                                  static_cast<uint16_t>(area.height()), ~0u),
                                    nullptr);
        if (plain && static_cast<std::size_t>(xcb_get_image_data_length(plain)) >= bytes)
            data = xcb_get_image_data(plain);
    }
    if (!data)
    {
        std::free(plain);
        frame.image = {};
        frame.problem = xcb_connection_has_error(m_x->connection)
                            ? QStringLiteral("lost the connection to the X display")
                            : QStringLiteral("the X server refused to give the screen's pixels");
        if (xcb_connection_has_error(m_x->connection))
            m_x->problem = frame.problem;
        return frame;
    }
    m_x->ToLuminance(data, frame.image);
    std::free(plain);
    frame.ok = true;
    return frame;
}

} // namespace capture

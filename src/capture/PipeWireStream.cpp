#include "capture/PipeWireStream.h"

#include <fcntl.h>
#include <mutex>
#include <pipewire/pipewire.h>
#include <spa/param/buffers.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

namespace capture
{

struct PipeWireStream::Loop
{
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_stream *stream = nullptr;
    spa_hook streamListener{};
    pw_stream_events events{};

    // Set on PipeWire's thread, read on the reader's.
    mutable std::mutex mutex;
    QImage latest;
    bool ended = false;
    QString problem;

    spa_video_info_raw format{};

    ~Loop()
    {
        if (loop)
            pw_thread_loop_stop(loop);
        if (stream)
            pw_stream_destroy(stream);
        if (core)
            pw_core_disconnect(core);
        if (context)
            pw_context_destroy(context);
        if (loop)
            pw_thread_loop_destroy(loop);
    }

    void End(const QString &why)
    {
        std::lock_guard lock(mutex);
        ended = true;
        if (problem.isEmpty())
            problem = why;
    }

    static void StateChanged(void *data, pw_stream_state, pw_stream_state state, const char *error)
    {
        auto *self = static_cast<Loop *>(data);
        if (state == PW_STREAM_STATE_ERROR)
            self->End(QString::fromUtf8(error ? error : "stream error"));
        else if (state == PW_STREAM_STATE_UNCONNECTED)
            self->End(QStringLiteral("stream disconnected"));
    }

    static void ParamChanged(void *data, uint32_t id, const spa_pod *param)
    {
        auto *self = static_cast<Loop *>(data);
        if (!param || id != SPA_PARAM_Format)
            return;
        if (spa_format_video_raw_parse(param, &self->format) < 0)
            return;
        // Frames in memory the program can read: plain or shared memory, never GPU buffers.
        std::uint8_t buffer[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))))};
        pw_stream_update_params(self->stream, params, 1);
    }

    static void Process(void *data)
    {
        auto *self = static_cast<Loop *>(data);
        // Only the newest buffer counts; older ones go straight back.
        pw_buffer *newest = nullptr;
        while (pw_buffer *next = pw_stream_dequeue_buffer(self->stream))
        {
            if (newest)
                pw_stream_queue_buffer(self->stream, newest);
            newest = next;
        }
        if (!newest)
            return;
        QImage frame = self->Copy(*newest->buffer);
        pw_stream_queue_buffer(self->stream, newest);
        if (frame.isNull())
            return;
        std::lock_guard lock(self->mutex);
        self->latest = std::move(frame);
    }

    QImage Copy(const spa_buffer &buffer) const
    {
        if (buffer.n_datas < 1)
            return {};
        const spa_data &plane = buffer.datas[0];
        const int width = static_cast<int>(format.size.width);
        const int height = static_cast<int>(format.size.height);
        // Cursor-only updates carry no picture.
        if (!plane.data || !plane.chunk || plane.chunk->size == 0 || width <= 0 || height <= 0 ||
            (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
            return {};
        const QImage::Format kind = ImageFormat();
        if (kind == QImage::Format_Invalid)
            return {};
        const int stride = plane.chunk->stride > 0 ? plane.chunk->stride : width * 4;
        if (static_cast<std::size_t>(plane.chunk->offset) +
                static_cast<std::size_t>(stride) * height >
            plane.maxsize)
            return {};
        const auto *first = static_cast<const uchar *>(plane.data) + plane.chunk->offset;
        // Copied here: the buffer goes back to the compositor as soon as this returns.
        return QImage(first, width, height, stride, kind).copy();
    }

    QImage::Format ImageFormat() const
    {
        switch (format.format)
        {
        case SPA_VIDEO_FORMAT_BGRx:
        case SPA_VIDEO_FORMAT_BGRA:
            return QImage::Format_RGB32; // B, G, R, x in memory: 0xxxRRGGBB on little-endian
        case SPA_VIDEO_FORMAT_RGBx:
        case SPA_VIDEO_FORMAT_RGBA:
            return QImage::Format_RGBX8888;
        default:
            return QImage::Format_Invalid;
        }
    }
};

PipeWireStream::PipeWireStream() : m_loop(std::make_unique<Loop>())
{
    pw_init(nullptr, nullptr);
}

PipeWireStream::~PipeWireStream()
{
    m_loop.reset();
    pw_deinit();
}

bool PipeWireStream::Open(int remoteFd, unsigned nodeId)
{
    Loop &l = *m_loop;
    l.loop = pw_thread_loop_new("sparvel-cast", nullptr);
    if (!l.loop)
    {
        ::close(remoteFd);
        l.End(QStringLiteral("no PipeWire loop"));
        return false;
    }
    l.context = pw_context_new(pw_thread_loop_get_loop(l.loop), nullptr, 0);
    if (!l.context || pw_thread_loop_start(l.loop) < 0)
    {
        ::close(remoteFd);
        l.End(QStringLiteral("no PipeWire context"));
        return false;
    }
    pw_thread_loop_lock(l.loop);
    const bool connected = Connect(remoteFd, nodeId);
    pw_thread_loop_unlock(l.loop);
    return connected;
}

bool PipeWireStream::Connect(int remoteFd, unsigned nodeId)
{
    Loop &l = *m_loop;
    l.core = pw_context_connect_fd(l.context, remoteFd, nullptr, 0);
    if (!l.core)
    {
        l.End(QStringLiteral("cannot connect to PipeWire"));
        return false;
    }
    l.stream = pw_stream_new(l.core, "sparvel-mask-guide",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!l.stream)
    {
        l.End(QStringLiteral("cannot make a PipeWire stream"));
        return false;
    }
    l.events.version = PW_VERSION_STREAM_EVENTS;
    l.events.state_changed = &Loop::StateChanged;
    l.events.param_changed = &Loop::ParamChanged;
    l.events.process = &Loop::Process;
    pw_stream_add_listener(l.stream, &l.streamListener, &l.events, &l);

    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_rectangle defaultSize{1920, 1080};
    spa_rectangle smallest{1, 1};
    spa_rectangle largest{16384, 16384};
    spa_fraction defaultRate{10, 1};
    spa_fraction slowest{0, 1};
    spa_fraction fastest{15, 1}; // ten readings a second need no more
    const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &slowest, &fastest),
        SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &slowest, &fastest)))};
    const int result = pw_stream_connect(
        l.stream, PW_DIRECTION_INPUT, nodeId,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
    if (result < 0)
    {
        l.End(QStringLiteral("cannot connect the stream"));
        return false;
    }
    return true;
}

QImage PipeWireStream::LatestFrame() const
{
    std::lock_guard lock(m_loop->mutex);
    return m_loop->latest;
}

bool PipeWireStream::Ended() const
{
    std::lock_guard lock(m_loop->mutex);
    return m_loop->ended;
}

QString PipeWireStream::Problem() const
{
    std::lock_guard lock(m_loop->mutex);
    return m_loop->problem;
}

} // namespace capture

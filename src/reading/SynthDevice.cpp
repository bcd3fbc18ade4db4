#include "reading/SynthDevice.h"

#include <cstdint>

namespace reading
{

namespace
{
// Enough for a sink's usual buffer; the stream never ends.
constexpr qint64 AlwaysAvailable = 1 << 16;
} // namespace

SynthDevice::SynthDevice(int sampleRate, QObject *parent) : QIODevice(parent), m_synth(sampleRate)
{
}

void SynthDevice::SetCue(const ToneCue &cue)
{
    QMutexLocker lock(&m_lock);
    m_synth.SetCue(cue);
}

qint64 SynthDevice::bytesAvailable() const
{
    return AlwaysAvailable + QIODevice::bytesAvailable();
}

qint64 SynthDevice::readData(char *data, qint64 maxSize)
{
    const int samples = static_cast<int>(maxSize / qint64(sizeof(std::int16_t)));
    QMutexLocker lock(&m_lock);
    m_synth.Render(reinterpret_cast<std::int16_t *>(data), samples);
    return qint64(samples) * qint64(sizeof(std::int16_t));
}

} // namespace reading

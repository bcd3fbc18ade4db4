/*
 * Plays a synthesised cue through the default audio output. The sink pulls samples from the synth
 * device, so Start opens the synth before starting the sink, and Stop ends the sink before closing
 * the synth. Whether a sink exists is the playing state, while SetCue goes straight to the synth,
 * which lives as long as the object.
 */
#include "live/SoundOutput.h"

#include "reading/SynthDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace live
{

namespace
{
constexpr int SampleRate = 48000;
} // namespace

// The sink is declared last and so destroyed first, before the synth it reads from.
struct SoundOutput::Device
{
    reading::SynthDevice synth{SampleRate};
    std::unique_ptr<QAudioSink> sink;
};

SoundOutput::SoundOutput(QObject *parent) : QObject(parent), m_device(std::make_unique<Device>()) {}

SoundOutput::~SoundOutput()
{
    Stop();
}

bool SoundOutput::Available()
{
    return true;
}

bool SoundOutput::Start(QString &why)
{
    if (m_device->sink)
        return true;
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull())
    {
        why = tr("no audio output found");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!output.isFormatSupported(format))
    {
        why = tr("the audio output \"%1\" cannot play 16-bit mono at %2 Hz")
                  .arg(output.description())
                  .arg(SampleRate);
        return false;
    }
    m_device->synth.open(QIODevice::ReadOnly);
    m_device->sink = std::make_unique<QAudioSink>(output, format);
    // Short, so that a change of cue is heard at once.
    m_device->sink->setBufferSize(SampleRate / 10 * int(sizeof(std::int16_t)));
    // The buffer size must be set before this: 48000 / 10 samples of 2 bytes make 9600 bytes, a
    // tenth of a second.
    m_device->sink->start(&m_device->synth);
    if (m_device->sink->error() != QAudio::NoError)
    {
        why = tr("the audio output \"%1\" does not play").arg(output.description());
        // Removes the sink, so that Playing() is false and a later Start() tries again.
        Stop();
        return false;
    }
    return true;
}

void SoundOutput::Stop()
{
    if (m_device->sink)
        m_device->sink->stop();
    m_device->sink.reset();
    m_device->synth.close();
}

bool SoundOutput::Playing() const
{
    return m_device->sink != nullptr;
}

void SoundOutput::SetCue(const reading::ToneCue &cue)
{
    m_device->synth.SetCue(cue);
}

} // namespace live

#pragma once

#include "reading/ToneSynth.h"

#include <QIODevice>
#include <QMutex>

namespace reading
{

// The synthesiser as an endless read-only stream of 16-bit mono samples, for an audio sink
// that pulls. The cue may be changed from another thread than the one the sink reads on.
class SynthDevice : public QIODevice
{
    Q_OBJECT

  public:
    explicit SynthDevice(int sampleRate, QObject *parent = nullptr);

    void SetCue(const ToneCue &cue);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

  protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    mutable QMutex m_lock;
    ToneSynth m_synth;
};

} // namespace reading

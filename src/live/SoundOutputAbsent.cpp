#include "live/SoundOutput.h"

// For a Qt without its multimedia module: the window offers no sound.
namespace live
{

struct SoundOutput::Device
{
};

SoundOutput::SoundOutput(QObject *parent) : QObject(parent) {}

SoundOutput::~SoundOutput() = default;

bool SoundOutput::Available()
{
    return false;
}

bool SoundOutput::Start(QString &why)
{
    why = tr("this build has no sound: it was built without Qt Multimedia");
    return false;
}

void SoundOutput::Stop() {}

bool SoundOutput::Playing() const
{
    return false;
}

void SoundOutput::SetCue(const reading::ToneCue &) {}

} // namespace live

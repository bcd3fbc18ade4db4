#pragma once

#include "reading/FocusTone.h"

#include <QObject>
#include <QString>
#include <memory>

namespace live
{

// Plays the focus cue on the default audio output. A build whose Qt has no multimedia module
// has none: Available() is false and Start() says so.
class SoundOutput : public QObject
{
    Q_OBJECT

  public:
    explicit SoundOutput(QObject *parent = nullptr);
    ~SoundOutput() override;

    static bool Available();
    // Opens the default output; false, with the reason in `why`, when there is none.
    bool Start(QString &why);
    void Stop();
    bool Playing() const;
    void SetCue(const reading::ToneCue &cue);

  private:
    struct Device;
    std::unique_ptr<Device> m_device;
};

} // namespace live

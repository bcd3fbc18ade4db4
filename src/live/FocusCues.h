#pragma once

#include "reading/FocusTone.h"
#include "reading/LiveReading.h"
#include "reading/TurnTeacher.h"

#include <QObject>
#include <QTimer>
#include <optional>

namespace live
{

class FocusCuesBar;
class SoundOutput;

// The cues beside the number: the sound to focus by and which way to turn the focuser. Fed
// every reading; keeps the sound silent whenever there is no current number.
class FocusCues : public QObject
{
    Q_OBJECT

  public:
    explicit FocusCues(QObject *parent = nullptr);
    ~FocusCues() override;

    // For the reading window; made here, owned by whoever lays it out.
    FocusCuesBar *Bar() const { return m_bar; }
    void Received(const reading::LiveReading &result, std::optional<double> mean, double tolerance);
    void Stop();
    // Which way to turn, in words, once the user has taught which way is in; empty before.
    QString KnownDirection() const { return m_knownDirection; }
    // The same as a code; none before it is taught, or without a number.
    std::optional<record::WhichWay> KnownWay() const { return m_knownWay; }

  private:
    void SwitchSound(bool on);
    void Teach();
    void PlayCurrentCue();
    void ShowDirection(std::optional<double> mean, double phi, double tolerance);

    FocusCuesBar *m_bar = nullptr;
    SoundOutput *m_sound = nullptr;
    reading::FocusTone m_tone;
    reading::TurnTeacher m_teacher;
    QTimer m_soundWatch;
    std::int64_t m_lastMs = 0;
    QString m_knownDirection;
    std::optional<record::WhichWay> m_knownWay;
};

} // namespace live

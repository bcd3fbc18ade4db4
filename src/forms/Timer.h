#pragma once

#include "Events.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A periodic timer with two settings. Assigning a setting its current value changes nothing,
// so a running timer keeps its rhythm; a different value stops it and, if it is then enabled,
// starts a full period afresh. It starts enabled with a period of 1000 ms.
//
// While its owner declares it quiet (a tick would change nothing anyone can see), the rhythm
// goes on only on paper: nothing wakes the program. When it stops being quiet, the next tick
// comes at the rhythm's next beat, exactly as if it had been ticking all along.
class TTimer : public QObject
{
    Q_OBJECT

  public:
    explicit TTimer(QObject *owner);

    TNotifyEvent OnTimer;

    bool Enabled() const { return m_enabled; }
    int Interval() const { return m_interval; }
    void SetEnabled(bool value);
    void SetInterval(int value);
    void SetQuiet(bool value);

    // Whether the timer is counting towards a tick, woken or on paper.
    bool IsRunning() const { return m_enabled && m_interval > 0; }
    // Milliseconds to the next beat, or -1 when not running.
    int RemainingTime() const;
    // Whether the program will be woken for the next beat.
    bool IsArmed() const { return m_timer.isActive(); }

  private:
    void Restart();
    void Arm();
    void Tick();

    QTimer m_timer;
    QElapsedTimer m_periodStart;
    bool m_enabled = true;
    bool m_quiet = false;
    int m_interval = 1000;
};

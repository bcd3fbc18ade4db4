#pragma once

#include "Events.h"

#include <QObject>
#include <QTimer>

// A periodic timer with two settings. Assigning a setting its current value changes nothing,
// so a running timer keeps its rhythm; a different value stops it and, if it is then enabled,
// starts a full period afresh. It starts enabled with a period of 1000 ms.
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

    // For tests: whether the timer is counting towards a tick.
    bool IsRunning() const { return m_timer.isActive(); }
    int RemainingTime() const { return m_timer.remainingTime(); }

  private:
    void Restart();

    QTimer m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};

#include "Timer.h"

TTimer::TTimer(QObject *owner) : QObject(owner)
{
    // "Fast" nudging asks for 1 ms; a coarse timer would round that up to several.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TTimer::Tick);
    Restart();
}

void TTimer::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    Restart();
}

void TTimer::SetInterval(int value)
{
    if (value == m_interval)
        return;
    m_interval = value;
    Restart();
}

void TTimer::SetQuiet(bool value)
{
    if (value == m_quiet)
        return;
    m_quiet = value;
    Arm();
}

int TTimer::RemainingTime() const
{
    if (!IsRunning())
        return -1;
    if (IsArmed())
        return m_timer.remainingTime();
    const qint64 intoPeriod = m_periodStart.elapsed() % m_interval;
    return static_cast<int>(m_interval - intoPeriod);
}

void TTimer::Restart()
{
    m_periodStart.start();
    Arm();
}

// Woken only for beats that can matter; the first one may be less than a period away.
void TTimer::Arm()
{
    m_timer.stop();
    if (IsRunning() && !m_quiet)
        m_timer.start(RemainingTime());
}

void TTimer::Tick()
{
    // After a shortened first wait, the beats follow a whole period apart.
    if (m_timer.interval() != m_interval)
        m_timer.start(m_interval);
    if (OnTimer)
        OnTimer(this);
}

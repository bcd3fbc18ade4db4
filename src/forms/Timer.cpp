#include "Timer.h"

TTimer::TTimer(QObject *owner) : QObject(owner)
{
    // "Fast" nudging asks for 1 ms; a coarse timer would round that up to several.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this,
            [this]
            {
                if (OnTimer)
                    OnTimer(this);
            });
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

void TTimer::Restart()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}

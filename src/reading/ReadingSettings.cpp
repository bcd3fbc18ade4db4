#include "reading/ReadingSettings.h"

#include <algorithm>
#include <cmath>

namespace reading
{

namespace
{
// A value that is not a number keeps what was set.
double Kept(double value, double now, double low, double high)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : now;
}
} // namespace

int ReadingSettings::Subscribe(Observer observer)
{
    return m_observers.Subscribe(std::move(observer));
}

void ReadingSettings::Unsubscribe(int subscription)
{
    m_observers.Unsubscribe(subscription);
}

void ReadingSettings::SetTolerance(double tolerance)
{
    Store(m_tolerance, Kept(tolerance, m_tolerance, MinTolerance, MaxTolerance),
          SettingChange::Tolerance);
}

void ReadingSettings::SetMeanCount(int count)
{
    Store(m_meanCount, std::clamp(count, MinMeanCount, MaxMeanCount), SettingChange::MeanCount);
}

void ReadingSettings::SetViewZoom(double zoom)
{
    Store(m_viewZoom, Kept(zoom, m_viewZoom, MinViewZoom, MaxViewZoom), SettingChange::ViewZoom);
}

template <typename Value>
void ReadingSettings::Store(Value &setting, Value kept, SettingChange change)
{
    if (kept == setting)
        return;
    setting = kept;
    m_observers.Tell(change);
}

} // namespace reading

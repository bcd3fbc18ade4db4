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
    const int subscription = m_nextSubscription++;
    m_observers.emplace_back(subscription, std::move(observer));
    return subscription;
}

void ReadingSettings::Unsubscribe(int subscription)
{
    std::erase_if(m_observers,
                  [subscription](const auto &entry) { return entry.first == subscription; });
}

void ReadingSettings::SetTolerance(double tolerance)
{
    const double kept = Kept(tolerance, m_tolerance, MinTolerance, MaxTolerance);
    if (kept == m_tolerance)
        return;
    m_tolerance = kept;
    Report(SettingChange::Tolerance);
}

void ReadingSettings::SetMeanCount(int count)
{
    const int kept = std::clamp(count, MinMeanCount, MaxMeanCount);
    if (kept == m_meanCount)
        return;
    m_meanCount = kept;
    Report(SettingChange::MeanCount);
}

void ReadingSettings::SetViewZoom(double zoom)
{
    const double kept = Kept(zoom, m_viewZoom, MinViewZoom, MaxViewZoom);
    if (kept == m_viewZoom)
        return;
    m_viewZoom = kept;
    Report(SettingChange::ViewZoom);
}

void ReadingSettings::Report(SettingChange change)
{
    // A copy: an observer may unsubscribe while it is told.
    const auto observers = m_observers;
    for (const auto &[subscription, observer] : observers)
        observer(change);
}

} // namespace reading

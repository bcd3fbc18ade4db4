#pragma once

#include "focus/DefaultTolerance.h"
#include "notify/Observers.h"

namespace reading
{

// What a setting change was about.
enum class SettingChange
{
    Tolerance,
    MeanCount,
    ViewZoom,
};

// How the live reading is judged, as the user sets it: the tolerance of the verdict, the cues
// and the focuser advice; how many readings the mean takes; and the view zoom that turns the
// screen's pixels into the camera's. The window edits these; everything that judges a reading
// reads them here. Each value is kept to its range, and observers are told of every change
// (a write of the value already held is none).
class ReadingSettings
{
  public:
    using Observer = notify::Observers<SettingChange>::Observer;

    static constexpr double MinTolerance = 0.01;
    static constexpr double MaxTolerance = 10.0;
    static constexpr int MinMeanCount = 1;
    static constexpr int MaxMeanCount = 600;
    static constexpr double MinViewZoom = 0.1;
    static constexpr double MaxViewZoom = 32.0;

    // Returns what Unsubscribe takes. Observers are told in the order they subscribed.
    int Subscribe(Observer observer);
    void Unsubscribe(int subscription);

    // In the unit of the readings: screen pixels, or camera pixels once the view zoom turns
    // them into those.
    double Tolerance() const { return m_tolerance; }
    void SetTolerance(double tolerance);

    int MeanCount() const { return m_meanCount; }
    void SetMeanCount(int count);

    // The zoom the viewer shows the camera's frame at (1 = 100 %); only the screen's readings
    // are divided by it.
    double ViewZoom() const { return m_viewZoom; }
    void SetViewZoom(double zoom);

  private:
    // Keeps `kept` and tells of it, when it is new.
    template <typename Value> void Store(Value &setting, Value kept, SettingChange change);

    double m_tolerance = focus::DefaultTolerancePx;
    int m_meanCount = 10;
    double m_viewZoom = 1.0;
    notify::Observers<SettingChange> m_observers;
};

} // namespace reading

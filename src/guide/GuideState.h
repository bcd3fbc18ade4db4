#pragma once

#include "Colour.h"
#include "notify/Observers.h"

#include <functional>
#include <utility>
#include <vector>

namespace guide
{

// The three parts of the guide that take a colour of their own.
enum class GuidePart
{
    CentreLine,
    LargeTicks,
    SmallTicks,
};

// What a write to the guide's state was about.
enum class GuideChange
{
    Size,
    Angle,
    Colour,
    NudgeSpeed,
    NudgeStarted,
    NudgeStopped,
    PutAway,
};

// What the guide looks like and how it is being moved, as the control panel sets it and the
// overlay draws it. Size and angle are kept to the panel's ranges. Every write is reported, changed
// or not: the panel's sliders report a key pressed at the end of their range, and a colour chosen
// again, and the guide redraws for each report.
class GuideState
{
  public:
    using Observer = notify::Observers<GuideChange>::Observer;

    static constexpr int MinSizeStep = 0;
    static constexpr int MaxSizeStep = 100;
    static constexpr int MinCoarse = 0;
    static constexpr int MaxCoarse = 180;
    static constexpr int MinFineTenths = -9;
    static constexpr int MaxFineTenths = 9;

    // Returns what Unsubscribe takes. Observers are told in the order they subscribed.
    int Subscribe(Observer observer);
    void Unsubscribe(int subscription);

    int SizeStep() const { return m_sizeStep; }
    void SetSizeStep(int step);

    int Coarse() const { return m_coarse; }
    int FineTenths() const { return m_fineTenths; }
    // Both at once, so that no observer sees a new coarse angle with the old tenths.
    void SetAngle(int coarse, int fineTenths);

    // 0 for each part until the overlay gives the start colours.
    TColor Colour(GuidePart part) const;
    void SetColour(GuidePart part, TColor colour);

    // The panel's speed choice: 0 slow, 1 medium, 2 fast; any other chooses no speed and
    // leaves the nudge's pace as it was.
    int NudgeSpeed() const { return m_nudgeSpeed; }
    void SetNudgeSpeed(int speed);

    // A guide::NudgeCode; kept after the arrow is let go, as the last way it moved.
    int NudgeDirection() const { return m_nudgeDirection; }
    bool Nudging() const { return m_nudging; }
    void StartNudge(int direction);
    void StopNudge();

    // Once the panel closes, the guide is put away: nothing nudges it any more.
    bool IsPutAway() const { return m_putAway; }
    void PutAway();

  private:
    void Report(GuideChange change);

    int m_sizeStep = 30;
    int m_coarse = 0;
    int m_fineTenths = 0;
    TColor m_colours[3] = {0, 0, 0};
    int m_nudgeSpeed = 1;
    int m_nudgeDirection = 0;
    bool m_nudging = false;
    bool m_putAway = false;
    notify::Observers<GuideChange> m_observers;
};

} // namespace guide

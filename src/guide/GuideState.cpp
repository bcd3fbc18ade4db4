/*
 * Keeps the guide's settings and tells subscribers about writes to them. Each setter stores its
 * value before it reports, so an observer reading back through the getters finds the new state.
 */
#include "GuideState.h"

#include <algorithm>

namespace guide
{

int GuideState::Subscribe(Observer observer)
{
    return m_observers.Subscribe(std::move(observer));
}

void GuideState::Unsubscribe(int subscription)
{
    m_observers.Unsubscribe(subscription);
}

void GuideState::SetSizeStep(int step)
{
    m_sizeStep = std::clamp(step, MinSizeStep, MaxSizeStep);
    Report(GuideChange::Size);
}

void GuideState::SetAngle(int coarse, int fineTenths)
{
    // Each part is clamped by itself, with no carry between them: 200 degrees with 12 tenths
    // becomes 180 and 9.
    m_coarse = std::clamp(coarse, MinCoarse, MaxCoarse);
    m_fineTenths = std::clamp(fineTenths, MinFineTenths, MaxFineTenths);
    Report(GuideChange::Angle);
}

TColor GuideState::Colour(GuidePart part) const
{
    // The enumerator's value is the array index, so a new GuidePart needs a larger m_colours.
    return m_colours[static_cast<int>(part)];
}

void GuideState::SetColour(GuidePart part, TColor colour)
{
    m_colours[static_cast<int>(part)] = colour;
    Report(GuideChange::Colour);
}

void GuideState::SetNudgeSpeed(int speed)
{
    m_nudgeSpeed = speed;
    Report(GuideChange::NudgeSpeed);
}

void GuideState::StartNudge(int direction)
{
    // Turned away without a report, and the last direction stays as it was.
    if (m_putAway)
        return;
    m_nudgeDirection = direction;
    m_nudging = true;
    Report(GuideChange::NudgeStarted);
}

void GuideState::StopNudge()
{
    m_nudging = false;
    Report(GuideChange::NudgeStopped);
}

void GuideState::PutAway()
{
    m_putAway = true;
    // A running nudge ends here with no NudgeStopped report; observers hear only PutAway.
    m_nudging = false;
    Report(GuideChange::PutAway);
}

// A copy, so that an observer may unsubscribe (or subscribe another) while being told.
void GuideState::Report(GuideChange change)
{
    m_observers.Tell(change);
}

} // namespace guide

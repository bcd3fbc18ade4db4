/*
 * Turns the newest reading into a sound cue and holds the last cue given, which lapses to silence
 * unless Update keeps renewing it.
 */
#include "reading/FocusTone.h"

#include <algorithm>
#include <cmath>

namespace reading
{

ToneCue FocusTone::CueFor(bool newestHasNumber, std::optional<double> mean, double tolerance)
{
    // Written as a negated comparison so that a NaN tolerance is turned away too.
    if (!newestHasNumber || !mean || !std::isfinite(*mean) || !(tolerance > 0.0))
        return {};
    const double distance = std::abs(*mean);
    if (distance <= tolerance)
        return {ToneCue::Kind::Steady, 0.0};
    // tolerance / distance runs from just under 1 (nearly there) towards 0 (far out).
    const double nearness = tolerance / distance;
    // With a tolerance of 0.5 and a mean of 1.0, nearness is 0.5 and the rate 1 + 9 * 0.5 = 5.5
    // clicks per second.
    const double rate = SlowestClicks + (FastestClicks - SlowestClicks) * nearness;
    return {ToneCue::Kind::Clicks, std::clamp(rate, SlowestClicks, FastestClicks)};
}

void FocusTone::Update(std::int64_t nowMs, const ToneCue &cue)
{
    m_cue = cue;
    m_givenAtMs = nowMs;
}

ToneCue FocusTone::CueAt(std::int64_t nowMs) const
{
    if (nowMs - m_givenAtMs > SilentAfterMs)
        return {};
    return m_cue;
}

} // namespace reading

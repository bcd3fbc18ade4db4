#pragma once

#include <cstdint>
#include <optional>

namespace reading
{

// What the sound says: nothing, clicks at a rate, or a steady tone.
struct ToneCue
{
    enum class Kind
    {
        Silent,
        Clicks,
        Steady,
    };
    Kind kind = Kind::Silent;
    double clicksPerSecond = 0.0;
    friend bool operator==(const ToneCue &, const ToneCue &) = default;
};

// The sound to focus by, for a user who looks at the telescope rather than the screen: clicks
// that come faster as the mean focus error falls, and a steady tone once it is within the
// tolerance. Silence whenever there is no number behind it: the newest reading gave none, or
// no reading has come for a while. A sound never suggests focus that no reading shows.
class FocusTone
{
  public:
    static constexpr double SlowestClicks = 1.0;  // per second, far out of focus
    static constexpr double FastestClicks = 10.0; // just outside the tolerance
    static constexpr std::int64_t SilentAfterMs = 1000;

    // The cue for the newest reading: whether it gave a number, and the mean of the last ones.
    static ToneCue CueFor(bool newestHasNumber, std::optional<double> mean, double tolerance);

    void Update(std::int64_t nowMs, const ToneCue &cue);
    // The cue to play now: the last one given, unless it is older than SilentAfterMs.
    ToneCue CueAt(std::int64_t nowMs) const;

  private:
    ToneCue m_cue;
    std::int64_t m_givenAtMs = 0;
};

} // namespace reading

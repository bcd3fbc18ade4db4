#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace reading
{

// One reading as the history keeps it: when, and the focus error if there was one.
struct HistorySample
{
    std::int64_t timeMs = 0;
    std::optional<double> focusError;
};

// The readings of the last minute, their running mean and the focus verdict.
class ReadingHistory
{
  public:
    static constexpr std::int64_t SpanMs = 60'000;

    void Add(std::int64_t timeMs, std::optional<double> focusError);
    void Clear() { m_samples.clear(); }

    // The mean of the focus errors among the last `count` readings; none when none of them
    // had one, so that a lost star does not leave an old mean standing as if current.
    std::optional<double> MeanOfLast(int count) const;
    static bool InFocus(std::optional<double> mean, double tolerance)
    {
        return mean && *mean >= -tolerance && *mean <= tolerance;
    }

    // Oldest first, none older than SpanMs before the newest.
    const std::deque<HistorySample> &Samples() const { return m_samples; }

  private:
    std::deque<HistorySample> m_samples;
};

} // namespace reading

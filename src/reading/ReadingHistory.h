#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace reading
{

// One reading as the history keeps it: when, the focus error if there was one, and the
// central spike's angle whose normal the error is measured along.
struct HistorySample
{
    std::int64_t timeMs = 0;
    std::optional<double> focusError;
    double phiCentral = 0.0;
};

// The readings of the last minute, their running mean and the focus verdict.
class ReadingHistory
{
  public:
    static constexpr std::int64_t SpanMs = 60'000;

    // Readings come on their series' branch (focus::SignContinuity), so that a spike
    // wrapping past 0/180 degrees keeps its sign and the mean cannot cancel to a false
    // "in focus"; the sign starting afresh restarts the mean.
    void Add(std::int64_t timeMs, std::optional<double> focusError, double phiCentral = 0.0);
    void Clear()
    {
        m_samples.clear();
        m_sinceRestart = Everything;
    }
    // The mean starts again from the next reading; the plot keeps those before (the loop's
    // readings at earlier positions).
    void RestartMean() { m_sinceRestart = 0; }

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
    static constexpr std::size_t Everything = static_cast<std::size_t>(-1);
    std::deque<HistorySample> m_samples;
    std::size_t m_sinceRestart = Everything; // readings the mean may take in
};

} // namespace reading

#include "reading/ReadingHistory.h"

#include <algorithm>

namespace reading
{

void ReadingHistory::Add(std::int64_t timeMs, std::optional<double> focusError, double phiCentral)
{
    m_samples.push_back({timeMs, focusError, phiCentral});
    if (m_sinceRestart != Everything)
        ++m_sinceRestart;
    while (!m_samples.empty() && m_samples.front().timeMs < timeMs - SpanMs)
        m_samples.pop_front();
}

std::optional<double> ReadingHistory::MeanOfLast(int count) const
{
    double sum = 0.0;
    int used = 0;
    const auto last = static_cast<std::ptrdiff_t>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(0, count)), m_sinceRestart));
    const auto begin =
        m_samples.end() - std::min(last, static_cast<std::ptrdiff_t>(m_samples.size()));
    for (auto it = begin; it != m_samples.end(); ++it)
        if (it->focusError)
        {
            sum += *it->focusError;
            ++used;
        }
    if (used == 0)
        return std::nullopt;
    return sum / used;
}

} // namespace reading

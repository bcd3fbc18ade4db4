#pragma once

#include <cstdint>
#include <random>

// Seeded draws that come out the same with every standard library: the engine is fully
// specified by the standard, the distributions are not, so none are used.
class StormRandom
{
  public:
    explicit StormRandom(std::uint64_t seed) : m_engine(seed) {}

    // 0 <= result < n.
    int Below(int n) { return static_cast<int>(m_engine() % static_cast<std::uint64_t>(n)); }
    // low <= result <= high.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Percent(int chance) { return Below(100) < chance; }
    template <class T, std::size_t N> const T &Pick(const T (&items)[N])
    {
        return items[Below(static_cast<int>(N))];
    }

  private:
    std::mt19937_64 m_engine;
};

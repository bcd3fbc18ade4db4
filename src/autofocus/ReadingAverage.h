#pragma once

#include "focus/FocusReading.h"

#include <vector>

namespace autofocus
{

// Readings of e taken at one position, averaged by their sigmas. When they scatter more than
// their sigmas say, the sigma of the mean widens to match.
class ReadingAverage
{
  public:
    // Only readings with a number.
    void add(const focus::FocusReading &reading);

    bool empty() const { return values_.empty(); }
    int count() const { return static_cast<int>(values_.size()); }
    double mean() const;
    double sigma() const;
    double thetaDegrees() const;

  private:
    std::vector<double> values_;
    std::vector<double> weights_;
    double thetaSum_ = 0.0;
};

} // namespace autofocus

#include "autofocus/ReadingAverage.h"

#include <algorithm>
#include <cmath>

namespace autofocus
{

void ReadingAverage::add(const focus::FocusReading &reading)
{
    const double s = std::max(reading.focusErrorSigma, 1e-6);
    values_.push_back(reading.focusError);
    weights_.push_back(1.0 / (s * s));
    thetaSum_ += reading.theta;
}

double ReadingAverage::mean() const
{
    double sw = 0.0, swe = 0.0;
    for (std::size_t i = 0; i < values_.size(); ++i)
    {
        sw += weights_[i];
        swe += weights_[i] * values_[i];
    }
    return sw > 0.0 ? swe / sw : 0.0;
}

double ReadingAverage::sigma() const
{
    double sw = 0.0;
    for (double w : weights_)
        sw += w;
    if (sw <= 0.0)
        return 0.0;
    const double formal = std::sqrt(1.0 / sw);
    if (values_.size() < 2)
        return formal;
    const double m = mean();
    double scatter = 0.0;
    for (double v : values_)
        scatter += (v - m) * (v - m);
    const double n = static_cast<double>(values_.size());
    return std::max(formal, std::sqrt(scatter / (n - 1.0) / n));
}

double ReadingAverage::thetaDegrees() const
{
    return values_.empty() ? 0.0 : thetaSum_ / static_cast<double>(values_.size());
}

} // namespace autofocus

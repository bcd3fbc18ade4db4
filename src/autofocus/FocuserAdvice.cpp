#include "autofocus/FocuserAdvice.h"

#include <cmath>

namespace autofocus
{

FocuserAdvice AdviceFor(double focusErrorPx, double sigmaPx, const FittedFocusLine &line,
                        double tolerancePx)
{
    const double move = line.stepsToFocus(focusErrorPx);
    const double fromReading = sigmaPx * std::abs(line.stepsPerPixel());
    const double fromSlope = std::abs(move) * line.pxPerStepSigma / std::abs(line.pxPerStep);
    const double sigma = std::hypot(fromReading, fromSlope);
    FocuserAdvice advice;
    advice.steps = static_cast<int>(std::lround(std::abs(move)));
    advice.stepsSigma = static_cast<int>(std::ceil(sigma - 1e-9)); // up, but not for rounding noise
    if (std::abs(move) <= sigma || std::abs(focusErrorPx) <= tolerancePx)
        advice.direction = FocuserAdvice::Direction::Stay;
    else
        advice.direction = move > 0 ? FocuserAdvice::Direction::Out : FocuserAdvice::Direction::In;
    return advice;
}

} // namespace autofocus

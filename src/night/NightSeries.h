#pragma once

#include <optional>
#include <string>
#include <vector>

namespace night
{

// One frame of a night: where the focuser was, through which filter, at what temperature, and
// the signed focus error read from it.
struct NightFrame
{
    std::string label;                 // the file, for the frames set aside
    std::string filter;                // empty: the header names none
    double position = 0.0;             // focuser steps
    std::optional<double> temperature; // focuser's, degrees Celsius
    double focusError = 0.0;           // px
    double focusErrorSigma = 0.0;      // px
};

struct Estimate
{
    double value = 0.0;
    double sigma = 0.0;
};

// A value, or why the frames cannot tell it.
struct Learned
{
    std::optional<Estimate> estimate;
    std::string reason;
};

struct FilterFit
{
    std::string name;
    int frames = 0;
    // The focus error a frame through this filter reads with the focuser at the reference
    // filter's best focus: known even where px per step is not.
    Learned focusErrorPx;
    // This filter's best focus less the reference filter's, in steps.
    Learned offsetSteps;
    // Its best focus at the reference temperature (or over the night, without temperatures).
    Learned bestFocusSteps;
};

// One frame's best focus, moved to the reference filter: a point of best focus against
// temperature.
struct BestFocusPoint
{
    std::string filter; // the frame's own
    double temperature = 0.0;
    double position = 0.0;
    double sigma = 0.0;
};

// What a night's frames teach. The model: each frame i reads
//     e_i = k (p_i - b_f(i) - d (T_i - T0))
// with k the px per step, b_f the best focus of filter f at the temperature T0 and d the best
// focus's drift in steps per degree. Written as e_i = k p_i - c_f - g (T_i - T0), it is linear
// in (k, c_f, g): a weighted least-squares fit, exact, then b_f = c_f / k and d = g / k with
// their sigmas from the covariance (scaled up by the reduced chi-square when it is above
// one). Frames far off the fit are set aside one at a time.
struct NightFit
{
    int frames = 0; // given
    int framesUsed = 0;
    std::vector<std::string> setAside;          // labels of the frames far off the fit
    std::string referenceFilter;                // the first usable frame's
    std::optional<double> referenceTemperature; // T0, the first usable frame's
    double reducedChiSquare = 0.0;
    Learned pxPerStep;
    Learned stepsPerDegree;
    std::vector<FilterFit> filters;     // the reference filter first, then as they came
    std::vector<BestFocusPoint> points; // for frames with a temperature, where k is known
    std::string reason;                 // why nothing could be learned, if so
};

// Temperature sensors read to a few tenths of a degree: a smaller spread says nothing of
// the drift.
constexpr double kMinTemperatureSpread = 1.0;

NightFit FitNight(const std::vector<NightFrame> &frames);

} // namespace night

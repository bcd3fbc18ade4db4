#pragma once

#include "focus/FocusReader.h"
#include "support/focus/AnalyticFrame.h"

#include <array>
#include <random>
#include <vector>

namespace focustest
{

// The generator the accuracy tests draw their frames from, each from a fixed seed.
using Random = std::mt19937_64;

inline double Uniform(Random &random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

// The reading's focus error less the truth's. Near phi = 0 the measured central angle may lie
// just under 180 while the truth's lies just over 0; their normals then point opposite ways
// and so do the two focus errors, so the reading is first put along the truth's normal.
double FocusErrorMiss(const focus::FocusReading &reading, const FrameTruth &truth);

// The measured central angle less the truth's, as lines: (-90, 90] degrees.
double AngleMiss(double measured, double truth);

// The truth's three lines, central first, for a reading that starts from them.
std::array<focus::SpikeLine, 3> TrueLines(const FrameTruth &truth);

struct Spread
{
    double median = 0.0;
    double p90 = 0.0;
    double largest = 0.0;
};

// Of the absolute values.
Spread SpreadOf(std::vector<double> values);

} // namespace focustest

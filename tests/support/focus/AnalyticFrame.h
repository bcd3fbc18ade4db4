#pragma once

// The analytic frames are drawn by the mask simulator the package installs; the tests know
// them by these names.
#include "simulator/AnalyticFrame.h"

namespace focustest
{
using simulator::AnalyticFrameLayout;
using simulator::FrameTruth;
using simulator::MakeAnalyticFrame;
using simulator::spikeSnrDistance;
} // namespace focustest

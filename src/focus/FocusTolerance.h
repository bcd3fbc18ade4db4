#pragma once

namespace focus
{

// In focus when |e| is within this many pixels, unless the user says otherwise: the one
// default of the window, the command line and the loop.
inline constexpr double DefaultTolerancePx = 0.1;

} // namespace focus

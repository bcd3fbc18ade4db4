#pragma once

namespace focus
{

// The tolerance on e a verdict or the focusing loop uses when the user gives none, in pixels.
// Everything that judges a reading starts from this one value.
inline constexpr double DefaultTolerancePx = 0.1;

} // namespace focus

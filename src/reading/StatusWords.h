#pragma once

#include "reading/LiveReading.h"

#include <QString>

namespace reading
{

// The cause of a result: the one worked out with it, or, for a result without, what the
// core's verdict alone says.
CauseOfNoReading CauseOf(const LiveReading &result);

// The status line under the number: that the star is being read, or in plain words why there
// is no number and what to do about it.
QString StatusInWords(const LiveReading &result);

} // namespace reading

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

// A reading with no frame that says why: its source went silent or stopped. `why` is the
// cause's detail: the seconds silent, or what ended it (empty: the user stopped it).
LiveReading SourceEnded(SourceState state, const QString &why, std::int64_t atMs);

// Whether the result says the source is gone or cannot be seen (stopped, silent, the screen
// not captured, our own window over the pattern) rather than a frame that merely gave no
// number: the mean of the readings before it is then no longer current.
bool SourceLost(const LiveReading &result);

} // namespace reading

#pragma once

#include "autofocus/DefocusUnits.h"
#include "focuscli/FileReport.h"

#include <optional>
#include <string>

namespace pysparvel
{

// One reading as Python sees it: the command line's report of the frame (the same status
// words, message and numbers), and the defocus at the focal plane when the optics are known.
struct ReadingResult
{
    focuscli::FileReport report; // `file` is the path read, or empty for an array
    bool fromFile = false;
    std::optional<autofocus::OpticsScale> optics;
    std::optional<autofocus::Defocus> defocus; // with optics and a reading
    // Why the sign started afresh in a series, when it did ("the star was lost", ...).
    std::optional<std::string> signAfresh;
};

// The report with its defocus worked out, when there is a reading and optics to scale it by.
ReadingResult MakeReadingResult(focuscli::FileReport report, bool fromFile,
                                const std::optional<autofocus::OpticsScale> &optics);

// The text as Python may take it: bytes that are not UTF-8 (a hostile header's, quoted in a
// reason) become U+FFFD, as in the command line's JSON line.
std::string ValidUtf8(const std::string &text);

// The table's line for the reading (status, error +- sigma, phi, theta, star), without the
// file column.
std::string ReadingTableText(const ReadingResult &result);

} // namespace pysparvel

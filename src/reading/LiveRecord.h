#pragma once

#include "reading/LiveReading.h"
#include "record/ReadingRecord.h"

#include <optional>

namespace reading
{

// The running mean a live reading is judged by, and its rule.
struct LiveJudgement
{
    std::optional<double> mean;
    std::optional<int> meanCount;
    std::optional<double> tolerancePx;
};

// A live reading as every output writes it: the status and the reason from the cause worked
// out with it (a screen's) or from the core's refusal (a camera's, a folder's), the verdict of
// the mean by the tolerance.
record::ReadingRecord LiveRecord(const LiveReading &result, const LiveJudgement &judged = {});

} // namespace reading

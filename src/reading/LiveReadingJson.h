#pragma once

#include "reading/LiveReading.h"

#include <QJsonObject>
#include <optional>

namespace reading
{

// One live reading as the reading server publishes it: its record's JSON, with the window's
// running mean and its verdict.
QJsonObject LiveReadingJson(const LiveReading &result, std::optional<double> mean, int meanCount,
                            double tolerancePx);

} // namespace reading

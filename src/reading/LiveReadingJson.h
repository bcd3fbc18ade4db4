#pragma once

#include "reading/LiveReading.h"

#include <QJsonObject>
#include <optional>

namespace reading
{

// One live reading as the reading server publishes it: the fields of sparvel-focus's JSON
// lines (null numbers when there is no reading, with the reason), and the window's running
// mean and verdict.
QJsonObject LiveReadingJson(const LiveReading &result, std::optional<double> mean, int meanCount,
                            double tolerancePx);

} // namespace reading

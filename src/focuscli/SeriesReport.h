#pragma once

#include "night/NightSeries.h"

#include <QJsonObject>
#include <string>

namespace focuscli
{

// What --series adds after the frames' lines: the night's fit as one JSON object
// ("series": true, each value [value, sigma] or null with a "..._reason"), or in words.
QJsonObject SeriesJsonObject(const night::NightFit &fit);
std::string SeriesJsonLine(const night::NightFit &fit);
std::string SeriesWords(const night::NightFit &fit);

// The name a filter is shown under: its own, or "none" for frames whose header names none.
std::string FilterName(const std::string &filter);

} // namespace focuscli

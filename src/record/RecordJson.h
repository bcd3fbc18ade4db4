#pragma once

#include "record/ReadingRecord.h"

#include <QJsonObject>
#include <string>

namespace record
{

// The reading as one JSON object, with every field of the schema (docs/readings.md) present:
// null where the reading has no such number, so that every program's output reads alike.
QJsonObject RecordJson(const ReadingRecord &record);
// The same object on one line.
std::string RecordJsonLine(const ReadingRecord &record);

} // namespace record

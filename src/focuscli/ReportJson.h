#pragma once

#include "focuscli/FileReport.h"

#include <QJsonObject>
#include <functional>
#include <optional>
#include <string>

namespace focuscli
{

// One JSON object on one line, the reading's record (docs/readings.md), so that scripts can
// read a run line by line.
std::string ReportJsonLine(const FileReport &report);
// The same line's object, for callers that hand the fields on in another form (Python).
QJsonObject ReportJsonObject(const FileReport &report);

// The same for a camera's frame: "frame" (counted from 1) in place of "file", and the
// focuser's position when there is a focuser.
record::ReadingRecord FrameRecord(int frame, std::optional<int> position, const FileReport &report);
std::string FrameJsonLine(int frame, std::optional<int> position, const FileReport &report);
QJsonObject FrameJsonObject(int frame, std::optional<int> position, const FileReport &report);

// Where a camera's readings go besides the output, as the objects of its JSON lines (the
// reading server); empty: nowhere.
using ReadingSink = std::function<void(const QJsonObject &)>;

} // namespace focuscli

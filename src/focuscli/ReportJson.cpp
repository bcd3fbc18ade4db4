#include "focuscli/ReportJson.h"

#include "record/RecordJson.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace focuscli
{

QJsonObject ReportJsonObject(const FileReport &report)
{
    return record::RecordJson(RecordOfReport(report));
}

std::string ReportJsonLine(const FileReport &report)
{
    return record::RecordJsonLine(RecordOfReport(report));
}

record::ReadingRecord FrameRecord(int frame, std::optional<int> position, const FileReport &report)
{
    record::ReadingRecord read = RecordOfReport(report, record::Source::Camera);
    read.file.clear();
    read.frame = frame;
    read.position = position;
    return read;
}

QJsonObject FrameJsonObject(int frame, std::optional<int> position, const FileReport &report)
{
    return record::RecordJson(FrameRecord(frame, position, report));
}

std::string FrameJsonLine(int frame, std::optional<int> position, const FileReport &report)
{
    return record::RecordJsonLine(FrameRecord(frame, position, report));
}

} // namespace focuscli

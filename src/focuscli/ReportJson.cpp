#include "focuscli/ReportJson.h"

#include "focuscli/ThreePatternWords.h"
#include "record/RecordJson.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace focuscli
{

QJsonObject ReportJsonObject(const FileReport &report)
{
    QJsonObject object = record::RecordJson(RecordOfReport(report));
    // The collimation in this program's words, beside the record's codes.
    if (object.value("collimation").isObject() && report.reading.threePatterns)
    {
        QJsonObject collimation = object.value("collimation").toObject();
        collimation["words"] =
            QString::fromStdString(CollimationWords(*report.reading.threePatterns));
        object["collimation"] = collimation;
    }
    return object;
}

std::string ReportJsonLine(const FileReport &report)
{
    return QJsonDocument(ReportJsonObject(report)).toJson(QJsonDocument::Compact).toStdString();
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

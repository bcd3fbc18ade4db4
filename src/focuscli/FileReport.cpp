#include "focuscli/FileReport.h"

#include "focuscli/ReadingJudge.h"
#include "imagefiles/ImageFileReader.h"

namespace focuscli
{

const char *FileStatusWord(FileStatus status)
{
    switch (status)
    {
    case FileStatus::Ok:
        return "ok";
    case FileStatus::NoStar:
        return "no_star";
    case FileStatus::NoPattern:
        return "no_pattern";
    case FileStatus::Unreadable:
        return "unreadable";
    }
    return "unreadable";
}

FileReport ReportOnReading(const std::string &file, const focus::FocusReading &reading)
{
    FileReport report;
    report.file = file;
    report.reading = reading;
    report.message = reading.message;
    switch (reading.status)
    {
    case focus::ReadingStatus::Ok:
        report.status = FileStatus::Ok;
        break;
    case focus::ReadingStatus::NoStar:
        report.status = FileStatus::NoStar;
        break;
    case focus::ReadingStatus::NoPattern:
        report.status = FileStatus::NoPattern;
        break;
    case focus::ReadingStatus::TooFaint:
        // A pattern too faint to read is, to a script, no pattern; the message says which.
        report.status = FileStatus::NoPattern;
        report.message = "the spikes are too faint to read";
        if (!reading.message.empty())
            report.message += ": " + reading.message;
        break;
    }
    return report;
}

FileReport ReportOnFile(const QString &path, const focus::ReadOptions &options,
                        const FrameMeasure &measure, const JudgingOptions &judging)
{
    const std::string file = path.toStdString();
    imagefiles::ImageFileResult frame = imagefiles::ReadImageFile(path);
    if (!frame.ok())
    {
        FileReport report;
        report.file = file;
        report.status = FileStatus::Unreadable;
        report.message = frame.error;
        return report;
    }
    FileReport report = ReportOnReading(file, measure(frame.image, options));
    report.header = imagefiles::ReadFrameHeader(frame.keywords);
    Judge(report, OpticsFromKeywords(frame.keywords), judging);
    return report;
}

} // namespace focuscli

#include "focuscli/FileReport.h"

#include "focuscli/ReadingJudge.h"
#include "imagefiles/ImageFileReader.h"

namespace focuscli
{

const char *FileStatusWord(FileStatus status)
{
    return record::StatusCode(status);
}

FileReport ReportOnReading(const std::string &file, const focus::FocusReading &reading)
{
    const record::ReadingRecord read = record::RecordOfReading(record::Source::File, reading);
    FileReport report;
    report.file = file;
    report.reading = reading;
    report.status = read.status;
    report.reason = read.reason;
    report.message = reading.message;
    return report;
}

namespace
{

record::FrameFacts FactsOf(const imagefiles::FrameHeader &header)
{
    return {header.filter, header.focuserPosition, header.focuserTemperature,
            header.exposureSeconds, header.dateObs};
}

record::Verdict VerdictOf(autofocus::Defocus::Verdict verdict)
{
    switch (verdict)
    {
    case autofocus::Defocus::Verdict::InFocus:
        return record::Verdict::InFocus;
    case autofocus::Defocus::Verdict::OutOfFocus:
        return record::Verdict::OutOfFocus;
    case autofocus::Defocus::Verdict::CannotTell:
        break;
    }
    return record::Verdict::CannotTell;
}

} // namespace

record::ReadingRecord RecordOfReport(const FileReport &report, record::Source source)
{
    record::ReadingRecord out;
    out.source = source;
    out.file = report.file;
    out.status = report.status;
    out.reason = report.reason;
    out.message = report.message;
    out.reading = report.reading;
    out.facts = FactsOf(report.header);
    if (report.defocus)
        out.defocus = record::DefocusMicrons{report.defocus->microns, report.defocus->sigmaMicrons,
                                             report.defocus->criticalZoneMicrons};
    out.tolerancePx = report.tolerancePx;
    if (report.verdict)
        out.verdict = VerdictOf(*report.verdict);
    return out;
}

FileReport ReportOnFile(const QString &path, const focus::ReadOptions &options,
                        const FrameMeasure &measure, const JudgingOptions &judging)
{
    focus::FocusImage frame;
    return ReportOnFile(path, options, measure, judging, frame);
}

FileReport ReportOnFile(const QString &path, const focus::ReadOptions &options,
                        const FrameMeasure &measure, const JudgingOptions &judging,
                        focus::FocusImage &frameRead)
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
    frameRead = std::move(frame.image);
    return report;
}

} // namespace focuscli

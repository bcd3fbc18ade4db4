#pragma once

#include "autofocus/DefocusUnits.h"
#include "focus/FocusReader.h"
#include "focus/FocusReading.h"
#include "imagefiles/FrameHeader.h"
#include "record/ReadingRecord.h"

#include <QString>
#include <optional>
#include <string>

namespace focuscli
{

// What became of one file: the statuses every reading has.
using FileStatus = record::Status;

const char *FileStatusWord(FileStatus status);

struct FileReport
{
    std::string file;
    FileStatus status = FileStatus::Unreadable;
    record::Reason reason = record::Reason::Unreadable;
    std::string message;
    focus::FocusReading reading;    // meaningful only when the status is Ok
    imagefiles::FrameHeader header; // what the file's header says of the frame, where it says
    // Judged when the user asks (focuscli/ReadingJudge.h): the defocus at the focal plane when
    // the optics are known, the verdict, and the tolerance it was judged by.
    std::optional<autofocus::Defocus> defocus;
    std::optional<autofocus::Defocus::Verdict> verdict;
    std::optional<double> tolerancePx;

    bool hasReading() const { return status == FileStatus::Ok; }
};

// What measures a frame: focus::ReadFocus, or a stand-in in tests.
using FrameMeasure =
    std::function<focus::FocusReading(const focus::FocusImage &, const focus::ReadOptions &)>;

struct JudgingOptions;

// Reads the file and measures its frame; judges the reading by `judging` with the optics the
// file's header gives.
FileReport ReportOnFile(const QString &path, const focus::ReadOptions &options,
                        const FrameMeasure &measure, const JudgingOptions &judging);
// The same, handing back the frame that was read (empty when the file could not be read).
FileReport ReportOnFile(const QString &path, const focus::ReadOptions &options,
                        const FrameMeasure &measure, const JudgingOptions &judging,
                        focus::FocusImage &frameRead);

// The report for a frame already read; `file` names it in the report.
FileReport ReportOnReading(const std::string &file, const focus::FocusReading &reading);

// The report as every output writes a reading; `source` says where the frame came from.
record::ReadingRecord RecordOfReport(const FileReport &report,
                                     record::Source source = record::Source::File);

} // namespace focuscli

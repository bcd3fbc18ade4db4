#pragma once

#include "focus/FocusReader.h"
#include "focus/FocusReading.h"

#include <QString>
#include <string>

namespace focuscli
{

// What became of one file, in the words scripts see.
enum class FileStatus
{
    Ok,
    NoStar,
    NoPattern,
    Unreadable,
};

const char *FileStatusWord(FileStatus status);

struct FileReport
{
    std::string file;
    FileStatus status = FileStatus::Unreadable;
    std::string message;
    focus::FocusReading reading; // meaningful only when the status is Ok

    bool hasReading() const { return status == FileStatus::Ok; }
};

// What measures a frame: focus::ReadFocus, or a stand-in in tests.
using FrameMeasure =
    std::function<focus::FocusReading(const focus::FocusImage &, const focus::ReadOptions &)>;

// Reads the file and measures its frame.
FileReport ReportOnFile(const QString &path, const focus::ReadOptions &options,
                        const FrameMeasure &measure);
// The same, handing back the frame that was read (empty when the file could not be read).
FileReport ReportOnFile(const QString &path, const focus::ReadOptions &options,
                        const FrameMeasure &measure, focus::FocusImage &frameRead);

// The report for a frame already read; `file` names it in the report.
FileReport ReportOnReading(const std::string &file, const focus::FocusReading &reading);

} // namespace focuscli

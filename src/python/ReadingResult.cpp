#include "python/ReadingResult.h"

#include "focuscli/ReportTable.h"

#include <QString>
#include <utility>

namespace pysparvel
{

ReadingResult MakeReadingResult(focuscli::FileReport report, bool fromFile,
                                const std::optional<autofocus::OpticsScale> &optics)
{
    ReadingResult result;
    result.report = std::move(report);
    result.report.message = ValidUtf8(result.report.message);
    result.report.file = ValidUtf8(result.report.file);
    result.fromFile = fromFile;
    result.optics = optics;
    const focus::FocusReading &r = result.report.reading;
    if (result.report.hasReading())
        result.defocus = autofocus::DefocusOf(optics, r.focusError, r.focusErrorSigma, r.theta);
    return result;
}

std::string ValidUtf8(const std::string &text)
{
    return QString::fromStdString(text).toStdString();
}

std::string ReadingTableText(const ReadingResult &result)
{
    // An empty file column: the table pads it to two blanks, which are dropped.
    focuscli::FileReport report = result.report;
    report.file.clear();
    std::string line = focuscli::ReportTable(0, "").row(report);
    const std::size_t start = line.find_first_not_of(' ');
    line.erase(0, start == std::string::npos ? line.size() : start);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace pysparvel

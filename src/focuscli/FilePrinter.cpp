#include "focuscli/FilePrinter.h"

#include "focuscli/ReportJson.h"
#include "focuscli/SeriesReport.h"

#include <optional>
#include <utility>

namespace focuscli
{

FilePrinter::FilePrinter(std::ostream &out, std::function<void(const std::string &)> note,
                         ReportTable table, bool json, bool series)
    : out_(out), note_(std::move(note)), table_(std::move(table)), json_(json), series_(series)
{
}

void FilePrinter::print(FileReport report)
{
    if (series_)
        if (const std::optional<std::string> afresh = spikeAngle_.follow(report.reading))
            note_("sparvel-focus: " + report.file + ": the sign starts afresh: " + *afresh);
    // The table's header comes with its first row: a watch that fails to start prints none.
    if (!json_ && !headerPrinted_)
        out_ << table_.header() << "\n";
    headerPrinted_ = true;
    out_ << (json_ ? ReportJsonLine(report) : table_.row(report)) << "\n";
    out_.flush();
    if (!series_)
        return;
    ++frames_;
    if (report.hasReading() && report.header.focuserPosition)
        night_.push_back({report.file, report.header.filter.value_or(""),
                          *report.header.focuserPosition, report.header.focuserTemperature,
                          report.reading.focusError, report.reading.focusErrorSigma});
}

void FilePrinter::finish()
{
    if (!series_)
        return;
    night::NightFit fit = night::FitNight(night_);
    fit.frames = frames_;
    out_ << (json_ ? SeriesJsonLine(fit) + "\n" : SeriesWords(fit)) << std::flush;
}

} // namespace focuscli

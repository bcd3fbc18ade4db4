#include "focuscli/FilePrinter.h"

#include "focuscli/ReportJson.h"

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
}

} // namespace focuscli

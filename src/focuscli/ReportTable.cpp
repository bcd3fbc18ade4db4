#include "focuscli/ReportTable.h"

#include "focuscli/ThreePatternWords.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace focuscli
{

namespace
{

constexpr int kStatusWidth = 12;

std::string Printf(const char *format, auto... values)
{
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

ReportTable::ReportTable(std::size_t longestFileName, std::string firstColumn, bool judged)
    : fileWidth_(std::max(longestFileName, firstColumn.size()) + 2),
      firstColumn_(std::move(firstColumn)), judged_(judged)
{
}

std::string ReportTable::fileColumn(const std::string &file) const
{
    std::string column = file;
    column.resize(std::max(fileWidth_, file.size() + 2), ' ');
    return column;
}

std::string ReportTable::header() const
{
    const std::string columns =
        fileColumn(firstColumn_) + Printf("%-*s%-19s%10s%10s%10s%10s", kStatusWidth, "STATUS",
                                          "ERROR +- SIGMA (px)", "PHI (deg)", "THETA", "STAR X",
                                          "STAR Y");
    return judged_ ? columns + Printf("  %-22s%s", "DEFOCUS +- SIGMA (um)", "VERDICT") : columns;
}

std::string ReportTable::row(const FileReport &report) const
{
    std::string line =
        fileColumn(report.file) + Printf("%-*s", kStatusWidth, FileStatusWord(report.status));
    if (!report.hasReading())
        return line + report.message + HeaderWords(report.header);
    const focus::FocusReading &r = report.reading;
    line += Printf("%+8.3f +- %-6.3f %10.3f%10.3f%10.2f%10.2f", r.focusError, r.focusErrorSigma,
                   r.phiCentral, r.theta, r.star.x, r.star.y);
    // Three patterns' collimation at the end, after the columns.
    const std::string collimation = r.threePatterns && r.threePatterns->allRead
                                        ? "  [" + CollimationWords(*r.threePatterns) + "]"
                                        : std::string();
    if (!judged_)
        return line + HeaderWords(report.header) + collimation;
    const std::string defocus = report.defocus ? Printf("%+9.2f +- %-8.2f", report.defocus->microns,
                                                        report.defocus->sigmaMicrons)
                                               : std::string("-");
    return line +
           Printf("  %-22s%s", defocus.c_str(),
                  report.verdict ? autofocus::VerdictName(*report.verdict) : "-") +
           HeaderWords(report.header) + collimation;
}

std::string HeaderWords(const imagefiles::FrameHeader &header)
{
    std::string words;
    const auto add = [&words](const std::string &word)
    {
        words += (words.empty() ? "" : ", ") + word;
    };
    if (header.filter)
        add("filter " + *header.filter);
    if (header.focuserPosition)
        add(Printf("focuser at %.0f", *header.focuserPosition));
    if (header.focuserTemperature)
        add(Printf("%.1f C", *header.focuserTemperature));
    if (header.exposureSeconds)
        add(Printf("%g s", *header.exposureSeconds));
    if (header.dateObs)
        add(*header.dateObs);
    return words.empty() ? words : "  [" + words + "]";
}

} // namespace focuscli

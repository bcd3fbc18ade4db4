#pragma once

#include "focus/SignContinuity.h"
#include "focuscli/FileReport.h"
#include "focuscli/ReportTable.h"
#include "night/NightSeries.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace focuscli
{

// Prints each file's report as it comes, as a table row or a JSON line. As a series (one
// telescope's frames in order), the central spike's angle is kept continuous from file to
// file, `note` is told where the sign had to start afresh, and the readings whose header
// gives the focuser's position are kept for what the night teaches.
class FilePrinter
{
  public:
    FilePrinter(std::ostream &out, std::function<void(const std::string &)> note, ReportTable table,
                bool json, bool series);

    void print(FileReport report);
    // As a series, what the frames taught: one last JSON line, or a summary in words.
    void finish();

  private:
    std::ostream &out_;
    std::function<void(const std::string &)> note_;
    ReportTable table_;
    bool json_;
    bool series_;
    bool headerPrinted_ = false;
    focus::SignContinuity spikeAngle_;
    std::vector<night::NightFrame> night_;
    int frames_ = 0;
};

} // namespace focuscli

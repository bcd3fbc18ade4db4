#pragma once

#include "focus/SignContinuity.h"
#include "focuscli/FileReport.h"
#include "focuscli/ReportTable.h"

#include <functional>
#include <ostream>
#include <string>

namespace focuscli
{

// Prints each file's report as it comes, as a table row or a JSON line. As a series (one
// telescope's frames in order), the central spike's angle is kept continuous from file to
// file, and `note` is told where the sign had to start afresh.
class FilePrinter
{
  public:
    FilePrinter(std::ostream &out, std::function<void(const std::string &)> note, ReportTable table,
                bool json, bool series);

    void print(FileReport report);

  private:
    std::ostream &out_;
    std::function<void(const std::string &)> note_;
    ReportTable table_;
    bool json_;
    bool series_;
    bool headerPrinted_ = false;
    focus::SignContinuity spikeAngle_;
};

} // namespace focuscli

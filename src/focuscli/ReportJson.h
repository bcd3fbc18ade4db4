#pragma once

#include "focuscli/FileReport.h"

#include <string>

namespace focuscli
{

// One JSON object on one line: file, status, message and the reading's numbers (null when
// there is no reading), so that scripts can read a run line by line.
std::string ReportJsonLine(const FileReport &report);

} // namespace focuscli

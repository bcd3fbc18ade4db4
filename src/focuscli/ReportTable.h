#pragma once

#include "focuscli/FileReport.h"

#include <string>

namespace focuscli
{

// The table people read: a header, then one line a file, in columns wide enough for the
// longest file name given. Files without a reading show the reason in place of the numbers.
class ReportTable
{
  public:
    // `firstColumn` heads the column that names what was read: FILE, or FRAME for a camera.
    // `judged` adds the defocus in micrometres and the verdict, for a user who asked for them
    // (a tolerance, a pixel size or a focal ratio given).
    explicit ReportTable(std::size_t longestFileName, std::string firstColumn = "FILE",
                         bool judged = false);

    std::string header() const;
    std::string row(const FileReport &report) const;

  private:
    std::string fileColumn(const std::string &file) const;

    std::size_t fileWidth_;
    std::string firstColumn_;
    bool judged_;
};

// What the file's header says, as the end of its row ("  [filter Ha, focuser at 5123, 3.2 C,
// 120 s, 2027-01-04T22:10:05]"); empty when it says nothing.
std::string HeaderWords(const imagefiles::FrameHeader &header);

} // namespace focuscli

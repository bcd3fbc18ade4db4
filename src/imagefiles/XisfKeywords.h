#pragma once

#include "imagefiles/XisfHeader.h"

#include <map>
#include <string>

namespace imagefiles
{

// The header's facts under FITS names, as ImageFileResult::keywords holds them: every
// FITSKeyword element (upper-case name; value without its quotes and trailing blanks), then
// XISF properties that say the same under their FITS name where no keyword does: the filter,
// focuser, exposure, start time, pixel size and optics (XISF gives lengths in metres, FITS
// in millimetres). The sensor's temperature is the camera's, CCD-TEMP, not the focuser's.
std::map<std::string, std::string> XisfKeywords(const XisfImageHeader &image);

// A FITS value as written (`'L     '`, ` 2.5`), as the keywords map holds it (`L`, `2.5`).
std::string PlainFitsValue(const std::string &written);

} // namespace imagefiles

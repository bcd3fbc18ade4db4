#pragma once

#include <map>
#include <optional>
#include <string>

namespace imagefiles
{

// What a capture program's header says of the frame, in the keywords the suites write:
//   filter               FILTER
//   focuser position     FOCPOS (N.I.N.A.) or FOCUSPOS (KStars/Ekos, MaxIm DL and SBIG's set)
//   focuser temperature  FOCTEMP (N.I.N.A.) or FOCUSTEM (KStars/Ekos, MaxIm DL and SBIG's set)
//   exposure             EXPTIME or EXPOSURE, in seconds
//   start of exposure    DATE-OBS
// Each is optional; a value that is not what the keyword promises (a temperature of 1e6, a
// position that is not a number) is left out rather than trusted.
struct FrameHeader
{
    std::optional<std::string> filter;
    std::optional<double> focuserPosition;    // steps
    std::optional<double> focuserTemperature; // degrees Celsius
    std::optional<double> exposureSeconds;
    std::optional<std::string> dateObs; // as written, ISO 8601

    bool empty() const
    {
        return !filter && !focuserPosition && !focuserTemperature && !exposureSeconds && !dateObs;
    }
};

// `keywords` as imagefiles::ImageFileResult holds them: upper-case names, unquoted values.
FrameHeader ReadFrameHeader(const std::map<std::string, std::string> &keywords);

} // namespace imagefiles

#pragma once

#include "autofocus/DefocusUnits.h"
#include "autofocus/FocusCamera.h"

#include <map>
#include <optional>
#include <string>

namespace focuscli
{

struct FileReport;

// What the user gave to judge each reading by: a tolerance in pixels for a verdict, and the
// optics that turn pixels into micrometres (each in place of what the frame's header says).
struct JudgingOptions
{
    std::optional<double> tolerancePx;
    std::optional<double> pixelSizeMicrons;
    std::optional<double> focalRatio;

    bool anyGiven() const { return tolerancePx || pixelSizeMicrons || focalRatio; }
};

// What a FITS or XISF header says of the optics: XPIXSZ (um), FOCALLEN and APTDIA (mm); a
// value that is not a positive number is as good as absent.
focus::FrameOptics OpticsFromKeywords(const std::map<std::string, std::string> &keywords);

// Within the tolerance with room for two sigmas, outside it by as much, or cannot tell.
autofocus::Defocus::Verdict ToleranceVerdict(double focusErrorPx, double sigmaPx,
                                             double tolerancePx);

// Adds to a report with a reading its defocus in micrometres (when the pixel size and the
// focal ratio are known, from the options or the frame) and its verdict: against the
// tolerance when one is given, else against the critical focus zone when the micrometres
// are known.
void Judge(FileReport &report, const focus::FrameOptics &optics, const JudgingOptions &options);

} // namespace focuscli

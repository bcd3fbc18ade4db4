#pragma once

#include <QString>

namespace reading
{

// Why a reading gave no number, in terms of what the user can do about it.
enum class NoReadingCause
{
    None,
    CaptureImpossible,  // the screen cannot be read at all
    GuideOffScreen,     // the guide lies off the screen (detail "shared": off the shared monitor)
    CoveredByOwnWindow, // one of this program's windows lies over the star's pattern
    StarNotUnderCentre, // no star at the guide's centre
    SpikesLeaveArea,    // the star is there but its spikes run out of what is read
    SpikesTooFaint,
    LopsidedUnderLine, // the spike cannot be read where the centre line hides it
    NotMaskPattern,    // a star, but without the mask's three spikes
    SourceSilent,      // the source has sent nothing for longer than it should take
    SourceStopped,     // the source ended: stopped, disconnected, gone, the guide taken away
};

struct CauseOfNoReading
{
    NoReadingCause kind = NoReadingCause::None;
    QString window; // CoveredByOwnWindow: which one
    QString detail; // CaptureImpossible: the platform's reason; SourceStopped: why it ended
    // SpikesLeaveArea: the star's radius and how far the area reaches past it, in pixels.
    double starRadius = 0.0;
    double reach = 0.0;
    friend bool operator==(const CauseOfNoReading &, const CauseOfNoReading &) = default;
};

// "none", "capture_impossible", "guide_off_screen", "covered_by_window", "star_not_under_centre",
// "spikes_leave_area", "spikes_too_faint", "lopsided_under_line", "not_mask_pattern",
// "source_silent", "source_stopped": the words the log and scripts see.
const char *CauseName(NoReadingCause cause);

// The sentence the reading window shows for a cause: what is wrong and what to do.
QString CauseInWords(const CauseOfNoReading &cause);

} // namespace reading

/*
 * Gives the record's enums their fixed output strings and builds a ReadingRecord from the
 * measuring core's reading. RecordOfReading translates the core's status and refusal code
 * separately, then checks that the two belong together; where they don't, the status wins and
 * supplies the reason. The string functions are independent of that path and hand back pointers to
 * literals, which the caller must not free. The verdict by tolerance is a separate step that
 * leaves the record untouched.
 */
#include "record/ReadingRecord.h"

#include <cmath>

namespace record
{

// RecordCsv writes these codes without quoting them, so a new one must have no comma, quote or
// line break. The switch has no default, which lets a compiler warn when an enumerator is added
// without a case; the return after it serves values outside the enum.
const char *SourceCode(Source source)
{
    switch (source)
    {
    case Source::File:
        return "file";
    case Source::Screen:
        return "screen";
    case Source::Camera:
        return "camera";
    case Source::Folder:
        return "folder";
    }
    return "file";
}

// A value outside the enum comes out as "unreadable", never as "ok", so it can't pass for a
// measured frame.
const char *StatusCode(Status status)
{
    switch (status)
    {
    case Status::Ok:
        return "ok";
    case Status::NoStar:
        return "no_star";
    case Status::TooFaint:
        return "too_faint";
    case Status::NoPattern:
        return "no_pattern";
    case Status::Unreadable:
        return "unreadable";
    case Status::Silent:
        return "silent";
    case Status::Stopped:
        return "stopped";
    case Status::Waiting:
        return "waiting";
    }
    return "unreadable";
}

// Covers more than the core can refuse with: reasons such as GuideOffScreen, CoveredByWindow or
// SourceSilent have no counterpart in ReasonOf and must be set on the record by other means.
const char *ReasonCode(Reason reason)
{
    switch (reason)
    {
    case Reason::None:
        return "none";
    case Reason::NoStar:
        return "no_star";
    case Reason::EmptyImage:
        return "empty_image";
    case Reason::ImageTooSmall:
        return "image_too_small";
    case Reason::StarNotUnderCentre:
        return "star_not_under_centre";
    case Reason::SpikesTooFaint:
        return "spikes_too_faint";
    case Reason::SpikeCovered:
        return "spike_covered";
    case Reason::LopsidedUnderLine:
        return "lopsided_under_line";
    case Reason::FaintUnderLine:
        return "faint_under_line";
    case Reason::SpikesLeaveArea:
        return "spikes_leave_area";
    case Reason::NotMaskPattern:
        return "not_mask_pattern";
    case Reason::SpikesDoNotCross:
        return "spikes_do_not_cross";
    case Reason::ScalesDisagree:
        return "scales_disagree";
    case Reason::PatternsNotToldApart:
        return "patterns_not_told_apart";
    case Reason::SubPatternUnread:
        return "sub_pattern_unread";
    case Reason::CoveredByWindow:
        return "covered_by_window";
    case Reason::Unreadable:
        return "unreadable";
    case Reason::CaptureImpossible:
        return "capture_impossible";
    case Reason::GuideOffScreen:
        return "guide_off_screen";
    case Reason::SourceSilent:
        return "source_silent";
    case Reason::SourceStopped:
        return "source_stopped";
    case Reason::NotStarted:
        return "not_started";
    }
    return "none";
}

// Falls back to "cannot_tell", the one answer that claims nothing about the focus.
const char *VerdictCode(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::InFocus:
        return "in_focus";
    case Verdict::OutOfFocus:
        return "out_of_focus";
    case Verdict::CannotTell:
        return "cannot_tell";
    }
    return "cannot_tell";
}

// The same three verdicts with spaces for underscores. RecordJson writes them as verdict_text
// beside the code, so a new verdict needs a case in both functions.
const char *VerdictWords(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::InFocus:
        return "in focus";
    case Verdict::OutOfFocus:
        return "out of focus";
    case Verdict::CannotTell:
        return "cannot tell";
    }
    return "cannot tell";
}

// Having no direction is an empty optional in the record, not one of these values; "hold" means
// the focuser should stay where it is.
const char *WhichWayCode(WhichWay way)
{
    switch (way)
    {
    case WhichWay::Inward:
        return "inward";
    case WhichWay::Outward:
        return "outward";
    case WhichWay::Hold:
        return "hold";
    }
    return "hold";
}

namespace
{

// Yields only the four statuses the core knows. Unreadable, Silent, Stopped and Waiting concern
// the source and can't come from here.
Status StatusOf(focus::ReadingStatus status)
{
    switch (status)
    {
    case focus::ReadingStatus::Ok:
        return Status::Ok;
    case focus::ReadingStatus::NoStar:
        return Status::NoStar;
    case focus::ReadingStatus::NoPattern:
        return Status::NoPattern;
    case focus::ReadingStatus::TooFaint:
        return Status::TooFaint;
    }
    return Status::NoStar;
}

Reason ReasonOf(focus::RefusalCode code)
{
    switch (code)
    {
    case focus::RefusalCode::None:
        return Reason::None;
    case focus::RefusalCode::EmptyImage:
        return Reason::EmptyImage;
    case focus::RefusalCode::ImageTooSmall:
        return Reason::ImageTooSmall;
    case focus::RefusalCode::NoStar:
        return Reason::NoStar;
    case focus::RefusalCode::NotMaskPattern:
        return Reason::NotMaskPattern;
    case focus::RefusalCode::SpikesDoNotCross:
        return Reason::SpikesDoNotCross;
    case focus::RefusalCode::ScalesDisagree:
        return Reason::ScalesDisagree;
    case focus::RefusalCode::SpikesTooFaint:
        return Reason::SpikesTooFaint;
    case focus::RefusalCode::SpikeCovered:
        return Reason::SpikeCovered;
    // This code and the next change their names on the way: what the core calls hidden, the record
    // calls under the line.
    case focus::RefusalCode::LopsidedWhereHidden:
        return Reason::LopsidedUnderLine;
    case focus::RefusalCode::FaintWhereHidden:
        return Reason::FaintUnderLine;
    case focus::RefusalCode::PatternsNotToldApart:
        return Reason::PatternsNotToldApart;
    case focus::RefusalCode::SubPatternUnread:
        return Reason::SubPatternUnread;
    }
    return Reason::NoStar;
}

// A reading made by hand (a stand-in, an old caller) may carry a status without a code.
Reason ReasonFromStatus(Status status)
{
    // The default is for statuses that StatusOf doesn't return.
    switch (status)
    {
    case Status::Ok:
        return Reason::None;
    case Status::NoStar:
        return Reason::NoStar;
    case Status::TooFaint:
        return Reason::SpikesTooFaint;
    case Status::NoPattern:
        return Reason::NotMaskPattern;
    default:
        return Reason::Unreadable;
    }
}

// Whether a reason is one the core gives for this status; otherwise the status decides.
bool ReasonFits(Reason reason, Status status)
{
    switch (reason)
    {
    // None fits only Ok, so a refusal without a code gets one from its status: NoPattern with None
    // ends as NotMaskPattern.
    case Reason::None:
        return status == Status::Ok;
    case Reason::NoStar:
    case Reason::EmptyImage:
    case Reason::ImageTooSmall:
        return status == Status::NoStar;
    case Reason::NotMaskPattern:
    case Reason::SpikesDoNotCross:
    case Reason::ScalesDisagree:
        return status == Status::NoPattern;
    // Takes the reasons not listed above, including PatternsNotToldApart and SubPatternUnread. A
    // reason added to the enum counts as TooFaint until it gets a case of its own.
    default:
        return status == Status::TooFaint;
    }
}

} // namespace

ReadingRecord RecordOfReading(Source source, const focus::FocusReading &reading)
{
    // What isn't set below keeps its default: the unit is "px", and time, mean, tolerance and
    // verdict are empty.
    ReadingRecord record;
    record.source = source;
    // Copied whole even for a refusal, because RecordJson takes set_aside and sub_patterns from it
    // whatever the status.
    record.reading = reading;
    record.status = StatusOf(reading.status);
    const Reason reason = ReasonOf(reading.refusal);
    // Compared with the translated status, so record.status must be set first.
    record.reason = ReasonFits(reason, record.status) ? reason : ReasonFromStatus(record.status);
    record.message = reading.message;
    return record;
}

Verdict VerdictByTolerance(double meanPx, double tolerancePx)
{
    // The sign doesn't matter and the edge counts as in focus: -0.5 with a tolerance of 0.5 is
    // InFocus. CannotTell never comes from here, as no sigma is weighed.
    return std::abs(meanPx) <= tolerancePx ? Verdict::InFocus : Verdict::OutOfFocus;
}

} // namespace record

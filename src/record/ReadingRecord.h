#pragma once

#include "focus/DefaultTolerance.h"
#include "focus/FocusReading.h"

#include <cstdint>
#include <optional>
#include <string>

namespace record
{

// The tolerance a verdict is judged by when the user gives none, in pixels of e.
inline constexpr double DefaultTolerancePx = focus::DefaultTolerancePx;

// Where the frame came from.
enum class Source
{
    File,
    Screen,
    Camera,
    Folder,
};

// What became of the frame. Every reading of every program has one of these.
enum class Status
{
    Ok,
    NoStar,     // nothing star-like where the star was looked for
    TooFaint,   // the spikes are there but cannot be measured
    NoPattern,  // a star, but not the mask's three spikes
    Unreadable, // no frame: the file, the screen or the camera's frame could not be read
    Silent,     // the source has sent nothing for longer than it should take
    Stopped,    // the source ended
    Waiting,    // nothing read yet
};

// Why there is no number (or, with a number, what to mind), as a code the edges word.
enum class Reason
{
    None,
    NoStar,
    EmptyImage,
    ImageTooSmall,
    StarNotUnderCentre, // a star elsewhere, or none, but not under the guide's centre
    SpikesTooFaint,
    SpikeCovered,      // something drawn over a spike or crossing it
    LopsidedUnderLine, // a spike too lopsided to read where ignored pixels hide part of it
    FaintUnderLine,    // a spike too faint where ignored pixels hide part of it
    SpikesLeaveArea,
    NotMaskPattern,
    SpikesDoNotCross,
    ScalesDisagree,
    PatternsNotToldApart, // a three-sector mask's patterns could not be sorted out
    SubPatternUnread,     // one of a three-sector mask's patterns could not be read
    CoveredByWindow,      // one of the program's own windows over the pattern
    Unreadable,           // a file or a camera's frame that could not be read
    CaptureImpossible,
    GuideOffScreen,
    SourceSilent,
    SourceStopped,
    NotStarted,
};

// The verdict on the focus: by the critical focus zone where the optics are known, else by
// the tolerance in pixels.
enum class Verdict
{
    InFocus,
    OutOfFocus,
    CannotTell, // the sigma straddles the zone's edge
};

// Which way to turn the focuser, once the program has learnt which way is in.
enum class WhichWay
{
    Inward,
    Outward,
    Hold,
};

// What the file's header or the camera says of the frame, where it says.
struct FrameFacts
{
    std::optional<std::string> filter;
    std::optional<double> focuserPosition; // steps
    std::optional<double> focuserTemperature;
    std::optional<double> exposureSeconds;
    std::optional<std::string> dateObs;
};

// The focus error at the focal plane, where the optics are known.
struct DefocusMicrons
{
    double microns = 0.0;
    double sigmaMicrons = 0.0;
    double criticalZoneMicrons = 0.0;
};

// One reading from any source, as every output writes it. Numbers in `reading` mean
// something only when the status is Ok.
struct ReadingRecord
{
    Source source = Source::File;
    std::string file;                   // File, Folder: the path read
    std::optional<int> frame;           // Camera, Folder: counted from 1
    std::optional<int> position;        // the focuser's position when the frame was taken
    std::optional<std::int64_t> timeMs; // wall clock, milliseconds since the epoch
    Status status = Status::Waiting;
    Reason reason = Reason::NotStarted;
    std::string message; // the reading's own words, for a person
    // SpikesLeaveArea: the star's radius where its light falls to the sky, and how far the
    // area read reaches past the star, pixels.
    std::optional<double> starRadiusPx;
    std::optional<double> reachPx;
    std::string coveringWindow; // CoveredByWindow: which
    focus::FocusReading reading;
    std::string unit = "px"; // "px" for a frame's own pixels; "screen px", "camera px" live
    std::optional<int> viewZoomPercent;
    std::optional<int> zoomSeenPercent;
    std::optional<double> meanPx;
    std::optional<int> meanCount;
    std::optional<double> tolerancePx;
    std::optional<DefocusMicrons> defocus;
    std::optional<Verdict> verdict;
    std::optional<WhichWay> whichWay;
    std::string whichWayWords; // the window's sentence for it; deprecated in the outputs
    FrameFacts facts;
    bool picture = false; // a picture of the frame around the star is served with it

    bool ok() const { return status == Status::Ok; }
};

// The codes the outputs write: "file", "ok", "spikes_too_faint", "in_focus", "inward", ...
const char *SourceCode(Source source);
const char *StatusCode(Status status);
const char *ReasonCode(Reason reason);
const char *VerdictCode(Verdict verdict);
const char *WhichWayCode(WhichWay way);
// "in focus", "out of focus", "cannot tell": the verdict as the guide's server wrote it before
// the codes, kept for one release.
const char *VerdictWords(Verdict verdict);

// A record of the measuring core's reading: its status, the reason for a refusal, its message.
ReadingRecord RecordOfReading(Source source, const focus::FocusReading &reading);

// The verdict by the tolerance alone: the mean within it, in focus.
Verdict VerdictByTolerance(double meanPx, double tolerancePx);

} // namespace record

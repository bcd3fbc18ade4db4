#pragma once

#include "focus/ThreePatternReading.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace focus
{

struct ImagePoint
{
    double x = 0.0;
    double y = 0.0;
};

// What of one spike was set aside because its pixels did not follow the spike's profile (text,
// a box, a crosshair drawn over the view; another star's line crossing): the pieces of the
// spike's strip, their pixels, and the pieces' middles.
struct SpikeSetAside
{
    int pieces = 0;
    int pixels = 0;
    int examined = 0; // pieces that could be measured, those set aside among them
    double pieceLength = 0.0;
    double halfWidth = 0.0; // of the strip: the window and its sky bands
    std::vector<ImagePoint> places;
};

enum class ReadingStatus
{
    Ok,
    NoStar,    // nothing star-like in the frame
    NoPattern, // a star, but not the three spikes of the mask
    TooFaint,  // the spikes are there but too faint to measure
};

// Why a frame gave no reading, for callers that word it themselves; the message says the
// same in the reader's own words.
enum class RefusalCode
{
    None,
    EmptyImage,
    ImageTooSmall,
    NoStar,
    NotMaskPattern,   // no triple of spikes, or one that fails the pattern's checks
    SpikesDoNotCross, // the outer spikes are parallel
    ScalesDisagree,   // two scales read two different focus errors
    SpikesTooFaint,
    SpikeCovered,         // more than half of a spike does not follow its profile
    LopsidedWhereHidden,  // a spike too lopsided to read where ignored pixels hide part of it
    FaintWhereHidden,     // a spike too faint where ignored pixels hide part of it
    PatternsNotToldApart, // a three-sector mask's patterns whose lines could not be sorted out
    SubPatternUnread,     // one of a three-sector mask's patterns could not be read
};

// One reading of a frame. Angles are in degrees in [0, 180), from +x towards +y; the
// focus error is n . (P - X) with n = (-sin phi, cos phi) the central spike's normal, P a
// point on the central spike and X the crossing point of the outer two. Only `status` and
// `message` mean anything unless the status is Ok.
struct FocusReading
{
    ReadingStatus status = ReadingStatus::NoStar;
    std::string message;
    RefusalCode refusal = RefusalCode::NoStar;
    double focusError = 0.0;      // pixels
    double focusErrorSigma = 0.0; // pixels, from the data
    double phiCentral = 0.0;
    double phiOuter[2] = {0.0, 0.0};
    double theta = 0.0; // half the angle between the outer spikes
    ImagePoint star;
    ImagePoint crossing;
    // Central, then the outer two in the order of phiOuter. Filled for a reading, and for a
    // refusal because too much of a spike was covered.
    std::array<SpikeSetAside, 3> setAside;
    // A mask with three gratings, one in each third of the aperture: its three patterns, each
    // read on its own. The focus error is then theirs together, the angles, crossing and set
    // aside the first pattern's; when one cannot be read there is none, and this says which.
    std::optional<ThreePatternReading> threePatterns;

    int setAsidePieces() const
    {
        return setAside[0].pieces + setAside[1].pieces + setAside[2].pieces;
    }
    bool ok() const { return status == ReadingStatus::Ok; }
};

// "ok", "no_star", "no_pattern", "too_faint": the words scripts see.
const char *StatusName(ReadingStatus status);

} // namespace focus

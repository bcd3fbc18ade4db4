#include "reading/CauseFinder.h"

namespace reading
{

CauseOfNoReading FindCause(const focus::FocusReading &reading, const StarSurroundings &around,
                           bool areaCanGrow)
{
    if (!around.coveringWindow.isEmpty())
        return {NoReadingCause::CoveredByOwnWindow, around.coveringWindow, {}};
    if (reading.ok())
        return {};
    if (!around.starNearCentre)
        return {NoReadingCause::StarNotUnderCentre, {}, {}};
    // A star image too large for the frame may not even pass as a star with the core.
    if (!areaCanGrow && around.SpikesLeaveFrame())
        return {NoReadingCause::SpikesLeaveArea, {}, {}, around.starRadius, around.reachFromStar};
    if (reading.status == focus::ReadingStatus::NoStar)
        return {NoReadingCause::StarNotUnderCentre, {}, {}};
    // The core finds no pattern in spikes too faint to stand out; the light along lines
    // through the star tells them from a star without the mask.
    if (reading.status == focus::ReadingStatus::TooFaint || around.SpikesSeen())
        return {reading.refusal == focus::RefusalCode::LopsidedWhereHidden
                    ? NoReadingCause::LopsidedUnderLine
                    : NoReadingCause::SpikesTooFaint,
                {},
                {}};
    return {NoReadingCause::NotMaskPattern, {}, {}};
}

} // namespace reading

#pragma once

#include "capture/ScreenCapture.h"
#include "reading/LiveReading.h"
#include "reading/ReadReach.h"

#include <memory>

namespace reading
{

// One reading of the screen around the guide: grabs the square, masks the program's own
// pixels, runs the measuring core, grows the square when a star's spikes do not fit in it,
// and, when there is no number, works out why. No threads and no display of its own: the
// worker runs it on the reading thread, tests run it on a fake screen.
class SquareReader
{
  public:
    explicit SquareReader(std::unique_ptr<capture::ScreenCapture> capture);
    ~SquareReader();

    LiveReading Read(int requestId, const ReadingTarget &target);

  private:
    struct Attempt;
    Attempt ReadSquare(const QRect &square, const ReadingTarget &target);
    static bool WorthGrowing(const LiveReading &result);

    std::unique_ptr<capture::ScreenCapture> m_capture;
    ReadReach m_reach;
};

} // namespace reading

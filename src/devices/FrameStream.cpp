#include "devices/FrameStream.h"

namespace devices
{

namespace
{
// Short enough that a listener notices a lost server soon.
constexpr std::chrono::milliseconds kListenPoll{500};
} // namespace

FrameStream::FrameStream(FrameCamera &camera, std::optional<double> exposureSeconds)
    : camera_(camera), exposureSeconds_(exposureSeconds)
{
}

CameraFrame FrameStream::next()
{
    if (exposureSeconds_)
        return camera_.takeFrame(*exposureSeconds_);
    for (;;)
    {
        CameraFrame frame = camera_.nextFrame(kListenPoll);
        // Failed without a message: nothing was sent yet, which is no fault.
        if (frame.outcome != CameraFrame::Outcome::Failed || !frame.message.empty())
            return frame;
    }
}

} // namespace devices

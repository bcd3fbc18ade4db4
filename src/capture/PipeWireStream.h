#pragma once

#include <QImage>
#include <QString>
#include <memory>

namespace capture
{

// One PipeWire video stream read on PipeWire's own thread. Each frame is copied out of the
// stream's buffer as it arrives, so the latest one stays available however long ago it came:
// some compositors send frames only when the screen changes.
class PipeWireStream
{
  public:
    PipeWireStream();
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream &) = delete;
    PipeWireStream &operator=(const PipeWireStream &) = delete;

    // Connects over remoteFd (taken over; the portal's OpenPipeWireRemote) to node nodeId.
    bool Open(int remoteFd, unsigned nodeId);
    // The newest frame, Format_RGB32 or Format_RGBX8888; null until the first has come.
    QImage LatestFrame() const;
    // True once the stream has failed or been ended by the other side.
    bool Ended() const;
    QString Problem() const;

  private:
    bool Connect(int remoteFd, unsigned nodeId);

    struct Loop;
    std::unique_ptr<Loop> m_loop;
};

} // namespace capture

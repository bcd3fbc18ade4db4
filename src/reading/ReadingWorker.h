#pragma once

#include "capture/ScreenCapture.h"
#include "reading/LiveReading.h"

#include <QObject>
#include <memory>

namespace reading
{

// Lives on the reading thread: grabs the square, masks the program's own pixels and runs
// the measuring core on it.
class ReadingWorker : public QObject
{
    Q_OBJECT

  public:
    explicit ReadingWorker(std::unique_ptr<capture::ScreenCapture> capture);
    ~ReadingWorker() override;

  public slots:
    void Read(int requestId, const reading::ReadingTarget &target);

  signals:
    void Finished(const reading::LiveReading &result);

  private:
    std::unique_ptr<capture::ScreenCapture> m_capture;
};

} // namespace reading

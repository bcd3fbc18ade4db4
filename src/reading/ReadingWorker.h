#pragma once

#include "capture/ScreenCapture.h"
#include "reading/LiveReading.h"

#include <QObject>
#include <memory>

namespace reading
{

class SquareReader;

// Lives on the reading thread and reads the screen around the guide there.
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
    std::unique_ptr<SquareReader> m_reader;
};

} // namespace reading

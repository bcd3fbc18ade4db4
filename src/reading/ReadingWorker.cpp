#include "reading/ReadingWorker.h"

#include "reading/SquareReader.h"

namespace reading
{

ReadingWorker::ReadingWorker(std::unique_ptr<capture::ScreenCapture> capture)
    : m_reader(std::make_unique<SquareReader>(std::move(capture)))
{
}

ReadingWorker::~ReadingWorker() = default;

void ReadingWorker::Read(int requestId, const ReadingTarget &target)
{
    emit Finished(m_reader->Read(requestId, target));
}

} // namespace reading

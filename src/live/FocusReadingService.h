#pragma once

#include "live/FocusReadingModule.h"
#ifdef SPARVEL_HAVE_SERVE
#include "serve/ReadingBoard.h"
#include "serve/ReadingServer.h"
#endif

#include <memory>

namespace live
{

// The module's side of FocusReadingModule: the screen reading, and the server it feeds.
class FocusReadingService : public FocusReadingModule
{
  public:
    FocusReadingService();
    ~FocusReadingService() override;

    std::string Prepare(const FocusReadingRequest &request) override;
    std::unique_ptr<QObject> Start(guide::GuideState &guide, const GuideWindows &windows) override;

  private:
    QString m_logPath;
#ifdef SPARVEL_HAVE_SERVE
    serve::ReadingBoard m_board;
    serve::FieldBoard m_fields;
    std::unique_ptr<serve::ReadingServer> m_server;
#endif
};

} // namespace live

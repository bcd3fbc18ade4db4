#pragma once

#include <QtGlobal>

// Qt's offscreen platform warns on every window shape it is given (it keeps the shape but
// cannot show it). A storm sets tens of thousands of shapes; while this lives, that one
// warning is dropped and every other message goes on as before.
class QuietMaskWarnings
{
  public:
    QuietMaskWarnings();
    ~QuietMaskWarnings();
    QuietMaskWarnings(const QuietMaskWarnings &) = delete;
    QuietMaskWarnings &operator=(const QuietMaskWarnings &) = delete;

  private:
    QtMessageHandler m_previous;
};

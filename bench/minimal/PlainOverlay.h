#pragma once

#include <QWidget>

// A frameless window that paints a white square with a red cross in its middle.
class PlainOverlay : public QWidget
{
  public:
    PlainOverlay();

  protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once

#include <QImage>
#include <QWidget>

// A frameless window that clears a whole-window picture to white and shows all of it on every
// paint: what a naive full redraw of the overlay cannot do better than.
class WhiteWindow : public QWidget
{
  public:
    explicit WhiteWindow(int side);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QImage m_picture;
};

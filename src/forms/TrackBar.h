#pragma once

#include "Events.h"

#include <QSlider>

class QPainter;
class QStyleOptionSlider;
class TrackBarStyle;

// A slider that reports every movement step the user makes, also one that cannot move it
// further, and once more when the drag, track click or key press ends. A program assignment
// of a different position reports synchronously; of the same position, not at all. Nothing
// is reported before the change handler is bound, so loading a layout reports nothing.
// A click in the track beside the thumb moves it one page. Its tick marks are thin lines,
// thinned out where one at every position would crowd into a band.
class TTrackBar : public QSlider
{
    Q_OBJECT

  public:
    explicit TTrackBar(QWidget *parent = nullptr);

    TNotifyEvent OnChange;

    int Position() const { return sliderPosition(); }
    void SetPosition(int value);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void Report();
    void DrawTicks(QPainter &painter, const QStyleOptionSlider &option) const;

    TrackBarStyle *m_style = nullptr;

    int m_steps = 0;
    bool m_keySteps = false;
    bool m_mouseTracking = false;
};

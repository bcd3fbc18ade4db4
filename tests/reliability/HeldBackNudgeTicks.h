#pragma once

#include <QObject>

// While it lives, the nudge timer's own ticks are dropped, so that a storm replays exactly
// from its seed: the storm sends the ticks itself, at points its seed decides, instead of
// whenever the wall clock lets the timer fire inside Qt's event processing.
class HeldBackNudgeTicks : public QObject
{
    Q_OBJECT

  public:
    HeldBackNudgeTicks();
    ~HeldBackNudgeTicks() override;

    int Dropped() const { return m_dropped; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    int m_dropped = 0;
};

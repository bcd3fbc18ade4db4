#pragma once

#include "PanelInput.h"
#include "StormRandom.h"

#include <QString>
#include <map>
#include <vector>

class TTrackBar;

// A seeded stream of what can happen to the program: the user's clicks, drags, double clicks,
// wheel turns and keys on the control panel with any mouse button and in any order, the
// program's own slider assignments, and the nudge timer's ticks. The same seed gives the same
// stream.
class EventStorm
{
  public:
    EventStorm(std::uint64_t seed, PanelInput &input);

    // Does the next thing; returns what it was, for a failure message.
    QString Next();
    // How many of each kind so far.
    const std::map<QString, int> &Kinds() const { return m_kinds; }

  private:
    struct Target
    {
        QString name;
        QPoint where;
    };

    QString Assign();
    QString Focus();
    QString KeyDown();
    QString KeyUp();
    QString Press();
    QString Release();
    QString Click();
    QString Move();
    QString DoubleClick();
    QString Wheel();
    QString Tick();
    QString StartHold();

    Target AnyTarget();
    Target OnSlider(TTrackBar *slider);
    Qt::MouseButton AnyButton();
    QString Counted(const QString &kind, const QString &what);

    StormRandom m_random;
    PanelInput &m_input;
    std::vector<Qt::Key> m_heldKeys;
    int m_ticksToHold = 0;
    std::map<QString, int> m_kinds;
};

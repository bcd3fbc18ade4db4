#pragma once

#include "guide/Colour.h"

#include <array>

// What the program went through during a storm, to show that the storm reached it: events
// that left the overlay on one of its bounds, and changes of a guide colour.
class StormTally
{
  public:
    StormTally();

    void AfterEvent();

    int AtABound() const { return m_atABound; }
    int ColourChanges() const { return m_colourChanges; }

  private:
    static std::array<TColor, 3> Colours();

    int m_atABound = 0;
    int m_colourChanges = 0;
    std::array<TColor, 3> m_colours;
};

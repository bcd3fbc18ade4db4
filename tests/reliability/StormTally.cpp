#include "StormTally.h"

#include "MainForm.h"

StormTally::StormTally() : m_colours(Colours()) {}

std::array<TColor, 3> StormTally::Colours()
{
    return {Form1->Guide().Colour(guide::GuidePart::CentreLine),
            Form1->Guide().Colour(guide::GuidePart::LargeTicks),
            Form1->Guide().Colour(guide::GuidePart::SmallTicks)};
}

void StormTally::AfterEvent()
{
    const int left = Form1->Left();
    const int top = Form1->Top();
    if (left == Form1->NudgeLimits.minLeft || left == Form1->NudgeLimits.maxLeft ||
        top == Form1->NudgeLimits.minTop || top == Form1->NudgeLimits.maxTop)
        ++m_atABound;
    const std::array<TColor, 3> now = Colours();
    if (now != m_colours)
        ++m_colourChanges;
    m_colours = now;
}

#include "StormTally.h"

#include "MainForm.h"

StormTally::StormTally() : m_colours(Colours()) {}

std::array<TColor, 3> StormTally::Colours()
{
    return {CentreLineColour, LargeTickColour, SmallTickColour};
}

void StormTally::AfterEvent()
{
    const int left = Form1->Left();
    const int top = Form1->Top();
    if (left == MinLeft || left == MaxLeft || top == MinTop || top == MaxTop)
        ++m_atABound;
    const std::array<TColor, 3> now = Colours();
    if (now != m_colours)
        ++m_colourChanges;
    m_colours = now;
}

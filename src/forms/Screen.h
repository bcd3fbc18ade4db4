#pragma once

#include "guide/OverlayPlacement.h"

// The primary display's whole area in pixels, task bar included, and where it lies on the
// desktop. Other displays play no part in where the windows go.
class TScreen
{
  public:
    int Width() const;
    int Height() const;
    guide::ScreenArea Area() const;
};

extern TScreen *Screen;

#pragma once

// The primary display's whole size in pixels, task bar included. Other displays play no
// part in where the windows go.
class TScreen
{
  public:
    int Width() const;
    int Height() const;
};

extern TScreen *Screen;

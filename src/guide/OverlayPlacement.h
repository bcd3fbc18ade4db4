#pragma once

// Where the two windows go on a screen of a given size. Every division truncates toward
// zero, as the window positions have always been computed.
namespace guide
{

struct Point
{
    int x = 0;
    int y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

// The overlay's corner may travel this far while it is nudged. The vertical pair is
// relative to where the overlay was put at creation, the horizontal pair to the screen.
struct NudgeBounds
{
    int minTop = 0;
    int maxTop = 0;
    int minLeft = 0;
    int maxLeft = 0;
    friend bool operator==(const NudgeBounds &, const NudgeBounds &) = default;
};

// The overlay as its creation lays it out: a square of 90 % of the screen height.
struct OverlayLayout
{
    int side = 0;
    int left = 0;
    int top = 0;
    NudgeBounds bounds;
};

OverlayLayout OverlayLayoutFor(int screenWidth, int screenHeight);

// A display's place on the desktop. With several displays the primary one need not start at
// the desktop's corner, and the windows belong on it.
struct ScreenArea
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The layouts below, worked out for the display's size and moved onto it.
OverlayLayout OverlayLayoutOn(const ScreenArea &screen);
Point ScreenCentredOn(const ScreenArea &screen, int width, int height);
Point ControlPanelCornerOn(const ScreenArea &screen, int panelHeight);

// Centred on the screen the way the window system centres a window when first shown.
Point ScreenCentred(int screenWidth, int screenHeight, int width, int height);

// The control panel's frame corner: left edge on the screen's vertical centre line, top
// edge its own (client) height above the horizontal one. Not clamped to the screen.
Point ControlPanelCorner(int screenWidth, int screenHeight, int panelHeight);

} // namespace guide

#include "OverlayPlacement.h"

namespace guide
{

OverlayLayout OverlayLayoutFor(int screenWidth, int screenHeight)
{
    OverlayLayout layout;
    layout.side = screenHeight * 90 / 100;
    const int h = layout.side;
    const int w = layout.side;
    layout.top = screenHeight / 2 - h / 2;
    layout.left = screenWidth / 2 - w / 2;
    layout.bounds.minTop = layout.top - h / 2;
    layout.bounds.maxTop = h / 2 + layout.top;
    layout.bounds.minLeft = (-w) / 2;
    layout.bounds.maxLeft = screenWidth - w / 2;
    return layout;
}

Point ScreenCentred(int screenWidth, int screenHeight, int width, int height)
{
    return {(screenWidth - width) / 2, (screenHeight - height) / 2};
}

Point ControlPanelCorner(int screenWidth, int screenHeight, int panelHeight)
{
    return {screenWidth / 2, screenHeight / 2 - panelHeight};
}

OverlayLayout OverlayLayoutOn(const ScreenArea &screen)
{
    OverlayLayout layout = OverlayLayoutFor(screen.width, screen.height);
    layout.left += screen.left;
    layout.top += screen.top;
    layout.bounds.minLeft += screen.left;
    layout.bounds.maxLeft += screen.left;
    layout.bounds.minTop += screen.top;
    layout.bounds.maxTop += screen.top;
    return layout;
}

Point ScreenCentredOn(const ScreenArea &screen, int width, int height)
{
    const Point p = ScreenCentred(screen.width, screen.height, width, height);
    return {screen.left + p.x, screen.top + p.y};
}

Point ControlPanelCornerOn(const ScreenArea &screen, int panelHeight)
{
    const Point p = ControlPanelCorner(screen.width, screen.height, panelHeight);
    return {screen.left + p.x, screen.top + p.y};
}

} // namespace guide

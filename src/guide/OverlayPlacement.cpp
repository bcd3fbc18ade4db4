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

} // namespace guide

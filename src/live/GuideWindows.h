#pragma once

#include <QRegion>
#include <QWidget>
#include <functional>

namespace live
{

// The guide's two windows, as the reading needs them: where the guide is and what of the
// screen is the program's own. Either may be null (no overlay: nothing is read).
struct GuideWindows
{
    QWidget *overlay = nullptr;
    QWidget *panel = nullptr;
    // The overlay's own pixels, in its coordinates: what it draws, not what it lets through.
    std::function<QRegion()> overlayShape;
};

} // namespace live

#pragma once

#include <QLayout>
#include <QWidget>

namespace live
{

// A wrapped message of more lines needs more height than the window's minimum tells (Qt sizes
// a window by its layout's minimum, not by its wrapped labels' height): the window grows to
// what its layout needs at its width, so that nothing in it is squeezed.
inline void GrowToFit(QWidget *window)
{
    if (!window || !window->layout() || !window->isVisible())
        return;
    window->layout()->activate();
    const int needed = window->layout()->totalHeightForWidth(window->width());
    if (needed > window->height())
        window->resize(window->width(), needed);
}

} // namespace live

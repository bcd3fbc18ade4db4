#include "focus/FocusImage.h"

namespace focus
{

FocusImage::FocusImage(int w, int h, float fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
{
}

} // namespace focus

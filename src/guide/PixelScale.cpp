/*
 * Maps pixels between logical and device units by flooring; the way back is checked against the
 * way out.
 */
#include "PixelScale.h"

#include <cmath>

namespace guide
{

PixelScale::PixelScale(double factor) : m_factor(factor > 0 ? factor : 1.0) {}

int PixelScale::ToDevice(int logical) const
{
    return static_cast<int>(std::floor(logical * m_factor));
}

int PixelScale::ToLogical(int device) const
{
    // Division is only a first guess: at factor 1.5, device 4 gives 2, but ToDevice(3) is 4, so 3.
    int v = static_cast<int>(std::floor(device / m_factor));
    while (ToDevice(v + 1) <= device)
        ++v;
    while (ToDevice(v) > device)
        --v;
    return v;
}

PixelRect PixelScale::ToDevice(const PixelRect &logical) const
{
    return {ToDevice(logical.left), ToDevice(logical.top), ToDevice(logical.right),
            ToDevice(logical.bottom)};
}

} // namespace guide

#include "field/SmallSolve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace field
{

bool SolveSmall(std::vector<double> a, std::vector<double> &b)
{
    const std::size_t n = b.size();
    double scale = 0.0;
    for (double v : a)
        scale = std::max(scale, std::abs(v));
    for (std::size_t col = 0; col < n; ++col)
    {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r * n + col]) > std::abs(a[pivot * n + col]))
                pivot = r;
        if (!(std::abs(a[pivot * n + col]) > 1e-12 * scale))
            return false;
        for (std::size_t c = 0; c < n; ++c)
            std::swap(a[col * n + c], a[pivot * n + c]);
        std::swap(b[col], b[pivot]);
        for (std::size_t r = 0; r < n; ++r)
        {
            if (r == col)
                continue;
            const double f = a[r * n + col] / a[col * n + col];
            for (std::size_t c = 0; c < n; ++c)
                a[r * n + c] -= f * a[col * n + c];
            b[r] -= f * b[col];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        b[i] /= a[i * n + i];
    return true;
}

} // namespace field

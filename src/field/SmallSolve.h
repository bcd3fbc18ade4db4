#pragma once

#include <vector>

namespace field
{

// Solves A y = b in place for a small square matrix (row-major) by Gauss-Jordan with partial
// pivoting; false when A is singular or too near it to trust.
bool SolveSmall(std::vector<double> a, std::vector<double> &b);

} // namespace field

#pragma once

#include <cstddef>
#include <string>

namespace imagefiles
{

// The most header a FITS HDU may have before the reader gives up on it: far more cards than
// any camera or stacking program writes.
constexpr std::size_t kMaxFitsHeaderBytes = 1000 * 2880;

// Checks an extension header's raw cards (from its XTENSION card to END) for what cfitsio
// would allocate for without a bound: a table's TFIELDS above the 999 columns FITS allows (it
// sizes a column table from it before reading a row), and NAXIS1, NAXIS2 and TFIELDS that are
// not whole numbers (after which cfitsio 4.2.0 goes on with a column count it never read).
// Empty when the header may be read; the
// reason otherwise, also when no END card ends the header within `size` bytes. Bytes that do
// not begin an extension are left to cfitsio.
std::string CheckFitsHeaderLimits(const char *header, std::size_t size);

} // namespace imagefiles

#pragma once

#include <cstddef>
#include <string>

namespace imagefiles
{

// The most header a FITS HDU may have before the reader gives up on it: far more cards than
// any camera or stacking program writes.
constexpr std::size_t kMaxFitsHeaderBytes = 1000 * 2880;

// Checks a header's raw cards (from SIMPLE or XTENSION to END) for what cfitsio 4.2.0 mishandles
// on a hostile header, before it reads them: a table's TFIELDS above the 999 columns FITS allows
// (it sizes a column table from it), NAXIS1, NAXIS2 or TFIELDS that are no whole number (after
// which it goes on with a column count it never read), a string value whose doubled quotes
// overrun its value buffer, an extension whose first card is not XTENSION= 'TYPE' or a table
// without the seven cards FITS requires first, in order (an error in one of them may have it go
// on with a column count it never read), and a header without END (it reads on with values
// made up for the missing cards). Empty when the header may be read, the reason otherwise; bytes
// that begin no HDU are left to cfitsio.
std::string CheckFitsHeaderLimits(const char *header, std::size_t size);

} // namespace imagefiles

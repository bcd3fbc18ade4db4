#pragma once

namespace indidriver
{

// INDI 1.9's indiserver reads a driver's stderr, its log, a line at a time into 1 kB and takes
// a longer line for the end of it: nothing the driver logs later is seen. libindi's client
// prints a whole message it cannot place, frames included, on stderr. Once started, every line
// this process writes on stderr is passed on cut to a length the server takes, for the life of
// the process.
void ClipStderrLines();

} // namespace indidriver

#pragma once

#include <string>

namespace devices
{

// Whether messages about devices carry the protocol's own words (the Alpaca method and HTTP
// status, libindi's log lines) beside the user's: off unless the user asks (--verbose). One
// setting for the process, made before any device is opened.
void ShowProtocolDetail(bool shown);
bool ProtocolDetailShown();

// " [detail]" when the detail is shown, else nothing: appended to a message in the user's terms.
std::string WithDetail(const std::string &detail);

} // namespace devices

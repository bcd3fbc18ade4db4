#pragma once

#include "devices/CameraFrame.h"

#include <cstddef>
#include <string>

namespace devices
{

// A camera's frame as an INDI BLOB carries it: FITS (plain or tile-compressed) read from memory
// through cfitsio, with the optics its header names. Any other format, or a FITS file that does
// not read, is Undecodable with the reason; `device` names the camera in messages.
CameraFrame FitsBlobFrame(const std::string &device, const std::string &format, const void *bytes,
                          std::size_t size);

} // namespace devices

#include "devices/FitsBlobFrame.h"

#include "imagefiles/FitsFileReader.h"

namespace devices
{

CameraFrame FitsBlobFrame(const std::string &device, const std::string &format, const void *bytes,
                          std::size_t size)
{
    CameraFrame frame;
    // Tile-compressed FITS (.fits.fz) is still FITS to cfitsio; anything else is not.
    if (format != ".fits" && format != ".fits.fz")
    {
        frame.outcome = CameraFrame::Outcome::Undecodable;
        frame.message = "'" + device + "' sends '" + format + "' frames; set it to send FITS";
        return frame;
    }
    const imagefiles::FitsMemoryResult read = imagefiles::ReadFitsMemory(bytes, size);
    if (!read.frame.ok())
    {
        frame.outcome = CameraFrame::Outcome::Undecodable;
        frame.message = read.frame.error;
        return frame;
    }
    frame.outcome = CameraFrame::Outcome::Frame;
    frame.image = read.frame.image;
    frame.optics = read.optics;
    return frame;
}

} // namespace devices

#pragma once

#include "devices/CameraFrame.h"

#include <lilxml.h>
#include <optional>
#include <string>
#include <vector>

namespace indidriver
{

// A frame a snooped camera sent: its format (".fits", ...) and its bytes.
struct SnoopedBlob
{
    std::string format;
    std::vector<unsigned char> bytes;
};

// What a snooped setBLOBVector message holds.
struct SnoopedMessage
{
    enum class Kind
    {
        NoFrame,  // a state change only
        Frame,    // `blob` holds it
        Attached, // in shared memory, which a driver cannot open (INDI 1.9's server)
        Broken,   // `problem` says how
    };
    Kind kind = Kind::NoFrame;
    SnoopedBlob blob;
    std::string problem;
};

// The first BLOB in the message, decoded from base64.
SnoopedMessage BlobFromSnoop(XMLEle *message);

// The frame in the BLOB, decoded as every camera frame is (FITS from memory through cfitsio);
// `Undecodable` with the reason when it is not a FITS image. The pixel size the camera
// reports (its CCD_INFO, times the binning) fills in where the header says none.
devices::CameraFrame DecodeBlobFrame(const std::string &camera, const SnoopedBlob &blob,
                                     std::optional<double> cameraPixelMicrons);

} // namespace indidriver

#include "indidriver/SnoopedBlob.h"

#include "imagefiles/FitsFileReader.h"

#include <base64.h>
#include <cstring>
#include <lilxml.h>

namespace indidriver
{

namespace
{

devices::CameraFrame Undecodable(std::string message)
{
    devices::CameraFrame frame;
    frame.outcome = devices::CameraFrame::Outcome::Undecodable;
    frame.message = std::move(message);
    return frame;
}

// Base64 without its line breaks or spaces, which senders may put in.
std::string Base64Only(const char *text, int length)
{
    std::string packed;
    packed.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        if (text[i] != '\n' && text[i] != '\r' && text[i] != ' ' && text[i] != '\t')
            packed.push_back(text[i]);
    return packed;
}

} // namespace

SnoopedMessage BlobFromSnoop(XMLEle *message)
{
    SnoopedMessage snooped;
    for (XMLEle *element = nextXMLEle(message, 1); element; element = nextXMLEle(message, 0))
    {
        if (std::strcmp(tagXMLEle(element), "oneBLOB") != 0)
            continue;
        if (std::strcmp(findXMLAttValu(element, "attached"), "true") == 0)
        {
            snooped.kind = SnoopedMessage::Kind::Attached;
            return snooped;
        }
        const std::string text = Base64Only(pcdataXMLEle(element), pcdatalenXMLEle(element));
        if (text.empty())
            return snooped;
        snooped.kind = SnoopedMessage::Kind::Broken;
        if (text.size() % 4 != 0)
        {
            snooped.problem =
                "the frame's base64 is cut short (" + std::to_string(text.size()) + " characters)";
            return snooped;
        }
        std::vector<unsigned char> &bytes = snooped.blob.bytes;
        bytes.resize(text.size() / 4 * 3);
        const int decoded = from64tobits_fast(reinterpret_cast<char *>(bytes.data()), text.data(),
                                              static_cast<int>(text.size()));
        if (decoded < 0)
        {
            snooped.problem = "the frame is not valid base64";
            return snooped;
        }
        bytes.resize(static_cast<std::size_t>(decoded));
        snooped.blob.format = findXMLAttValu(element, "format");
        snooped.kind = SnoopedMessage::Kind::Frame;
        return snooped;
    }
    return snooped;
}

devices::CameraFrame DecodeBlobFrame(const std::string &camera, const SnoopedBlob &blob,
                                     std::optional<double> cameraPixelMicrons)
{
    // Tile-compressed FITS (.fits.fz) is still FITS to cfitsio; anything else is not.
    if (blob.format != ".fits" && blob.format != ".fits.fz")
        return Undecodable("'" + camera + "' sends '" + blob.format +
                           "' frames; set it to send FITS");
    const imagefiles::FitsMemoryResult read =
        imagefiles::ReadFitsMemory(blob.bytes.data(), blob.bytes.size());
    if (!read.frame.ok())
        return Undecodable(read.frame.error);
    devices::CameraFrame frame;
    frame.outcome = devices::CameraFrame::Outcome::Frame;
    frame.image = read.frame.image;
    frame.optics.pixelSizeMicrons = read.optics.pixelSizeMicrons;
    frame.optics.focalLengthMillimetres = read.optics.focalLengthMillimetres;
    frame.optics.apertureMillimetres = read.optics.apertureMillimetres;
    // The header is the better source: it knows the binning used.
    if (!frame.optics.pixelSizeMicrons)
        frame.optics.pixelSizeMicrons = cameraPixelMicrons;
    return frame;
}

} // namespace indidriver

#include "indidriver/SnoopedBlob.h"

#include "devices/FitsBlobFrame.h"

#include <base64.h>
#include <cstring>
#include <lilxml.h>

namespace indidriver
{

namespace
{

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
    devices::CameraFrame frame =
        devices::FitsBlobFrame(camera, blob.format, blob.bytes.data(), blob.bytes.size());
    // The header is the better source: it knows the binning used.
    if (frame.outcome == devices::CameraFrame::Outcome::Frame && !frame.optics.pixelSizeMicrons)
        frame.optics.pixelSizeMicrons = cameraPixelMicrons;
    return frame;
}

} // namespace indidriver

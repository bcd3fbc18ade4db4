// A snooped camera's setBLOBVector, as the INDI device receives it: XML through libindi's
// parser, the BLOB's base64 and format, then the frame decoded from memory.

#include "FuzzInput.h"
#include "indidriver/SnoopedBlob.h"

#include <indibase.h>
#include <lilxml.h>
#include <vector>

namespace
{

void ReadMessage(XMLEle *message)
{
    const indidriver::SnoopedMessage snooped = indidriver::BlobFromSnoop(message);
    if (snooped.kind != indidriver::SnoopedMessage::Kind::Frame)
        return;
    const devices::CameraFrame frame =
        indidriver::DecodeBlobFrame("CCD Simulator", snooped.blob, 3.8);
    if (frame.outcome == devices::CameraFrame::Outcome::Frame)
        fuzzinput::Require(frame.image.pixels.size() ==
                               std::size_t(frame.image.width) * frame.image.height,
                           "a frame holds width x height pixels");
    else
        fuzzinput::Require(!frame.message.empty(), "an undecodable frame says why");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    LilXML *parser = newLilXML();
    // libindi's parser may write an error longer than its own MAXRBUF (it quotes the input):
    // room for all of it, so that its overflow is not reported as ours.
    std::vector<char> problem(size + MAXRBUF, '\0');
    for (std::size_t i = 0; i < size; ++i)
    {
        XMLEle *message = readXMLEle(parser, data[i], problem.data());
        if (message)
        {
            ReadMessage(message);
            delXMLEle(message);
        }
        // After a parse error the parser starts afresh, as the driver's does.
        problem[0] = '\0';
    }
    delLilXML(parser);
    return 0;
}

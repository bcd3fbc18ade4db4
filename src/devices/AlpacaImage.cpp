#include "devices/AlpacaImage.h"

#include "focus/Luminance.h"
#include "imagefiles/FrameChecks.h"
#include "imagefiles/ImageFileLimits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace devices
{

namespace
{

// The header's eleven fields, in order.
enum HeaderField
{
    kMetadataVersion,
    kErrorNumber,
    kClientTransactionId,
    kServerTransactionId,
    kDataStart,
    kImageElementType,
    kTransmissionElementType,
    kRank,
    kDimension1,
    kDimension2,
    kDimension3,
    kHeaderFields,
};

// Alpaca's ImageArrayElementTypes.
enum ElementType
{
    kUnknown = 0,
    kInt16 = 1,
    kInt32 = 2,
    kDouble = 3,
    kSingle = 4,
    kUInt64 = 5,
    kByte = 6,
    kInt64 = 7,
    kUInt16 = 8,
    kUInt32 = 9,
};

constexpr int kMaxJsonCharsPerElement = 24; // "-1.2345678901234567e+300,"

int ElementBytes(int type)
{
    switch (type)
    {
    case kByte:
        return 1;
    case kInt16:
    case kUInt16:
        return 2;
    case kInt32:
    case kUInt32:
    case kSingle:
        return 4;
    case kInt64:
    case kUInt64:
    case kDouble:
        return 8;
    default:
        return 0;
    }
}

template <typename T> T ReadLittle(const unsigned char *bytes)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= std::uint64_t(bytes[i]) << (8 * i);
    T value;
    if constexpr (sizeof(T) == 1)
        value = static_cast<T>(bits);
    else
    {
        using Bits =
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        const Bits narrow = static_cast<Bits>(bits);
        std::memcpy(&value, &narrow, sizeof(T));
    }
    return value;
}

double ReadElement(int type, const unsigned char *bytes)
{
    switch (type)
    {
    case kByte:
        return bytes[0];
    case kInt16:
        return ReadLittle<std::int16_t>(bytes);
    case kUInt16:
        return ReadLittle<std::uint16_t>(bytes);
    case kInt32:
        return ReadLittle<std::int32_t>(bytes);
    case kUInt32:
        return ReadLittle<std::uint32_t>(bytes);
    case kInt64:
        return double(ReadLittle<std::int64_t>(bytes));
    case kUInt64:
        return double(ReadLittle<std::uint64_t>(bytes));
    case kSingle:
        return ReadLittle<float>(bytes);
    case kDouble:
        return ReadLittle<double>(bytes);
    default:
        return 0.0;
    }
}

DecodedImage Refused(std::string problem)
{
    DecodedImage decoded;
    decoded.problem = std::move(problem);
    return decoded;
}

// The frame's size against the sensor's, before anything is allocated; empty when it fits.
std::string SizeProblem(std::int64_t width, std::int64_t height, std::int64_t planes,
                        SensorSize sensor)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (sensor.width <= 0 || sensor.height <= 0)
        return "the camera did not say its sensor's size";
    if (width > sensor.width || height > sensor.height)
        return "the image claims " + size + " pixels, more than the camera's " +
               std::to_string(sensor.width) + " x " + std::to_string(sensor.height);
    if (std::string problem = imagefiles::CheckFrameSize(width, height); !problem.empty())
        return problem;
    if (planes != 1 && planes != 3)
        return "the image has " + std::to_string(planes) +
               " planes; expected one plane or three colour planes";
    return {};
}

void Fill(focus::FocusImage &image, int x, int y, const double *plane, int planes)
{
    const double value = planes == 3 ? focus::Luminance(plane[0], plane[1], plane[2]) : plane[0];
    image.at(x, y) = static_cast<float>(value);
}

std::string ErrorText(const QByteArray &bytes)
{
    std::string text = QString::fromUtf8(bytes).simplified().left(300).toStdString();
    return text.empty() ? "no message" : text;
}

// The JSON column x: H numbers, or H arrays of `planes` numbers.
bool ReadJsonColumn(const QJsonArray &column, int x, int planes, focus::FocusImage &image)
{
    if (column.size() != image.height)
        return false;
    for (int y = 0; y < image.height; ++y)
    {
        double values[3] = {0, 0, 0};
        const QJsonValue cell = column.at(y);
        if (planes == 1 && cell.isDouble())
            values[0] = cell.toDouble();
        else if (planes == 3 && cell.isArray() && cell.toArray().size() == 3)
        {
            const QJsonArray colour = cell.toArray();
            for (int p = 0; p < 3; ++p)
            {
                if (!colour.at(p).isDouble())
                    return false;
                values[p] = colour.at(p).toDouble();
            }
        }
        else
            return false;
        Fill(image, x, y, values, planes);
    }
    return true;
}

// The most pixels a frame of this sensor can have and still be read: a camera may claim any
// sensor, but no reply is worth more than the largest frame the reader takes.
std::int64_t LargestFramePixels(SensorSize sensor)
{
    const std::int64_t pixels =
        std::int64_t(std::max(sensor.width, 0)) * std::max(sensor.height, 0);
    return std::min(pixels, imagefiles::kMaxPixels);
}

} // namespace

std::int64_t AlpacaImage::largestImageBytes(SensorSize sensor)
{
    return kHeaderBytes + LargestFramePixels(sensor) * 3 * 8 + 4096;
}

std::int64_t AlpacaImage::largestJson(SensorSize sensor)
{
    return LargestFramePixels(sensor) * 3 * kMaxJsonCharsPerElement + 4096;
}

DecodedImage AlpacaImage::fromImageBytes(const QByteArray &reply, SensorSize sensor)
{
    if (reply.size() < kHeaderBytes)
        return Refused("the image reply is " + std::to_string(reply.size()) +
                       " bytes, shorter than its 44-byte header");
    const auto *bytes = reinterpret_cast<const unsigned char *>(reply.constData());
    std::int32_t header[kHeaderFields];
    for (int i = 0; i < kHeaderFields; ++i)
        header[i] = ReadLittle<std::int32_t>(bytes + 4 * i);
    const std::int64_t dataStart = header[kDataStart];
    if (dataStart < kHeaderBytes || dataStart > reply.size())
        return Refused("the image header puts the pixels at byte " + std::to_string(dataStart) +
                       " of a " + std::to_string(reply.size()) + "-byte reply");
    if (header[kErrorNumber] != 0)
    {
        DecodedImage decoded;
        decoded.deviceError = header[kErrorNumber];
        decoded.problem = ErrorText(reply.mid(dataStart));
        return decoded;
    }
    const int type = header[kTransmissionElementType];
    const int elementBytes = ElementBytes(type);
    if (elementBytes == 0)
        return Refused("the image's element type " + std::to_string(type) +
                       " is not one Alpaca "
                       "defines for pixels");
    const int rank = header[kRank];
    if (rank != 2 && rank != 3)
        return Refused("the image has rank " + std::to_string(rank) + "; expected 2 or 3");
    const std::int64_t width = header[kDimension1];
    const std::int64_t height = header[kDimension2];
    const std::int64_t planes = rank == 3 ? header[kDimension3] : 1;
    if (std::string problem = SizeProblem(width, height, planes, sensor); !problem.empty())
        return Refused(problem);
    const std::int64_t needed = width * height * planes * elementBytes;
    if (needed > reply.size() - dataStart)
        return Refused("the image header claims " + std::to_string(needed) +
                       " bytes of pixels; the reply holds " +
                       std::to_string(reply.size() - dataStart));

    DecodedImage decoded;
    decoded.image = focus::FocusImage(int(width), int(height));
    const unsigned char *element = bytes + dataStart;
    double plane[3] = {0, 0, 0};
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            for (int p = 0; p < planes; ++p, element += elementBytes)
                plane[p] = ReadElement(type, element);
            Fill(decoded.image, x, y, plane, int(planes));
        }
    decoded.problem = imagefiles::SetAsideNonFinitePixels(decoded.image);
    return decoded;
}

DecodedImage AlpacaImage::fromJson(const QByteArray &reply, SensorSize sensor)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (!document.isObject())
        return Refused("the image reply is not JSON: " + parseError.errorString().toStdString());
    const QJsonObject object = document.object();
    if (const int error = object.value("ErrorNumber").toInt(); error != 0)
    {
        DecodedImage decoded;
        decoded.deviceError = error;
        decoded.problem = ErrorText(object.value("ErrorMessage").toString().toUtf8());
        return decoded;
    }
    const int rank = object.value("Rank").toInt(2);
    if (rank != 2 && rank != 3)
        return Refused("the image has rank " + std::to_string(rank) + "; expected 2 or 3");
    const QJsonArray columns = object.value("Value").toArray();
    if (columns.isEmpty() || !columns.first().isArray())
        return Refused("the image reply holds no image array");
    const QJsonArray first = columns.first().toArray();
    const int planes = rank == 3 && !first.isEmpty() ? int(first.first().toArray().size()) : 1;
    if (std::string problem = SizeProblem(columns.size(), first.size(), planes, sensor);
        !problem.empty())
        return Refused(problem);

    DecodedImage decoded;
    decoded.image = focus::FocusImage(int(columns.size()), int(first.size()));
    for (int x = 0; x < decoded.image.width; ++x)
        if (!ReadJsonColumn(columns.at(x).toArray(), x, planes, decoded.image))
            return Refused("column " + std::to_string(x) +
                           " of the image array is not like the first");
    decoded.problem = imagefiles::SetAsideNonFinitePixels(decoded.image);
    return decoded;
}

} // namespace devices

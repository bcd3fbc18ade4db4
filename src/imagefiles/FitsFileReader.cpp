#include "imagefiles/FitsFileReader.h"

#include "focus/Luminance.h"
#include "imagefiles/FitsHeaderLimits.h"
#include "imagefiles/FrameChecks.h"
#include "imagefiles/ImageFileLimits.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fitsio.h>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace imagefiles
{

namespace
{

constexpr int kMaxAxes = 9; // FITS allows up to 999, but a frame needs three at most

// The file is opened with fits_open_diskfile so that its name is taken literally: cfitsio's
// extended syntax would read "frame[1].fits" as a filter expression.
class OpenFitsFile
{
  public:
    explicit OpenFitsFile(const QString &path) : path_(path)
    {
        const QByteArray name = QFile::encodeName(path);
        fits_open_diskfile(&file_, name.constData(), READONLY, &status_);
    }
    // Read-only, so cfitsio neither writes to nor reallocates the caller's buffer.
    OpenFitsFile(const void *data, std::size_t size)
        : memory_(const_cast<void *>(data)), memorySize_(size)
    {
        fits_open_memfile(&file_, "frame", READONLY, &memory_, &memorySize_, 0, nullptr, &status_);
    }
    ~OpenFitsFile()
    {
        int closeStatus = 0;
        if (file_)
            fits_close_file(file_, &closeStatus);
        fits_clear_errmsg();
    }
    OpenFitsFile(const OpenFitsFile &) = delete;
    OpenFitsFile &operator=(const OpenFitsFile &) = delete;

    fitsfile *get() const { return file_; }
    int &status() { return status_; }

    // Up to `count` bytes of the file from `offset`, as they are stored: what cfitsio is about
    // to read, for checks it lacks.
    QByteArray rawBytes(LONGLONG offset, std::size_t count) const
    {
        if (offset < 0)
            return {};
        if (memory_)
        {
            if (std::size_t(offset) >= memorySize_)
                return {};
            const std::size_t length = std::min(count, memorySize_ - std::size_t(offset));
            return QByteArray(static_cast<const char *>(memory_) + offset, qsizetype(length));
        }
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
            return {};
        return file.read(qint64(count));
    }

  private:
    QString path_;
    fitsfile *file_ = nullptr;
    int status_ = 0;
    void *memory_ = nullptr;
    std::size_t memorySize_ = 0;
};

std::string CfitsioReason(int status)
{
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    std::string reason = text;
    // The first message on cfitsio's stack usually names the keyword at fault.
    char detail[FLEN_ERRMSG] = {};
    if (fits_read_errmsg(detail) && detail[0] != '\0')
        reason += std::string(" (") + detail + ")";
    fits_clear_errmsg();
    // cfitsio quotes the header, which a hostile file fills with line breaks and escapes:
    // the message stays one line of text.
    std::replace_if(
        reason.begin(), reason.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
    return reason;
}

ImageFileResult CfitsioFailure(const char *what, int status)
{
    return ImageFileResult::Failure(std::string(what) + ": " + CfitsioReason(status));
}

struct ImageHdu
{
    int bitpix = 0;
    int naxis = 0;
    std::array<LONGLONG, kMaxAxes> axes{};
};

enum class HduSearch
{
    Found,
    NoImage,
    OnlyTables,
    Failed,
    Refused,
};

// Looks at the current HDU: an image with pixels, or something to pass over.
bool CurrentHduHoldsImage(OpenFitsFile &fits, ImageHdu &hdu, bool &sawTable)
{
    int type = 0;
    fits_get_hdu_type(fits.get(), &type, &fits.status());
    if (fits.status() != 0)
        return false;
    if (type != IMAGE_HDU)
    {
        sawTable = true;
        return false;
    }
    hdu = {};
    fits_get_img_paramll(fits.get(), kMaxAxes, &hdu.bitpix, &hdu.naxis, hdu.axes.data(),
                         &fits.status());
    if (fits.status() != 0 || hdu.naxis == 0)
        return false;
    const int used = std::min(hdu.naxis, kMaxAxes);
    return std::none_of(hdu.axes.begin(), hdu.axes.begin() + used,
                        [](LONGLONG n) { return n == 0; });
}

// The next HDU's header, checked before cfitsio reads it; the reason when it may not be.
std::string CheckNextHeader(OpenFitsFile &fits)
{
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    int status = 0;
    fits_get_hduaddrll(fits.get(), &headStart, &dataStart, &dataEnd, &status);
    if (status != 0)
        return {}; // cfitsio's move says what is wrong
    const QByteArray header = fits.rawBytes(dataEnd, kMaxFitsHeaderBytes);
    return CheckFitsHeaderLimits(header.constData(), std::size_t(header.size()));
}

HduSearch FindImageHdu(OpenFitsFile &fits, ImageHdu &hdu, std::string &refusal)
{
    bool sawTable = false;
    for (int number = 1; number <= kMaxHdus; ++number)
    {
        if (number > 1)
        {
            refusal = CheckNextHeader(fits);
            if (!refusal.empty())
                return HduSearch::Refused;
            int type = 0;
            fits_movabs_hdu(fits.get(), number, &type, &fits.status());
            if (fits.status() == END_OF_FILE)
            {
                fits.status() = 0;
                fits_clear_errmsg();
                break;
            }
        }
        if (fits.status() != 0)
            return HduSearch::Failed;
        if (CurrentHduHoldsImage(fits, hdu, sawTable))
            return HduSearch::Found;
        if (fits.status() != 0)
            return HduSearch::Failed;
    }
    return sawTable ? HduSearch::OnlyTables : HduSearch::NoImage;
}

// One plane, or three colour planes; any further axes must be of length one.
std::string CheckPlanes(const ImageHdu &hdu, LONGLONG &planes)
{
    if (hdu.naxis < 2)
        return "the FITS image has " + std::to_string(hdu.naxis) +
               " axis; a frame needs two (NAXIS = 2)";
    if (hdu.naxis > kMaxAxes)
        return "the FITS image has " + std::to_string(hdu.naxis) + " axes";
    planes = hdu.naxis >= 3 ? hdu.axes[2] : 1;
    for (int axis = 3; axis < hdu.naxis; ++axis)
        if (hdu.axes[static_cast<std::size_t>(axis)] != 1)
            return "the FITS image has more than three dimensions";
    if (planes != 1 && planes != 3)
        return "the FITS image is a cube of " + std::to_string(planes) +
               " planes; expected one plane or three colour planes";
    return {};
}

// The data an uncompressed HDU promises must be in the file, or reading would fail half-way
// (or, in a hostile file, after allocating for pixels that are not there).
std::string CheckDataPresent(OpenFitsFile &fits, const ImageHdu &hdu, LONGLONG planes,
                             std::int64_t fileSize)
{
    if (fits_is_compressed_image(fits.get(), &fits.status()))
        return {};
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    fits_get_hduaddrll(fits.get(), &headStart, &dataStart, &dataEnd, &fits.status());
    if (fits.status() != 0)
        return "cannot locate the FITS data: " + CfitsioReason(fits.status());
    const LONGLONG bytes = hdu.axes[0] * hdu.axes[1] * planes * (std::abs(hdu.bitpix) / 8);
    // cfitsio's own end of the data counts PCOUNT and GCOUNT too, and it reads where they put
    // the pixels (in 4.2.0's memory driver, without checking the buffer's end): it must lie
    // within the file's last block as well.
    const LONGLONG lastBlockEnd = (fileSize + 2879) / 2880 * 2880;
    if (dataStart + bytes > fileSize || dataEnd > lastBlockEnd)
        return "the file is truncated (the FITS header promises " +
               std::to_string(std::max(dataStart + bytes, dataEnd)) + " bytes, the file has " +
               std::to_string(fileSize) + ")";
    return {};
}

bool RowsAreTopDown(OpenFitsFile &fits)
{
    char value[FLEN_VALUE] = {};
    int status = 0;
    fits_read_key(fits.get(), TSTRING, "ROWORDER", value, nullptr, &status);
    fits_clear_errmsg();
    if (status != 0)
        return false;
    std::string order = value;
    order.erase(std::remove(order.begin(), order.end(), ' '), order.end());
    std::transform(order.begin(), order.end(), order.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return order == "TOP-DOWN";
}

// Reads a block of rows at a time, of every plane, so that a colour cube never needs more than
// the output frame and a small buffer while each pixel's colour is at hand whole. Blank pixels
// become NaN, to be set aside later.
bool ReadPixels(OpenFitsFile &fits, const ImageHdu &hdu, LONGLONG planes, bool topDown,
                focus::FocusImage &image)
{
    const LONGLONG width = hdu.axes[0];
    const LONGLONG height = hdu.axes[1];
    const LONGLONG blockRows = std::max<LONGLONG>(1, (1 << 18) / width);
    const std::size_t planeValues = static_cast<std::size_t>(std::min(blockRows, height) * width);
    std::vector<double> values(planeValues * static_cast<std::size_t>(planes));
    std::vector<char> blank(values.size());
    for (LONGLONG firstRow = 0; firstRow < height; firstRow += blockRows)
    {
        const LONGLONG rows = std::min(blockRows, height - firstRow);
        for (LONGLONG plane = 0; plane < planes; ++plane)
        {
            std::array<LONGLONG, kMaxAxes> first{};
            first.fill(1);
            first[1] = firstRow + 1;
            first[2] = plane + 1;
            const std::size_t offset = static_cast<std::size_t>(plane) * planeValues;
            int anyBlank = 0;
            fits_read_pixnullll(fits.get(), TDOUBLE, first.data(), rows * width,
                                values.data() + offset, blank.data() + offset, &anyBlank,
                                &fits.status());
            if (fits.status() != 0)
                return false;
        }
        const auto value = [&](std::size_t i, std::size_t plane)
        {
            const std::size_t at = plane * planeValues + i;
            return blank[at] ? std::numeric_limits<double>::quiet_NaN() : values[at];
        };
        for (LONGLONG r = 0; r < rows; ++r)
        {
            const LONGLONG fileRow = firstRow + r;
            const LONGLONG imageRow = topDown ? fileRow : height - 1 - fileRow;
            float *out = image.pixels.data() + imageRow * width;
            for (LONGLONG x = 0; x < width; ++x)
            {
                const std::size_t i = static_cast<std::size_t>(r * width + x);
                out[x] = static_cast<float>(
                    planes == 3 ? focus::Luminance(value(i, 0), value(i, 1), value(i, 2))
                                : value(i, 0));
            }
        }
    }
    return true;
}

// A card's value as written: a string's quotes and trailing blanks gone, doubled quotes made
// single; numbers and logicals as they stand.
std::string CardValue(const char *raw)
{
    std::string value = raw;
    const auto notBlank = [](unsigned char c)
    {
        return c != ' ';
    };
    value.erase(value.begin(), std::find_if(value.begin(), value.end(), notBlank));
    value.erase(std::find_if(value.rbegin(), value.rend(), notBlank).base(), value.end());
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    {
        std::string text;
        for (std::size_t i = 1; i + 1 < value.size(); ++i)
        {
            text += value[i];
            if (value[i] == '\'' && value[i + 1] == '\'')
                ++i;
        }
        text.erase(std::find_if(text.rbegin(), text.rend(), notBlank).base(), text.end());
        return text;
    }
    return value;
}

// Every valued card of the current HDU, the first of a repeated name kept. Commentary cards
// (COMMENT, HISTORY, blank names) carry no value.
std::map<std::string, std::string> ReadKeywords(OpenFitsFile &fits)
{
    std::map<std::string, std::string> keywords;
    int cards = 0;
    int status = 0;
    fits_get_hdrspace(fits.get(), &cards, nullptr, &status);
    cards = std::min(cards, kMaxHeaderKeywords);
    for (int n = 1; status == 0 && n <= cards; ++n)
    {
        char name[FLEN_KEYWORD] = {};
        char value[FLEN_VALUE] = {};
        char comment[FLEN_COMMENT] = {};
        fits_read_keyn(fits.get(), n, name, value, comment, &status);
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (status != 0 || key.empty() || key == "COMMENT" || key == "HISTORY" || value[0] == '\0')
            continue;
        keywords.emplace(std::move(key), CardValue(value));
    }
    fits_clear_errmsg();
    return keywords;
}

// The image of an opened FITS file, `size` bytes long, after the same checks whichever the
// source.
ImageFileResult ReadOpenedFits(OpenFitsFile &fits, std::int64_t fileSize)
{
    if (fits.status() != 0)
        return CfitsioFailure("not a readable FITS file", fits.status());

    ImageHdu hdu;
    std::string refusal;
    switch (FindImageHdu(fits, hdu, refusal))
    {
    case HduSearch::Refused:
        return ImageFileResult::Failure(refusal);
    case HduSearch::Found:
        break;
    case HduSearch::NoImage:
        return ImageFileResult::Failure("the FITS file holds no image");
    case HduSearch::OnlyTables:
        return ImageFileResult::Failure("the FITS file holds only tables, no image");
    case HduSearch::Failed:
        return CfitsioFailure("bad FITS file", fits.status());
    }

    LONGLONG planes = 1;
    if (std::string problem = CheckPlanes(hdu, planes); !problem.empty())
        return ImageFileResult::Failure(problem);
    if (std::string problem = CheckFrameSize(hdu.axes[0], hdu.axes[1]); !problem.empty())
        return ImageFileResult::Failure(problem);
    if (std::string problem = CheckDataPresent(fits, hdu, planes, fileSize); !problem.empty())
        return ImageFileResult::Failure(problem);

    ImageFileResult result;
    result.image = focus::FocusImage(static_cast<int>(hdu.axes[0]), static_cast<int>(hdu.axes[1]));
    if (!ReadPixels(fits, hdu, planes, RowsAreTopDown(fits), result.image))
        return CfitsioFailure("cannot read the FITS data", fits.status());
    if (std::string problem = SetAsideNonFinitePixels(result.image); !problem.empty())
        return ImageFileResult::Failure(problem);
    result.keywords = ReadKeywords(fits);
    return result;
}

// A positive, finite value of the keyword in the current HDU, if the header has one.
std::optional<double> PositiveKeyword(OpenFitsFile &fits, const char *keyword)
{
    double value = 0;
    int status = 0;
    fits_read_key(fits.get(), TDOUBLE, keyword, &value, nullptr, &status);
    fits_clear_errmsg();
    if (status != 0 || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

focus::FrameOptics ReadOptics(OpenFitsFile &fits)
{
    focus::FrameOptics optics;
    optics.pixelSizeMicrons = PositiveKeyword(fits, "XPIXSZ");
    optics.focalLengthMillimetres = PositiveKeyword(fits, "FOCALLEN");
    optics.apertureMillimetres = PositiveKeyword(fits, "APTDIA");
    return optics;
}

} // namespace

ImageFileResult ReadFitsFile(const QString &path, std::int64_t fileSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ImageFileResult::Failure("cannot open: " + file.errorString().toStdString());
    const QByteArray primary = file.read(qint64(kMaxFitsHeaderBytes));
    file.close();
    if (std::string problem =
            CheckFitsHeaderLimits(primary.constData(), std::size_t(primary.size()));
        !problem.empty())
        return ImageFileResult::Failure(problem);
    OpenFitsFile fits(path);
    ImageFileResult result = ReadOpenedFits(fits, fileSize);
    if (!result.ok())
        return result;
    // The optics as the header gives them, checked, under their own names (beside whatever
    // else of the header is kept), for the micrometres.
    const focus::FrameOptics optics = ReadOptics(fits);
    const auto keep = [&result](const char *name, const std::optional<double> &value)
    {
        if (value)
            result.keywords.emplace(name, QString::number(*value, 'g', 17).toStdString());
    };
    keep("XPIXSZ", optics.pixelSizeMicrons);
    keep("FOCALLEN", optics.focalLengthMillimetres);
    keep("APTDIA", optics.apertureMillimetres);
    return result;
}

FitsMemoryResult ReadFitsMemory(const void *data, std::size_t size)
{
    FitsMemoryResult result;
    if (data == nullptr || size == 0)
    {
        result.frame = ImageFileResult::Failure("the frame is empty");
        return result;
    }
    // cfitsio's memory driver reads whole 2880-byte FITS blocks, past the end of a buffer that
    // stops inside one (a truncated or hostile frame). Such a buffer is copied with the zeros
    // FITS pads with; the checks still see its real length, so a cut is still a cut.
    constexpr std::size_t kFitsBlock = 2880;
    std::vector<char> padded;
    const void *bytes = data;
    std::size_t visible = size;
    if (size % kFitsBlock != 0)
    {
        padded.assign(static_cast<const char *>(data), static_cast<const char *>(data) + size);
        padded.resize((size / kFitsBlock + 1) * kFitsBlock, 0);
        bytes = padded.data();
        visible = padded.size();
    }
    if (std::string problem = CheckFitsHeaderLimits(static_cast<const char *>(bytes),
                                                    std::min(visible, kMaxFitsHeaderBytes));
        !problem.empty())
    {
        result.frame = ImageFileResult::Failure(problem);
        return result;
    }
    OpenFitsFile fits(bytes, visible);
    result.frame = ReadOpenedFits(fits, static_cast<std::int64_t>(size));
    if (result.frame.ok())
        result.optics = ReadOptics(fits);
    return result;
}

} // namespace imagefiles

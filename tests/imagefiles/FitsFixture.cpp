#include "FitsFixture.h"

#include <QFile>
#include <fitsio.h>

namespace
{

fitsfile *Fits(void *file)
{
    return static_cast<fitsfile *>(file);
}

} // namespace

FitsFixture::FitsFixture(const QString &path)
{
    QFile::remove(path);
    fitsfile *file = nullptr;
    fits_create_diskfile(&file, QFile::encodeName(path).constData(), &status_);
    file_ = file;
}

FitsFixture::~FitsFixture()
{
    finish();
}

FitsFixture &FitsFixture::emptyPrimary()
{
    fits_create_img(Fits(file_), BYTE_IMG, 0, nullptr, &status_);
    return *this;
}

FitsFixture &FitsFixture::table()
{
    char name[] = "VALUE";
    char format[] = "1E";
    char *names[] = {name};
    char *formats[] = {format};
    fits_create_tbl(Fits(file_), BINARY_TBL, 4, 1, names, formats, nullptr, "STARS", &status_);
    const float values[4] = {1, 2, 3, 4};
    fits_write_col(Fits(file_), TFLOAT, 1, 1, 1, 4, const_cast<float *>(values), &status_);
    return *this;
}

FitsFixture &FitsFixture::image(int bitpix, const std::vector<long> &axes,
                                const std::vector<double> &raw, double bscale, double bzero)
{
    std::vector<long> naxes = axes;
    fits_create_img(Fits(file_), bitpix, static_cast<int>(naxes.size()), naxes.data(), &status_);
    if (bscale != 1.0 || bzero != 0.0)
    {
        fits_write_key(Fits(file_), TDOUBLE, "BSCALE", &bscale, nullptr, &status_);
        fits_write_key(Fits(file_), TDOUBLE, "BZERO", &bzero, nullptr, &status_);
        // Store the raw values as given; the header alone says how to scale them.
        fits_set_bscale(Fits(file_), 1.0, 0.0, &status_);
    }
    if (!raw.empty())
        fits_write_img(Fits(file_), TDOUBLE, 1, static_cast<LONGLONG>(raw.size()),
                       const_cast<double *>(raw.data()), &status_);
    return *this;
}

FitsFixture &FitsFixture::compressed(int type)
{
    fits_set_compression_type(Fits(file_), type, &status_);
    return *this;
}

FitsFixture &FitsFixture::stringKey(const char *name, const char *value)
{
    fits_write_key(Fits(file_), TSTRING, name, const_cast<char *>(value), nullptr, &status_);
    return *this;
}

FitsFixture &FitsFixture::intKey(const char *name, long value)
{
    fits_write_key(Fits(file_), TLONG, name, &value, nullptr, &status_);
    return *this;
}

FitsFixture &FitsFixture::realKey(const char *name, double value)
{
    fits_write_key(Fits(file_), TDOUBLE, name, &value, nullptr, &status_);
    return *this;
}

std::string FitsFixture::finish()
{
    if (file_)
    {
        fits_close_file(Fits(file_), &status_);
        file_ = nullptr;
    }
    if (status_ == 0)
        return {};
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status_, text);
    return text;
}

QByteArray HandWrittenFits(const QStringList &cards, int dataBytes)
{
    QByteArray header;
    for (const QString &card : cards)
        header += card.toLatin1().leftJustified(80, ' ', true);
    header += QByteArray("END").leftJustified(80, ' ');
    header = header.leftJustified(static_cast<int>((header.size() + 2879) / 2880 * 2880), ' ');
    return header + QByteArray(dataBytes, '\0');
}

std::vector<double> CountingValues(std::size_t count, double first)
{
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = first + static_cast<double>(i);
    return values;
}

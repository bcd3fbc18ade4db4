#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// Writes FITS test files with cfitsio, HDU by HDU, storing the raw values given (the header's
// BSCALE and BZERO are written but not applied), so that a reader's scaling is put to the test.
class FitsFixture
{
  public:
    explicit FitsFixture(const QString &path);
    ~FitsFixture();
    FitsFixture(const FitsFixture &) = delete;
    FitsFixture &operator=(const FitsFixture &) = delete;

    FitsFixture &emptyPrimary();
    FitsFixture &table();
    // `axes` as in NAXISn: width, height, then planes if any; raw values in file order.
    FitsFixture &image(int bitpix, const std::vector<long> &axes, const std::vector<double> &raw,
                       double bscale = 1.0, double bzero = 0.0);
    // The images that follow are tile-compressed with cfitsio's `type` (RICE_1, GZIP_1, ...):
    // each is stored as a binary table after the primary HDU, as cameras' .fz files are.
    FitsFixture &compressed(int type);
    FitsFixture &stringKey(const char *name, const char *value);
    FitsFixture &intKey(const char *name, long value);
    FitsFixture &realKey(const char *name, double value);

    // Closes the file; an empty string when every step worked, else cfitsio's reason.
    std::string finish();

  private:
    void *file_ = nullptr;
    int status_ = 0;
};

// A FITS file written by hand: the cards padded to 80 characters, END, the header padded to
// 2880 bytes, then `dataBytes` zero bytes. For headers no library would write.
QByteArray HandWrittenFits(const QStringList &cards, int dataBytes);

// Raw values counting up from `first` in file order: distinct for every pixel, so a value
// tells where it was read from.
std::vector<double> CountingValues(std::size_t count, double first);

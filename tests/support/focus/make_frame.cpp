// Writes an analytic frame as a PNG (16-bit, or 8-bit when stretched) and prints its truth
// as one JSON line, so that end-to-end tests can show a frame whose reading is known. OUT.fits
// (or OUT.fits.tmp, to be renamed) writes 16-bit FITS as cameras do, with header cards given as
// FITS:NAME=VALUE (a number as it stands, anything else quoted).
//   sparvel-make-frame OUT.png [name=value ...]   e.g. phiCentral=35 focusError=1.5
//   sparvel-make-frame OUT.fits focusError=0.8 FITS:FILTER=Ha FITS:FOCUSPOS=12000
#include "support/focus/AnalyticFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using focustest::AnalyticFrameLayout;

namespace
{

using Setter = std::function<void(AnalyticFrameLayout &, double)>;

std::map<QString, Setter> Setters()
{
    std::map<QString, Setter> s;
#define NUMBER(field)                                                                              \
    s[#field] = [](AnalyticFrameLayout &f, double v)                                               \
    {                                                                                              \
        f.field = v;                                                                               \
    }
#define WHOLE(field)                                                                               \
    s[#field] = [](AnalyticFrameLayout &f, double v)                                               \
    {                                                                                              \
        f.field = int(v);                                                                          \
    }
    WHOLE(width);
    WHOLE(height);
    s["crossingX"] = [](AnalyticFrameLayout &f, double v)
    {
        f.crossing.x = v;
    };
    s["crossingY"] = [](AnalyticFrameLayout &f, double v)
    {
        f.crossing.y = v;
    };
    NUMBER(phiCentral);
    NUMBER(theta);
    NUMBER(focusError);
    NUMBER(spikeSigma);
    NUMBER(spikePeak);
    NUMBER(centralPeakRatio);
    NUMBER(spikeFalloff);
    NUMBER(spikeLength);
    NUMBER(lopsidedShare);
    NUMBER(lopsidedOffset);
    s["coreOffsetX"] = [](AnalyticFrameLayout &f, double v)
    {
        f.coreOffset.x = v;
    };
    s["coreOffsetY"] = [](AnalyticFrameLayout &f, double v)
    {
        f.coreOffset.y = v;
    };
    NUMBER(corePeak);
    NUMBER(coreSigma);
    NUMBER(coreDiscRadius);
    NUMBER(coreObstruction);
    NUMBER(saturation);
    NUMBER(background);
    NUMBER(gradientX);
    NUMBER(gradientY);
    NUMBER(gain);
    NUMBER(readNoise);
    WHOLE(hotPixels);
    NUMBER(hotPixelValue);
    s["secondStarX"] = [](AnalyticFrameLayout &f, double v)
    {
        f.secondStar.x = v;
    };
    s["secondStarY"] = [](AnalyticFrameLayout &f, double v)
    {
        f.secondStar.y = v;
    };
    NUMBER(secondStarPeak);
    s["stretch8Bit"] = [](AnalyticFrameLayout &f, double v)
    {
        f.stretch8Bit = v != 0.0;
    };
    NUMBER(stretchBlack);
    NUMBER(stretchWhite);
    NUMBER(stretchGamma);
    WHOLE(jpegQuality);
    s["halfSize"] = [](AnalyticFrameLayout &f, double v)
    {
        f.halfSize = v != 0.0;
    };
    s["seed"] = [](AnalyticFrameLayout &f, double v)
    {
        f.seed = static_cast<std::uint64_t>(v);
    };
#undef NUMBER
#undef WHOLE
    return s;
}

QImage ToPicture(const focus::FocusImage &frame, bool eightBit)
{
    QImage picture(frame.width, frame.height,
                   eightBit ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16);
    for (int j = 0; j < frame.height; ++j)
        for (int i = 0; i < frame.width; ++i)
        {
            const float limit = eightBit ? 255.0f : 65535.0f;
            const float v = std::clamp(std::round(frame.at(i, j)), 0.0f, limit);
            if (eightBit)
                picture.scanLine(j)[i] = static_cast<uchar>(v);
            else
                reinterpret_cast<quint16 *>(picture.scanLine(j))[i] = static_cast<quint16>(v);
        }
    return picture;
}

QByteArray Card(const QString &name, const QString &value)
{
    bool number = false;
    value.toDouble(&number);
    const QString written =
        number ? value.rightJustified(20) : "'" + QString(value).replace("'", "''") + "'";
    return (name.leftJustified(8).left(8) + "= " + written).toLatin1().leftJustified(80, ' ', true);
}

// Unsigned 16-bit counts as BZERO 32768, big-endian, the first row at the bottom.
bool SaveFits(const focus::FocusImage &frame, const QStringList &cards, const QString &path)
{
    QByteArray header;
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QString>>{
             {"SIMPLE", "T"},
             {"BITPIX", "16"},
             {"NAXIS", "2"},
             {"NAXIS1", QString::number(frame.width)},
             {"NAXIS2", QString::number(frame.height)},
             {"BZERO", "32768"},
             {"BSCALE", "1"}})
        header += QString(name).leftJustified(8).toLatin1() + "= " +
                  QString(value).rightJustified(20).toLatin1().leftJustified(70, ' ');
    for (const QString &card : cards)
        header += Card(card.section('=', 0, 0), card.section('=', 1));
    header += QByteArray("END").leftJustified(80, ' ');
    header = header.leftJustified((header.size() + 2879) / 2880 * 2880, ' ');
    QByteArray data;
    for (int j = frame.height - 1; j >= 0; --j)
        for (int i = 0; i < frame.width; ++i)
        {
            const int v = int(std::clamp(std::round(frame.at(i, j)), 0.0f, 65535.0f)) - 32768;
            data += char((v >> 8) & 0xff);
            data += char(v & 0xff);
        }
    data = data.leftJustified((data.size() + 2879) / 2880 * 2880, '\0');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(header + data) == header.size() + data.size();
}

QJsonArray Pair(double a, double b)
{
    return QJsonArray{a, b};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
    {
        std::fputs("usage: sparvel-make-frame OUT.png [name=value ...]\n", stderr);
        return 2;
    }
    AnalyticFrameLayout frameLayout;
    const auto setters = Setters();
    QStringList cards;
    for (const QString &arg : args.mid(1))
    {
        if (arg.startsWith("FITS:"))
        {
            cards << arg.mid(5);
            continue;
        }
        const auto parts = arg.split('=');
        bool number = false;
        const double value = parts.size() == 2 ? parts[1].toDouble(&number) : 0.0;
        const auto setter = setters.find(parts[0]);
        if (!number || setter == setters.end())
        {
            std::fprintf(stderr, "sparvel-make-frame: bad setting %s\n", qPrintable(arg));
            return 2;
        }
        setter->second(frameLayout, value);
    }
    focustest::FrameTruth truth;
    const auto frame = focustest::MakeAnalyticFrame(frameLayout, &truth);
    const bool eightBit = frameLayout.stretch8Bit || frameLayout.jpegQuality > 0;
    const bool saved = args[0].contains(".fits") ? SaveFits(frame, cards, args[0])
                                                 : ToPicture(frame, eightBit).save(args[0]);
    if (!saved)
    {
        std::fprintf(stderr, "sparvel-make-frame: cannot write %s\n", qPrintable(args[0]));
        return 2;
    }
    const QJsonObject json{{"focus_error_px", truth.focusError},
                           {"phi_central", truth.phiCentral},
                           {"phi_outer", Pair(truth.phiOuter[0], truth.phiOuter[1])},
                           {"theta", truth.theta},
                           {"crossing_xy", Pair(truth.crossing.x, truth.crossing.y)},
                           {"star_xy", Pair(truth.star.x, truth.star.y)},
                           {"spike_peak_snr", truth.spikePeakSnr}};
    QTextStream(stdout) << QJsonDocument(json).toJson(QJsonDocument::Compact) << "\n";
    return 0;
}

#include "support/focus/WebPicture.h"

#include "focus/Luminance.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace focustest
{

focus::FocusImage MakeWebPicture(const WebPicturePlan &picture, FrameTruth *truth)
{
    // The frame saved before the browser scaled it: lengths divided by the scale.
    const double f = picture.browserScale;
    const int savedSide = std::max(32, int(std::lround(picture.side / f)));
    const double scale = double(picture.side) / savedSide; // exact, both axes alike
    AnalyticFrameLayout frame;
    frame.width = frame.height = savedSide;
    frame.crossing = {picture.crossing.x / scale, picture.crossing.y / scale};
    frame.phiCentral = picture.phiCentral;
    frame.theta = picture.theta;
    frame.focusError = picture.focusError / scale;
    frame.spikeSigma = std::max(0.4, picture.seeingFwhm / 2.3548 / scale);
    frame.coreSigma = std::max(1.0, 1.5 * frame.spikeSigma);
    frame.dotSpacing = picture.dotSpacing / scale;
    frame.spikeFalloff = 60.0 / scale;
    // Noise for the asked SNR: the weakest spike's peak at 40 px over the read noise.
    FrameTruth probe;
    frame.readNoise = 1.0;
    {
        AnalyticFrameLayout tiny = frame;
        tiny.width = tiny.height = 32;
        tiny.crossing = {16.0, 16.0};
        MakeAnalyticFrame(tiny, &probe);
    }
    frame.readNoise = probe.spikePeakSnr / picture.spikeSnr;
    frame.stretch8Bit = true;
    frame.seed = picture.seed;
    FrameTruth t;
    const focus::FocusImage grey = MakeAnalyticFrame(frame, &t);

    QImage saved(savedSide, savedSide, QImage::Format_RGB32);
    const double tr = picture.tint.redF(), tg = picture.tint.greenF(), tb = picture.tint.blueF();
    for (int y = 0; y < savedSide; ++y)
    {
        QRgb *row = reinterpret_cast<QRgb *>(saved.scanLine(y));
        for (int x = 0; x < savedSide; ++x)
        {
            const double v = grey.at(x, y);
            row[x] =
                qRgb(int(std::lround(v * tr)), int(std::lround(v * tg)), int(std::lround(v * tb)));
        }
    }
    const QImage shown =
        saved.scaled(picture.side, picture.side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    shown.save(&buffer, "JPG", picture.jpegQuality);
    QImage decoded;
    decoded.loadFromData(bytes, "JPG");
    decoded = decoded.convertToFormat(QImage::Format_RGB32);

    focus::FocusImage image(picture.side, picture.side);
    for (int y = 0; y < picture.side; ++y)
    {
        const QRgb *row = reinterpret_cast<const QRgb *>(decoded.constScanLine(y));
        for (int x = 0; x < picture.side; ++x)
            image.at(x, y) = float(focus::Luminance(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
    }
    if (truth)
    {
        *truth = t;
        truth->focusError = t.focusError * scale;
        truth->crossing = {t.crossing.x * scale, t.crossing.y * scale};
        truth->star = {t.star.x * scale, t.star.y * scale};
    }
    return image;
}

} // namespace focustest

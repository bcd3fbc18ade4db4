#pragma once

#include "focus/FocusImage.h"
#include "support/focus/AnalyticFrame.h"

#include <QColor>
#include <cstdint>

namespace focustest
{

// A picture of the pattern as it is put on a web page or a forum: an 8-bit crop, tinted or grey,
// scaled by a browser, saved as JPEG, read back as its luminance. Lengths are those of the
// picture as shown (after the browser's scaling).
struct WebPicturePlan
{
    int side = 240;
    double browserScale = 1.0; // the picture shown against the one saved
    int jpegQuality = 80;
    QColor tint = Qt::white; // the spikes' colour: white for broadband, red for H-alpha, ...
    double seeingFwhm = 2.5; // the spikes' width
    double dotSpacing = 0.0; // narrowband: between the dots along a spike; 0: broadband
    double phiCentral = 30.0;
    double theta = 20.0;
    double focusError = 0.0;
    focus::ImagePoint crossing{120.0, 120.0};
    double spikeSnr = 30.0; // the weakest spike's peak over the noise at 40 px, as saved
    std::uint64_t seed = 1;
};

// Needs a QGuiApplication (Qt's scaling and JPEG). The truth is in the picture's pixels.
focus::FocusImage MakeWebPicture(const WebPicturePlan &picture, FrameTruth *truth = nullptr);

} // namespace focustest

#pragma once

#include "focus/FocusImage.h"
#include "support/focus/AnalyticFrame.h"

#include <QColor>
#include <QString>

namespace focustest
{

// What capture programs and tutorials draw over a view of the pattern.
enum class Drawing
{
    Label,           // text over a spike
    Box,             // a rectangle about the star
    Crosshair,       // two lines through the star, across the frame
    CrosshairBeside, // the same, off the star
    Circle,          // a ring about the star
    Arrow,           // a line with a head, pointing at a spike
    CrossingSpikes,  // another star's spikes, straight across the pattern
};

struct DrawingPlan
{
    Drawing kind = Drawing::Label;
    QColor colour = Qt::white;
    // The label's font and point size, the box's and circle's half size, the arrow's length
    // (pixels of the frame, before any scaling).
    QString font = QStringLiteral("DejaVu Sans");
    double size = 14.0;
    int spike = 1;          // 0 central, 1 and 2 outer: what a label or an arrow lies over
    double distance = 75.0; // from the crossing, along the spike
    QString text = QStringLiteral("Luminance");
    double strokeWidth = 1.0;
};

// Draws over a frame whose values are 0 to 255 (an 8-bit view), anti-aliased as Qt draws, the
// drawing's colour turned to its luminance. Needs a QGuiApplication (fonts).
void DrawOver(focus::FocusImage &frame, const FrameTruth &truth, const DrawingPlan &drawing,
              double scale = 1.0);

const char *DrawingName(Drawing kind);

} // namespace focustest

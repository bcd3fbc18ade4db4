#pragma once

#include "focus/FocusReading.h"

#include <QMetaType>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>

namespace reading
{

// What to read: the square under the guide and the program's own pixels over it, both in
// screen device pixels, and where the star is expected (the guide's centre).
struct ReadingTarget
{
    QRect square;
    QRegion own;
    QPointF starHint;
    friend bool operator==(const ReadingTarget &, const ReadingTarget &) = default;
};

// One finished reading. Positions in the reading are screen device pixels.
struct LiveReading
{
    int requestId = 0;
    ReadingTarget target;
    bool captured = false;
    QString captureProblem; // for the user, when not captured
    focus::FocusReading reading;
    std::int64_t capturedAtMs = 0; // wall clock, milliseconds since the epoch
    // A source other than the screen (a camera) says in its own words what it read.
    QString statusWords;
};

} // namespace reading

Q_DECLARE_METATYPE(reading::ReadingTarget)
Q_DECLARE_METATYPE(reading::LiveReading)

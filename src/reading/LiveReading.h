#pragma once

#include "focus/FocusReading.h"
#include "reading/NoReadingCause.h"
#include "reading/StarCrop.h"
#include "record/ReadingRecord.h"

#include <QMetaType>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

namespace reading
{

// One of the program's own windows, by the name the user knows it by, in screen device pixels.
struct OwnWindow
{
    QString name;
    QRect frame;
    friend bool operator==(const OwnWindow &, const OwnWindow &) = default;
};

// What to read: the square under the guide and the program's own pixels over it, both in
// screen device pixels, and where the star is expected (the guide's centre). When the spikes
// do not fit in the square, the reading grows it up to `largest` (empty: no growing).
struct ReadingTarget
{
    QRect square;
    QRegion own;
    QPointF starHint;
    QRect largest;
    QVector<OwnWindow> windows; // also in `own`; named so that a cause can say which
    friend bool operator==(const ReadingTarget &, const ReadingTarget &) = default;
};

// Whether the source is still sending frames. A reading of a source that went silent or
// stopped carries no frame: the reading before it is no longer current.
enum class SourceState
{
    Reading,
    Silent,
    Stopped,
};

// What the focus error and its sigma are measured in: pixels of the screen as it shows the
// camera's frame (at whatever zoom the viewer has), or pixels of the camera's frame.
enum class ErrorUnit
{
    ScreenPixels,
    CameraPixels,
};

// "screen px", "camera px": as the window, the log and the served reading say it.
QString UnitName(ErrorUnit unit);

// One finished reading. Positions in the reading are screen device pixels (a camera's: its
// frame's pixels).
struct LiveReading
{
    int requestId = 0;
    ReadingTarget target;
    bool captured = false;
    QString captureProblem; // for the user, when not captured
    QString captureMethod;  // how the screen was read ("GDI (BitBlt)", ...), for the user
    QRect readArea;         // the square actually read, which may have grown past target.square
    focus::FocusReading reading;
    CauseOfNoReading cause;        // why there is no number; also a window partly over a reading
    std::int64_t capturedAtMs = 0; // wall clock, milliseconds since the epoch
    // A source other than the screen (a camera) says in its own words what it read.
    QString statusWords;
    SourceState source = SourceState::Reading;
    ErrorUnit unit = ErrorUnit::ScreenPixels;
    // A screen reading turned into camera pixels: the view zoom its error was divided by.
    double viewZoom = 1.0;
    // The zoom the pattern on the screen shows (each camera pixel repeated n times), if any.
    std::optional<int> zoomSeen;
    // The frame around the star, where the source's frames are worth showing (a camera's).
    std::shared_ptr<const StarCrop> crop;
    // Where the frame came from: the screen, a camera (its frame counted from 1 and the
    // focuser's position), a watched folder (the file).
    record::Source origin = record::Source::Screen;
    std::optional<int> frame;
    std::optional<int> position;
    QString file;
};

// The screen's reading in the camera's pixels, the view being at `zoom` (1 = 100 %). At 100 %
// the reading stays in screen pixels: nothing says the view is not zoomed.
void ToCameraPixels(LiveReading &result, double zoom);

} // namespace reading

Q_DECLARE_METATYPE(reading::ReadingTarget)
Q_DECLARE_METATYPE(reading::LiveReading)

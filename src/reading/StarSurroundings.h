#pragma once

#include "focus/FocusImage.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

namespace reading
{

struct OwnWindow;

// What a frame that gave no reading shows around the guide's centre, in the frame's own
// pixels: whether a star lies there and how large its image is, how far the frame reaches past
// it, and how much of the neighbourhood one of the program's windows hides. The measuring core
// says only that it failed; these say why, in terms the user can act on.
struct StarSurroundings
{
    bool starNearCentre = false;
    QPointF star;
    double starRadius = 0.0;    // where the core's light falls to the sky
    double reachFromStar = 0.0; // to the frame's nearest edge
    // Light along lines through the star, beyond its core, in noise sigmas of the best line's
    // mean: spikes, however faint, stand out here; a star without the mask's spikes does not.
    double lineLight = 0.0;
    QString coveringWindow;    // the window hiding most of the neighbourhood, if any
    double coveredShare = 0.0; // of the neighbourhood, by that window

    // The core's reading leaves out the star's image out to several of its radii; the spikes
    // need this much beyond that to be measured.
    bool SpikesLeaveFrame() const;
    bool SpikesSeen() const;
};

// hint and windows in the frame's coordinates. Without lookForStar only the windows are
// looked at: all a frame that gave a reading needs, and far cheaper.
StarSurroundings SurveySurroundings(const focus::FocusImage &frame, QPointF hint,
                                    const QVector<OwnWindow> &windows, bool lookForStar = true);

} // namespace reading

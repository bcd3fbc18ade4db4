#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <QString>

namespace focuscli
{

// The frame as a PNG with what was read drawn over it: the three lines measured (central in
// green, outer in cyan), the star's centre (yellow) and the crossing (magenta), and in red the
// pieces of the spikes that were set aside because their pixels did not follow the spikes'
// profile. Returns an empty string, or why the picture could not be written.
QString WriteExplainPicture(const focus::FocusImage &frame, const focus::FocusReading &reading,
                            const QString &path);

} // namespace focuscli

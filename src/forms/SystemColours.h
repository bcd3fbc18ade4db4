#pragma once

#include "guide/Colour.h"

#include <QColor>

// Resolves a colour to the pixel value it is drawn with: system colours through the
// desktop's palette, every other colour by its low 24 bits.
Argb ColourToArgb(TColor colour);

QColor ColourToQColor(TColor colour);

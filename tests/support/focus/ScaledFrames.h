#pragma once

#include "focus/FocusImage.h"
#include "support/focus/AnalyticFrame.h"

namespace focustest
{

// The same pattern drawn at `scale` times its size: every length of the frameShape (the spikes'
// and the core's widths, the spikes' fall-off and length, the focus error, the crossing's
// place) multiplied by it, on a frame of `side` pixels (0: the frame's size times the scale)
// centred where the frame's centre lands. The per-pixel noise and peaks stay; the truth is
// exact, as at 1x.
AnalyticFrameLayout ScaledShape(const AnalyticFrameLayout &frameShape, double scale, int side = 0);

// Bicubic resampling (Keys, a = -0.5) of the square of `side / zoom` source pixels whose
// top-left corner is at (left, top), enlarged `zoom` times to side x side pixels, as a capture
// program's zoomed view does. A source point p lands at (p - corner) * zoom; the truth is moved
// and scaled to match (the focus error scales by the zoom).
focus::FocusImage Enlarged(const focus::FocusImage &source, double zoom, focus::ImagePoint corner,
                           int side, FrameTruth *truth = nullptr);

} // namespace focustest

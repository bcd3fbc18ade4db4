#pragma once

#include "guide/Colour.h"
#include "guide/OverlayPlacement.h"
#include "guide/Raster.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <functional>

struct TPen
{
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush
{
    TColor Color = clWhite;
};

// A drawing surface with pen and brush that keep their settings between uses. It draws into
// memory; its owner puts the changed part on the screen when a drawing ends.
class TCanvas
{
  public:
    TPen Pen;
    TBrush Brush;

    // sizeSource tells the size of the control the canvas belongs to.
    explicit TCanvas(std::function<QSize()> sizeSource);

    void Clear();
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);

    // While a Drawing object lives, changes collect; when the last one ends, onDrawingEnded
    // is told so that the owner can show them at once.
    class Drawing
    {
      public:
        explicit Drawing(TCanvas &canvas);
        ~Drawing();
        Drawing(const Drawing &) = delete;
        Drawing &operator=(const Drawing &) = delete;

      private:
        TCanvas &m_canvas;
    };
    Drawing BeginDrawing() { return Drawing(*this); }
    std::function<void()> onDrawingEnded;

    const QImage &Image();
    // The pixels changed since the last call.
    QRect TakeChangedRect();
    // Every pixel that is not the key colour.
    QRegion RegionOtherThan(Argb key);

  private:
    guide::Raster Surface();
    void Changed(const guide::PixelRect &rect);

    std::function<QSize()> m_sizeSource;
    QImage m_image;
    guide::Point m_penPosition;
    // Outside m_ink every pixel holds m_background; this keeps clears and scans as small
    // as the drawing rather than the whole surface.
    Argb m_background = OpaqueWhite;
    guide::PixelRect m_ink;
    guide::PixelRect m_changed;
    int m_drawingDepth = 0;
};

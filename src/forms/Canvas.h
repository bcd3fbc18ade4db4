#pragma once

#include "guide/Colour.h"
#include "guide/OverlayPlacement.h"
#include "guide/Raster.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <functional>

class QPainter;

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

    // The whole picture, built afresh on each call: for checks rather than for showing it.
    QImage Image();
    // Paints the rect of the picture at the same place on painter's device, pixel for pixel.
    void PaintOn(QPainter &painter, const QRect &rect);
    // Copies the rect of the picture into the same place of target, which is first made the
    // picture's size, all background, if it is not.
    void CopyInto(QImage &target, const QRect &rect);
    // The pixels changed since the last call.
    QRect TakeChangedRect();
    // Every pixel that is not the key colour.
    QRegion RegionOtherThan(Argb key);

  private:
    // The picture's rectangle; the picture starts afresh, all background, when the control
    // has changed size.
    guide::PixelRect Bounds();
    // Makes the held part cover area as well; returns a view of the held part.
    guide::Raster HeldCovering(const guide::PixelRect &area);
    guide::Raster Held();
    QColor BackgroundColour() const;
    void Changed(const guide::PixelRect &rect);

    std::function<QSize()> m_sizeSource;
    QSize m_size;
    // Only the part drawn on so far is held in memory, at m_held. Everywhere else, and at
    // every held pixel outside m_ink, the picture is m_background. This keeps memory, clears
    // and scans as small as the drawing rather than the whole surface. Held pixels are
    // addressed from m_held's corner: a stroke is drawn moved by as much.
    QImage m_heldPixels;
    guide::PixelRect m_held;
    guide::Point m_penPosition;
    Argb m_background = OpaqueWhite;
    guide::PixelRect m_ink;
    guide::PixelRect m_changed;
    int m_drawingDepth = 0;
};

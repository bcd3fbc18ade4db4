#pragma once

#include "Canvas.h"
#include "Events.h"
#include "guide/PixelScale.h"

#include <QImage>
#include <QWidget>
#include <memory>

class TForm;

// A control that shows what its paint handler draws on its canvas. Drawing on the canvas
// outside a paint event reaches the screen as soon as the drawing ends.
class TPaintBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int color READ Color WRITE SetColor)

  public:
    explicit TPaintBox(QWidget *parent = nullptr);
    ~TPaintBox() override;

    TCanvas *Canvas;
    TNotifyEvent OnPaint;

    TColor Color() const { return m_color; }
    void SetColor(TColor color) { m_color = color; }
    int Width() const { return width(); }
    int Height() const { return height(); }

    guide::PixelScale Scale() const;
    // The device pixels whose colour is not the key, relative to this control.
    QRegion DeviceRegionOtherThan(Argb key);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void ShowDrawing();
    QRect TakeChangesToDevice();
    void NotifyForm();

    std::unique_ptr<TCanvas> m_canvas;
    // At a scale factor other than 1: the whole picture, and the same in device pixels.
    QImage m_logicalPixels;
    QImage m_devicePixels;
    TColor m_color = clNone;
    bool m_inPaintEvent = false;
    bool m_showing = false;
};

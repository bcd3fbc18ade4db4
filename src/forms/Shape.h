#pragma once

#include "Events.h"
#include "MouseReleaseRouting.h"
#include "guide/Colour.h"

#include <QWidget>

// A circle or rectangle outline with an optional fill. A left press keeps the mouse until
// its release; other buttons' releases count where they happen.
class TShape : public QWidget, public TReleaseTarget
{
    Q_OBJECT
    Q_PROPERTY(bool circle READ IsCircle WRITE SetCircle)
    Q_PROPERTY(int penColor READ PenColor WRITE SetPenColor)
    Q_PROPERTY(int penWidth READ PenWidth WRITE SetPenWidth)
    Q_PROPERTY(int brushColor READ BrushColor WRITE SetBrushColor)
    Q_PROPERTY(bool brushClear READ BrushClear WRITE SetBrushClear)

  public:
    explicit TShape(QWidget *parent = nullptr);

    TMouseEvent OnMouseUp;

    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int value) { move(value, y()); }
    void SetTop(int value) { move(x(), value); }
    void SetWidth(int value) { resize(value, height()); }
    void SetHeight(int value) { resize(width(), value); }

    bool IsCircle() const { return m_circle; }
    void SetCircle(bool value);
    TColor PenColor() const { return m_penColor; }
    void SetPenColor(TColor value);
    int PenWidth() const { return m_penWidth; }
    void SetPenWidth(int value);
    TColor BrushColor() const { return m_brushColor; }
    void SetBrushColor(TColor value);
    bool BrushClear() const { return m_brushClear; }
    void SetBrushClear(bool value);

    void ReleaseRoutedHere(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                           QPoint position) override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    bool m_circle = false;
    TColor m_penColor = clBlack;
    int m_penWidth = 1;
    TColor m_brushColor = clWhite;
    bool m_brushClear = false;
};

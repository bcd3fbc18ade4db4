#pragma once

#include "Events.h"
#include "guide/Colour.h"

#include <QRegion>
#include <QWidget>
#include <deque>

enum TPosition
{
    poDesigned,
    poScreenCenter,
    poMainFormCenter
};

// A top-level window with the life of a designed form: its layout loads without running any
// handler, then its creation handler runs, then it is shown in a fixed order (held-back resize,
// placement, show handler, visible). Left and Top are the outer corner of the frame; Width and
// Height the client area. Setting them takes effect at once.
class TForm : public QWidget
{
    Q_OBJECT

  public:
    TForm();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnResize;
    TCloseEvent OnClose;
    TPosition Position = poDesigned;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);

    // From now on every pixel of exactly this colour is invisible and lets the pointer
    // through; every other pixel is opaque.
    void SetColourKey(TColor key);
    bool HasColourKey() const { return m_colourKeyed; }
    // Called by the form's paint boxes whenever what they show has changed.
    void KeyedContentChanged();
    // The device pixels that the colour key leaves visible, as last given to the window.
    const QRegion &WindowShape() const { return m_windowShape; }

  protected:
    // Builds the children from the form's layout and binds the handlers afterwards.
    virtual void LoadLayout() = 0;

    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

  private:
    friend class TApplication;
    void RunCreation();
    void ShowAfterCreation();
    void PlaceByPosition();
    void SizeChanged();
    void AlignClientChildren();
    void MoveTo(int left, int top);

    int m_left = 0;
    int m_top = 0;
    // Positions set here that the window system has not confirmed yet.
    std::deque<QPoint> m_unconfirmedMoves;
    bool m_movingItself = false;
    bool m_resizeHeldBack = false;
    bool m_colourKeyed = false;
    Argb m_colourKey = 0;
    QRegion m_windowShape;
};

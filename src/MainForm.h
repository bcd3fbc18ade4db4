#pragma once

#include "forms/Form.h"
#include "forms/Timer.h"
#include "guide/GuideState.h"
#include "guide/OverlayPlacement.h"
#include "ui_MainForm.h"

// The see-through overlay on which the guide is drawn, as `guide` says, from its creation on.
class TForm1 : public TForm, public Ui_TForm1
{
    Q_OBJECT

  public:
    explicit TForm1(guide::GuideState &guide);
    ~TForm1() override;

    const guide::GuideState &Guide() const { return m_guide; }

    TTimer *Timer1 = nullptr;
    int BaseCircleWidth = 0;
    int BaseCircleHeight = 0;
    // Bounds of the overlay's corner while it is nudged; 0 until its creation.
    guide::NudgeBounds NudgeLimits;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormResize(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &CloseAction);
    void PaintBox1Paint(TObject *Sender);
    void PaintGuide(TObject *Sender, const guide::GuideState &state);
    void Timer1Timer(TObject *Sender);
    void RepositionControls();

  protected:
    void LoadLayout() override;

  private:
    void GuideChanged(guide::GuideChange change);

    guide::GuideState &m_guide;
    int m_subscription = 0;
};

extern TForm1 *Form1;

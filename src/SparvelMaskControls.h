#pragma once

#include "forms/Form.h"
#include "forms/Label.h"
#include "guide/GuideState.h"
#include "ui_SparvelMaskControls.h"

// The control panel: size, angle, colours, nudge speed and the four arrows, written to
// `guide`. Its angle sliders follow the guide when something else turns it.
class TForm2 : public TForm, public Ui_TForm2
{
    Q_OBJECT

  public:
    explicit TForm2(guide::GuideState &guide);
    ~TForm2() override;

    void FormClose(TObject *Sender, TCloseAction &CloseAction);
    void FormShow(TObject *Sender);
    void RadioGroup1Click(TObject *Sender);
    void Shape10MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape11MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape12MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape13MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape14MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape15MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape16MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape17MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape6MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape7MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape8MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Shape9MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SpeedButton1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void SpeedButton1MouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SpeedButton2MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void SpeedButton3MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void SpeedButton4MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void TrackBar1Change(TObject *Sender);
    void TrackBar2Change(TObject *Sender);
    void TrackBar3Change(TObject *Sender);

  protected:
    void LoadLayout() override;
    bool focusNextPrevChild(bool next) override;

  private:
    void ChooseColour(guide::GuidePart part, TLabel *label, TColor colour);
    void WriteAngle();
    void GuideChanged(guide::GuideChange change);
    QList<QWidget *> TabOrder() const;

    guide::GuideState &m_guide;
    int m_subscription = 0;
    bool m_followingGuide = false;
};

extern TForm2 *Form2;

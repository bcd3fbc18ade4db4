#pragma once

#include "forms/Form.h"
#include "forms/Timer.h"
#include "guide/Colour.h"
#include "ui_MainForm.h"

// Guide settings shared by the overlay and the control panel. All are 0 until the overlay's
// creation handler gives them their start values.
extern TColor CentreLineColour;
extern TColor LargeTickColour;
extern TColor SmallTickColour;
extern int NudgeDirection;
// Bounds of the overlay's corner while it is nudged.
extern int MinTop;
extern int MaxTop;
extern int MinLeft;
extern int MaxLeft;

// The see-through overlay on which the guide is drawn.
class TForm1 : public TForm, public Ui_TForm1
{
    Q_OBJECT

  public:
    TForm1();

    TTimer *Timer1 = nullptr;
    int BaseCircleWidth = 0;
    int BaseCircleHeight = 0;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormResize(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &CloseAction);
    void PaintBox1Paint(TObject *Sender);
    void Timer1Timer(TObject *Sender);
    void RepositionControls();

  protected:
    void LoadLayout() override;
};

extern TForm1 *Form1;

#include "SparvelMaskControls.h"

#include "MainForm.h"
#include "forms/Application.h"
#include "forms/Screen.h"
#include "guide/GuideGeometry.h"
#include "guide/Nudge.h"
#include "guide/OverlayPlacement.h"

#include <QRadioButton>
#include <functional>

TForm2 *Form2 = nullptr;

// The layout's child pointers start out empty rather than undefined.
TForm2::TForm2() : Ui_TForm2() {}

void TForm2::LoadLayout()
{
    setupUi(this);
    // A single fixed frame: on Windows a thin dialog frame without sizing borders.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    Position = poMainFormCenter;

    OnClose = std::bind_front(&TForm2::FormClose, this);
    OnShow = std::bind_front(&TForm2::FormShow, this);
    RadioGroup1->OnClick = std::bind_front(&TForm2::RadioGroup1Click, this);
    Shape6->OnMouseUp = std::bind_front(&TForm2::Shape6MouseUp, this);
    Shape7->OnMouseUp = std::bind_front(&TForm2::Shape7MouseUp, this);
    Shape8->OnMouseUp = std::bind_front(&TForm2::Shape8MouseUp, this);
    Shape9->OnMouseUp = std::bind_front(&TForm2::Shape9MouseUp, this);
    Shape10->OnMouseUp = std::bind_front(&TForm2::Shape10MouseUp, this);
    Shape11->OnMouseUp = std::bind_front(&TForm2::Shape11MouseUp, this);
    Shape12->OnMouseUp = std::bind_front(&TForm2::Shape12MouseUp, this);
    Shape13->OnMouseUp = std::bind_front(&TForm2::Shape13MouseUp, this);
    Shape14->OnMouseUp = std::bind_front(&TForm2::Shape14MouseUp, this);
    Shape15->OnMouseUp = std::bind_front(&TForm2::Shape15MouseUp, this);
    Shape16->OnMouseUp = std::bind_front(&TForm2::Shape16MouseUp, this);
    Shape17->OnMouseUp = std::bind_front(&TForm2::Shape17MouseUp, this);
    SpeedButton1->OnMouseDown = std::bind_front(&TForm2::SpeedButton1MouseDown, this);
    SpeedButton2->OnMouseDown = std::bind_front(&TForm2::SpeedButton2MouseDown, this);
    SpeedButton3->OnMouseDown = std::bind_front(&TForm2::SpeedButton3MouseDown, this);
    SpeedButton4->OnMouseDown = std::bind_front(&TForm2::SpeedButton4MouseDown, this);
    for (TSpeedButton *arrow : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        arrow->OnMouseUp = std::bind_front(&TForm2::SpeedButton1MouseUp, this);
    TrackBar1->OnChange = std::bind_front(&TForm2::TrackBar1Change, this);
    TrackBar2->OnChange = std::bind_front(&TForm2::TrackBar2Change, this);
    TrackBar3->OnChange = std::bind_front(&TForm2::TrackBar3Change, this);
}

void TForm2::FormShow(TObject *)
{
    // Activating the panel puts focus where the tab order starts.
    TabOrder().constFirst()->setFocus();
    RadioGroup1Click(this);
    lblCenterline->SetFontColor(CentreLineColour);
    lblLarge->SetFontColor(LargeTickColour);
    lblSmall->SetFontColor(SmallTickColour);
    const guide::Point corner = guide::ControlPanelCornerOn(Screen->Area(), Height());
    SetTop(corner.y);
    SetLeft(corner.x);
}

void TForm2::FormClose(TObject *, TCloseAction &)
{
    delete Form1->Timer1;
    Form1->Timer1 = nullptr;
    Application->Terminate();
}

// The tab order, with focus in the speed choice on the checked item as in any radio group.
// Worked out here: the speed items are made when the layout names them, after its tab stops
// were set, and would come last.
QList<QWidget *> TForm2::TabOrder() const
{
    QWidget *speed = RadioGroup1->findChildren<QRadioButton *>().value(RadioGroup1->ItemIndex());
    return {speed ? speed : RadioGroup1, TrackBar1, TrackBar2, TrackBar3};
}

bool TForm2::focusNextPrevChild(bool next)
{
    const QList<QWidget *> order = TabOrder();
    QWidget *now = focusWidget();
    int at = order.indexOf(now);
    if (at < 0 && now && now->parentWidget() == RadioGroup1)
        at = 0;
    if (at < 0)
        return TForm::focusNextPrevChild(next);
    const int count = static_cast<int>(order.size());
    order[(at + (next ? 1 : count - 1)) % count]->setFocus(next ? Qt::TabFocusReason
                                                                : Qt::BacktabFocusReason);
    return true;
}

// Nudging --------------------------------------------------------------------------------

void TForm2::RadioGroup1Click(TObject *)
{
    const int interval = guide::NudgeIntervalForSpeed(RadioGroup1->ItemIndex());
    if (interval > 0 && Form1->Timer1)
        Form1->Timer1->SetInterval(interval);
}

// Once the panel has released the timer on closing, nothing moves the overlay any more.
void TForm2::StartNudge(int direction)
{
    if (!Form1->Timer1)
        return;
    NudgeDirection = direction;
    Form1->Timer1->SetEnabled(true);
    Form1->Timer1->SetQuiet(false);
    Form1->Timer1Timer(Form1->Timer1);
}

void TForm2::SpeedButton1MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    StartNudge(guide::NudgeUp);
}

void TForm2::SpeedButton2MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    StartNudge(guide::NudgeDown);
}

void TForm2::SpeedButton3MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    StartNudge(guide::NudgeLeft);
}

void TForm2::SpeedButton4MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    StartNudge(guide::NudgeRight);
}

void TForm2::SpeedButton1MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    if (Form1->Timer1)
        Form1->Timer1->SetEnabled(false);
}

// Guide adjustments ----------------------------------------------------------------------

void TForm2::TrackBar1Change(TObject *)
{
    const int P = TrackBar1->Position();
    const guide::CircleSize size =
        guide::CircleSizeAt(P, {Form1->BaseCircleWidth, Form1->BaseCircleHeight});
    Form1->Shape1->SetWidth(size.width);
    Form1->Shape1->SetHeight(size.height);
    Form1->RepositionControls();
    Form1->PaintBox1Paint(Form1->PaintBox1);
}

void TForm2::TrackBar2Change(TObject *)
{
    // Reports itself, and so redraws, only when fine was off 0.
    TrackBar3->SetPosition(0);
    Form1->PaintBox1Paint(Form1->PaintBox1);
}

void TForm2::TrackBar3Change(TObject *)
{
    Form1->PaintBox1Paint(Form1->PaintBox1);
}

void TForm2::ChooseColour(TColor &variable, TLabel *label, TColor colour)
{
    variable = colour;
    label->SetFontColor(colour);
    Form1->PaintBox1Paint(Form1->PaintBox1);
}

void TForm2::Shape6MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(CentreLineColour, lblCenterline, clRed);
}

void TForm2::Shape7MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(CentreLineColour, lblCenterline, clBlue);
}

void TForm2::Shape8MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(CentreLineColour, lblCenterline, clAqua);
}

void TForm2::Shape9MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(CentreLineColour, lblCenterline, clLime);
}

void TForm2::Shape10MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(LargeTickColour, lblLarge, clRed);
}

void TForm2::Shape11MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(LargeTickColour, lblLarge, clBlue);
}

void TForm2::Shape12MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(LargeTickColour, lblLarge, clAqua);
}

void TForm2::Shape13MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(LargeTickColour, lblLarge, clLime);
}

void TForm2::Shape14MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(SmallTickColour, lblSmall, clRed);
}

void TForm2::Shape15MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(SmallTickColour, lblSmall, clBlue);
}

void TForm2::Shape16MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(SmallTickColour, lblSmall, clAqua);
}

void TForm2::Shape17MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(SmallTickColour, lblSmall, clLime);
}

#include "SparvelMaskControls.h"

#include "forms/Application.h"
#include "forms/Screen.h"
#include "guide/Nudge.h"
#include "guide/OverlayPlacement.h"

#include <QRadioButton>
#include <functional>

TForm2 *Form2 = nullptr;

// The layout's child pointers start out empty rather than undefined.
TForm2::TForm2(guide::GuideState &guide) : Ui_TForm2(), m_guide(guide)
{
    m_subscription = m_guide.Subscribe(std::bind_front(&TForm2::GuideChanged, this));
}

TForm2::~TForm2()
{
    m_guide.Unsubscribe(m_subscription);
}

// Turned from elsewhere (the focus reading), the sliders show the new angle without writing
// it back: the guide has drawn it already.
void TForm2::GuideChanged(guide::GuideChange change)
{
    if (change != guide::GuideChange::Angle || !TrackBar2 || !TrackBar3)
        return;
    m_followingGuide = true;
    TrackBar2->SetPosition(m_guide.Coarse());
    TrackBar3->SetPosition(m_guide.FineTenths());
    m_followingGuide = false;
}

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
    lblCenterline->SetFontColor(m_guide.Colour(guide::GuidePart::CentreLine));
    lblLarge->SetFontColor(m_guide.Colour(guide::GuidePart::LargeTicks));
    lblSmall->SetFontColor(m_guide.Colour(guide::GuidePart::SmallTicks));
    const guide::Point corner = guide::ControlPanelCornerOn(Screen->Area(), Height());
    SetTop(corner.y);
    SetLeft(corner.x);
}

void TForm2::FormClose(TObject *, TCloseAction &)
{
    m_guide.PutAway();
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
    m_guide.SetNudgeSpeed(RadioGroup1->ItemIndex());
}

void TForm2::SpeedButton1MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    m_guide.StartNudge(guide::NudgeUp);
}

void TForm2::SpeedButton2MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    m_guide.StartNudge(guide::NudgeDown);
}

void TForm2::SpeedButton3MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    m_guide.StartNudge(guide::NudgeLeft);
}

void TForm2::SpeedButton4MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    m_guide.StartNudge(guide::NudgeRight);
}

void TForm2::SpeedButton1MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    m_guide.StopNudge();
}

// Guide adjustments ----------------------------------------------------------------------

void TForm2::TrackBar1Change(TObject *)
{
    m_guide.SetSizeStep(TrackBar1->Position());
}

// Both sliders as they stand, so that fine's report from within a coarse step writes the new
// coarse angle too.
void TForm2::WriteAngle()
{
    m_guide.SetAngle(TrackBar2->Position(), TrackBar3->Position());
}

void TForm2::TrackBar2Change(TObject *)
{
    if (m_followingGuide)
        return;
    // Reports itself, and so writes and redraws, only when fine was off 0.
    TrackBar3->SetPosition(0);
    WriteAngle();
}

void TForm2::TrackBar3Change(TObject *)
{
    if (!m_followingGuide)
        WriteAngle();
}

void TForm2::ChooseColour(guide::GuidePart part, TLabel *label, TColor colour)
{
    label->SetFontColor(colour);
    m_guide.SetColour(part, colour);
}

void TForm2::Shape6MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::CentreLine, lblCenterline, clRed);
}

void TForm2::Shape7MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::CentreLine, lblCenterline, clBlue);
}

void TForm2::Shape8MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::CentreLine, lblCenterline, clAqua);
}

void TForm2::Shape9MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::CentreLine, lblCenterline, clLime);
}

void TForm2::Shape10MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::LargeTicks, lblLarge, clRed);
}

void TForm2::Shape11MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::LargeTicks, lblLarge, clBlue);
}

void TForm2::Shape12MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::LargeTicks, lblLarge, clAqua);
}

void TForm2::Shape13MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::LargeTicks, lblLarge, clLime);
}

void TForm2::Shape14MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::SmallTicks, lblSmall, clRed);
}

void TForm2::Shape15MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::SmallTicks, lblSmall, clBlue);
}

void TForm2::Shape16MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::SmallTicks, lblSmall, clAqua);
}

void TForm2::Shape17MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    ChooseColour(guide::GuidePart::SmallTicks, lblSmall, clLime);
}

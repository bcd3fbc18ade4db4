#include "MainForm.h"

#include "SparvelMaskControls.h"
#include "forms/Screen.h"
#include "guide/GuideGeometry.h"
#include "guide/Nudge.h"
#include "guide/OverlayPlacement.h"

#include <functional>

TColor CentreLineColour = 0;
TColor LargeTickColour = 0;
TColor SmallTickColour = 0;
int NudgeDirection = 0;
int MinTop = 0;
int MaxTop = 0;
int MinLeft = 0;
int MaxLeft = 0;

TForm1 *Form1 = nullptr;

// The layout's child pointers start out empty rather than undefined.
TForm1::TForm1() : Ui_TForm1() {}

void TForm1::LoadLayout()
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    Position = poScreenCenter;
    Timer1 = new TTimer(this);
    // Until an arrow gives a direction a tick moves nothing, so it need not wake the program.
    Timer1->SetQuiet(NudgeDirection == guide::NudgeNone);

    OnCreate = std::bind_front(&TForm1::FormCreate, this);
    OnShow = std::bind_front(&TForm1::FormShow, this);
    OnResize = std::bind_front(&TForm1::FormResize, this);
    OnClose = std::bind_front(&TForm1::FormClose, this);
    PaintBox1->OnPaint = std::bind_front(&TForm1::PaintBox1Paint, this);
    Timer1->OnTimer = std::bind_front(&TForm1::Timer1Timer, this);
}

void TForm1::FormCreate(TObject *)
{
    BaseCircleWidth = 223;
    Shape1->SetWidth(BaseCircleWidth);
    BaseCircleHeight = 201;
    Shape1->SetHeight(BaseCircleHeight);

    const guide::OverlayLayout layout = guide::OverlayLayoutOn(Screen->Area());
    SetHeight(layout.side);
    SetWidth(Height());
    SetTop(layout.top);
    SetLeft(layout.left);
    MinTop = layout.bounds.minTop;
    MaxTop = layout.bounds.maxTop;
    MinLeft = layout.bounds.minLeft;
    MaxLeft = layout.bounds.maxLeft;

    CentreLineColour = clRed;
    LargeTickColour = clRed;
    SmallTickColour = clLime;
}

void TForm1::FormShow(TObject *)
{
    SetColourKey(clWhite);
    RepositionControls();
}

void TForm1::FormResize(TObject *)
{
    RepositionControls();
}

void TForm1::FormClose(TObject *, TCloseAction &) {}

void TForm1::RepositionControls()
{
    Shape1->SetLeft(Width() / 2 - Shape1->Width() / 2);
    Shape1->SetTop(Height() / 2 - Shape1->Height() / 2);
}

void TForm1::PaintBox1Paint(TObject *Sender)
{
    // Drawn outside a paint event, the new guide goes on the screen as this call ends.
    const TCanvas::Drawing drawing = PaintBox1->Canvas->BeginDrawing();
    TCanvas *Canvas = PaintBox1->Canvas;
    const auto *box = qobject_cast<TPaintBox *>(Sender);

    // Without a control panel the guide stands at angle 0.
    const bool panel = Form2 != nullptr && Form2->TrackBar2 != nullptr;
    const int c = panel ? Form2->TrackBar2->Position() : 0;
    const int f = panel ? Form2->TrackBar3->Position() : 0;
    const int R = Shape1->Height() / 2;
    const int L = Shape1->Width() / 2;
    const int cx = PaintBox1->Width() / 2;
    const int cy = PaintBox1->Height() / 2;

    Canvas->Clear();
    Canvas->Brush.Color = box ? box->Color() : PaintBox1->Color();
    Canvas->Pen.Width = 2;

    for (int k = 0; k < guide::DirectionCount; ++k)
    {
        const bool large = guide::IsLargeDirection(k);
        Canvas->MoveTo(cx, cy);
        Canvas->Pen.Color = large ? LargeTickColour : SmallTickColour;
        const int r = large ? R + 10 : R + 5;
        const guide::Offset d = guide::DirectionOffset(r, c, f, k);
        if (guide::HasSpoke(k))
            Canvas->LineTo(cx + d.dx, cy + d.dy);
    }

    // Erase each spoke from the centre out, leaving only its tick around the radius.
    Canvas->Pen.Color = clWindow;
    for (int k = 0; k < guide::DirectionCount; ++k)
    {
        const bool large = guide::IsLargeDirection(k);
        Canvas->MoveTo(cx, cy);
        const int r = large ? R - 10 : R - 5;
        const guide::Offset d = guide::DirectionOffset(r, c, f, k);
        Canvas->Pen.Width = 4;
        Canvas->LineTo(cx + d.dx, cy + d.dy);
    }

    Canvas->Pen.Color = CentreLineColour;
    Canvas->Pen.Width = 2;

    const guide::Offset line = guide::PolarOffset(L, guide::AngleRadians(f, c + 90));
    Canvas->MoveTo(cx, cy);
    Canvas->LineTo(cx + line.dx, cy + line.dy);
    Canvas->MoveTo(cx, cy);
    Canvas->LineTo(cx - line.dx, cy - line.dy);

    const guide::Offset bar = guide::PolarOffset(10, guide::AngleRadians(f, c));
    Canvas->MoveTo(cx, cy);
    Canvas->LineTo(cx + bar.dx, cy + bar.dy);
    Canvas->MoveTo(cx, cy);
    Canvas->LineTo(cx - bar.dx, cy - bar.dy);
}

void TForm1::Timer1Timer(TObject *)
{
    const guide::NudgeBounds bounds{MinTop, MaxTop, MinLeft, MaxLeft};
    const guide::Point next = guide::NudgeStep(NudgeDirection, {Left(), Top()}, bounds);
    if (next.y != Top())
        SetTop(next.y);
    if (next.x != Left())
        SetLeft(next.x);
}

#include "MainForm.h"

#include "forms/Screen.h"
#include "guide/GuideGeometry.h"
#include "guide/Nudge.h"
#include "guide/OverlayPlacement.h"

#include <functional>

TForm1 *Form1 = nullptr;

// The layout's child pointers start out empty rather than undefined.
TForm1::TForm1(guide::GuideState &guide) : Ui_TForm1(), m_guide(guide) {}

TForm1::~TForm1()
{
    m_guide.Unsubscribe(m_subscription);
}

void TForm1::LoadLayout()
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    Position = poScreenCenter;
    Timer1 = new TTimer(this);
    // Until an arrow gives a direction a tick moves nothing, so it need not wake the program.
    Timer1->SetQuiet(m_guide.NudgeDirection() == guide::NudgeNone);

    OnCreate = std::bind_front(&TForm1::FormCreate, this);
    OnShow = std::bind_front(&TForm1::FormShow, this);
    OnResize = std::bind_front(&TForm1::FormResize, this);
    OnClose = std::bind_front(&TForm1::FormClose, this);
    PaintBox1->OnPaint = std::bind_front(&TForm1::PaintBox1Paint, this);
    Timer1->OnTimer = std::bind_front(&TForm1::Timer1Timer, this);
}

void TForm1::FormCreate(TObject *)
{
    BaseCircleWidth = guide::StartCircle.width;
    Shape1->SetWidth(BaseCircleWidth);
    BaseCircleHeight = guide::StartCircle.height;
    Shape1->SetHeight(BaseCircleHeight);

    const guide::OverlayLayout layout = guide::OverlayLayoutOn(Screen->Area());
    SetHeight(layout.side);
    SetWidth(Height());
    SetTop(layout.top);
    SetLeft(layout.left);
    NudgeLimits = layout.bounds;

    // Given before the overlay follows the guide, so that they draw nothing yet.
    m_guide.SetColour(guide::GuidePart::CentreLine, clRed);
    m_guide.SetColour(guide::GuidePart::LargeTicks, clRed);
    m_guide.SetColour(guide::GuidePart::SmallTicks, clLime);
    m_subscription = m_guide.Subscribe(std::bind_front(&TForm1::GuideChanged, this));
}

void TForm1::GuideChanged(guide::GuideChange change)
{
    switch (change)
    {
    case guide::GuideChange::Size:
    {
        const guide::CircleSize size =
            guide::CircleSizeAt(m_guide.SizeStep(), {BaseCircleWidth, BaseCircleHeight});
        Shape1->SetWidth(size.width);
        Shape1->SetHeight(size.height);
        RepositionControls();
        PaintBox1Paint(PaintBox1);
        break;
    }
    case guide::GuideChange::Angle:
    case guide::GuideChange::Colour:
        PaintBox1Paint(PaintBox1);
        break;
    case guide::GuideChange::NudgeSpeed:
    {
        const int interval = guide::NudgeIntervalForSpeed(m_guide.NudgeSpeed());
        if (interval > 0 && Timer1)
            Timer1->SetInterval(interval);
        break;
    }
    case guide::GuideChange::NudgeStarted:
        if (!Timer1)
            break;
        Timer1->SetEnabled(true);
        Timer1->SetQuiet(false);
        Timer1Timer(Timer1);
        break;
    case guide::GuideChange::NudgeStopped:
        if (Timer1)
            Timer1->SetEnabled(false);
        break;
    case guide::GuideChange::PutAway:
        // With the timer gone, nothing moves the overlay any more.
        delete Timer1;
        Timer1 = nullptr;
        break;
    }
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
    PaintGuide(Sender, m_guide);
}

void TForm1::PaintGuide(TObject *Sender, const guide::GuideState &state)
{
    // Drawn outside a paint event, the new guide goes on the screen as this call ends.
    const TCanvas::Drawing drawing = PaintBox1->Canvas->BeginDrawing();
    TCanvas *Canvas = PaintBox1->Canvas;
    const auto *box = qobject_cast<TPaintBox *>(Sender);

    const int c = state.Coarse();
    const int f = state.FineTenths();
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
        Canvas->Pen.Color =
            state.Colour(large ? guide::GuidePart::LargeTicks : guide::GuidePart::SmallTicks);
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

    Canvas->Pen.Color = state.Colour(guide::GuidePart::CentreLine);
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
    const guide::Point next =
        guide::NudgeStep(m_guide.NudgeDirection(), {Left(), Top()}, NudgeLimits);
    if (next.y != Top())
        SetTop(next.y);
    if (next.x != Left())
        SetLeft(next.x);
}

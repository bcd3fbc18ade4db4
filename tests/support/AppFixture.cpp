#include "AppFixture.h"

#include <QCoreApplication>
#include <QEventLoop>

guide::Point CreatedAt;
int SharedVariablesBeforeCreation = -1;

QStringList &HandlerLog()
{
    static QStringList log;
    return log;
}

namespace
{
template <class Handler> Handler Recorded(const QString &name, Handler handler)
{
    return [name, handler](auto... args)
    {
        HandlerLog() << name;
        if (handler)
            handler(args...);
    };
}

class RecordingForm1 : public TForm1
{
  public:
    using TForm1::TForm1;

  protected:
    void LoadLayout() override
    {
        HandlerLog() << (Form1 == this ? "Form1.layout" : "Form1.layout before Form1 was assigned");
        TForm1::LoadLayout();
        OnCreate = [this, create = OnCreate](TObject *sender)
        {
            HandlerLog() << "Form1.FormCreate";
            const guide::GuideState &state = Guide();
            SharedVariablesBeforeCreation = state.Colour(guide::GuidePart::CentreLine) |
                                            state.Colour(guide::GuidePart::LargeTicks) |
                                            state.Colour(guide::GuidePart::SmallTicks) |
                                            NudgeLimits.minTop | NudgeLimits.maxTop |
                                            NudgeLimits.minLeft | NudgeLimits.maxLeft |
                                            state.NudgeDirection();
            create(sender);
            CreatedAt = {Left(), Top()};
        };
        OnResize = Recorded("Form1.FormResize", OnResize);
        OnShow = Recorded("Form1.FormShow", OnShow);
        OnClose = Recorded("Form1.FormClose", OnClose);
        PaintBox1->OnPaint = Recorded("Form1.PaintBox1Paint", PaintBox1->OnPaint);
    }
};

class RecordingForm2 : public TForm2
{
  public:
    using TForm2::TForm2;

  protected:
    void LoadLayout() override
    {
        HandlerLog() << (Form2 == this ? "Form2.layout" : "Form2.layout before Form2 was assigned");
        TForm2::LoadLayout();
        OnShow = Recorded("Form2.FormShow", OnShow);
        OnClose = Recorded("Form2.FormClose", OnClose);
    }
};
} // namespace

AppFixture::AppFixture()
{
    HandlerLog().clear();
    m_application = std::make_unique<TApplication>();
    Application->Initialize();
    Application->CreateForm<RecordingForm1>(Form1, guideState);
    Application->CreateForm<RecordingForm2>(Form2, guideState);
    TCanvas *canvas = Form1->PaintBox1->Canvas;
    canvas->onDrawingEnded = [this, canvas, show = canvas->onDrawingEnded]
    {
        draws.push_back({guideState.Coarse(), guideState.FineTenths()});
        show();
    };
}

AppFixture::~AppFixture()
{
    m_application.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

QImage AppFixture::Picture() const
{
    return Form1->PaintBox1->Canvas->Image().copy();
}

QImage AppFixture::FreshPicture() const
{
    TPaintBox *box = Form1->PaintBox1;
    TCanvas fresh([box] { return box->size(); });
    fresh.Brush.Color = box->Color();
    TCanvas *kept = box->Canvas;
    box->Canvas = &fresh;
    Form1->PaintBox1Paint(box);
    box->Canvas = kept;
    return fresh.Image().copy();
}

live::GuideWindows AppFixture::Windows()
{
    return {Form1, Form2,
            []
            {
                return Form1->WindowShape();
            }};
}

void AppFixture::ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

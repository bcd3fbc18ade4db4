#include "GuideInvariants.h"

#include "NonWhiteRegion.h"
#include "guide/GuideGeometry.h"
#include "support/AppFixture.h"

#include <QScreen>

namespace
{
QString Mismatch(const QImage &actual, const QImage &expected, const char *what)
{
    if (actual.size() != expected.size())
        return QStringLiteral("%1 is %2x%3, a full redraw %4x%5")
            .arg(what)
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    int differing = 0;
    QPoint first;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                first = {x, y};
    return QStringLiteral("%1 differs from a full redraw in %2 pixels, first at (%3, %4): "
                          "%5 instead of %6")
        .arg(what)
        .arg(differing)
        .arg(first.x())
        .arg(first.y())
        .arg(actual.pixel(first), 8, 16, QChar('0'))
        .arg(expected.pixel(first), 8, 16, QChar('0'));
}

// A person sees the window's pixels only inside its shape; the rest shows what lies behind.
QString VisibleMismatch(const QImage &window, const QRegion &shape, const QImage &expected)
{
    const QImage shown = window.convertToFormat(QImage::Format_RGB32);
    if (shown.size() != expected.size())
        return Mismatch(shown, expected, "what the screen shows");
    for (const QRect &r : shape)
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            const auto *seen = reinterpret_cast<const QRgb *>(shown.constScanLine(y)) + r.left();
            const auto *drawn =
                reinterpret_cast<const QRgb *>(expected.constScanLine(y)) + r.left();
            for (int i = 0; i < r.width(); ++i)
                if (seen[i] != drawn[i])
                    return QStringLiteral("the screen shows %1 at (%2, %3), a full redraw %4")
                        .arg(seen[i], 8, 16, QChar('0'))
                        .arg(r.left() + i)
                        .arg(y)
                        .arg(drawn[i], 8, 16, QChar('0'));
        }
    return {};
}

QString Joined(std::initializer_list<QString> faults)
{
    QStringList found;
    for (const QString &fault : faults)
        if (!fault.isEmpty())
            found << fault;
    return found.join(QStringLiteral("; "));
}
} // namespace

GuideInvariants::GuideInvariants(AppFixture &app) : m_app(app)
{
    Form2->TrackBar2->OnChange = [this, report = Form2->TrackBar2->OnChange](TObject *sender)
    {
        report(sender);
        ++m_coarseReports;
        const int fine = Form2->TrackBar3->Position();
        if (fine != 0 && m_fineAfterCoarse.isEmpty())
            m_fineAfterCoarse = QStringLiteral("fine is %1 after a coarse report").arg(fine);
    };
}

QString GuideInvariants::State(Qt::MouseButtons held) const
{
    return Joined({m_fineAfterCoarse, Placement(), Colours(), Speed(), GuideSize(), Nudge(held)});
}

QString GuideInvariants::Placement() const
{
    const int left = Form1->Left();
    const int top = Form1->Top();
    if (top < Form1->NudgeLimits.minTop || top > Form1->NudgeLimits.maxTop ||
        left < Form1->NudgeLimits.minLeft || left > Form1->NudgeLimits.maxLeft)
        return QStringLiteral("overlay corner (%1, %2) outside left %3..%4, top %5..%6")
            .arg(left)
            .arg(top)
            .arg(Form1->NudgeLimits.minLeft)
            .arg(Form1->NudgeLimits.maxLeft)
            .arg(Form1->NudgeLimits.minTop)
            .arg(Form1->NudgeLimits.maxTop);
    if (Form1->pos() != QPoint(left, top))
        return QStringLiteral("overlay window at (%1, %2), its corner says (%3, %4)")
            .arg(Form1->x())
            .arg(Form1->y())
            .arg(left)
            .arg(top);
    return {};
}

QString GuideInvariants::Colours() const
{
    const struct
    {
        const char *name;
        TColor variable;
        const TLabel *label;
    } pairs[] = {
        {"centre line", Form1->Guide().Colour(guide::GuidePart::CentreLine), Form2->lblCenterline},
        {"large ticks", Form1->Guide().Colour(guide::GuidePart::LargeTicks), Form2->lblLarge},
        {"small ticks", Form1->Guide().Colour(guide::GuidePart::SmallTicks), Form2->lblSmall}};
    for (const auto &pair : pairs)
    {
        const bool offered = pair.variable == clRed || pair.variable == clBlue ||
                             pair.variable == clAqua || pair.variable == clLime;
        if (!offered || pair.label->FontColor() != pair.variable)
            return QStringLiteral("%1 colour %2, its label shows %3")
                .arg(pair.name)
                .arg(pair.variable, 6, 16, QChar('0'))
                .arg(pair.label->FontColor(), 6, 16, QChar('0'));
    }
    return {};
}

QString GuideInvariants::Speed() const
{
    const int periods[] = {50, 20, 1};
    const int choice = Form2->RadioGroup1->ItemIndex();
    if (choice < 0 || choice > 2)
        return QStringLiteral("no speed chosen (%1)").arg(choice);
    if (Form1->Timer1 && Form1->Timer1->Interval() != periods[choice])
        return QStringLiteral("speed %1 chosen, the timer ticks every %2 ms")
            .arg(choice)
            .arg(Form1->Timer1->Interval());
    return {};
}

// The circle follows the size slider and stays centred, whichever way the slider moved.

QString GuideInvariants::GuideSize() const
{
    const guide::CircleSize expected =
        guide::CircleSizeAt(Form2->TrackBar1->Position(), {223, 201});
    const QSize size = Form1->Shape1->size();
    const QPoint centred(Form1->Width() / 2 - size.width() / 2,
                         Form1->Height() / 2 - size.height() / 2);
    if (size != QSize(expected.width, expected.height) || Form1->Shape1->pos() != centred)
        return QStringLiteral("size slider at %1, circle %2x%3 at (%4, %5)")
            .arg(Form2->TrackBar1->Position())
            .arg(size.width())
            .arg(size.height())
            .arg(Form1->Shape1->x())
            .arg(Form1->Shape1->y());
    return {};
}

// Once an arrow has set a direction, the overlay may only keep moving while a button is down.
QString GuideInvariants::Nudge(Qt::MouseButtons held) const
{
    if (Form1->Guide().NudgeDirection() != 0 && held == Qt::NoButton && Form1->Timer1 &&
        Form1->Timer1->Enabled())
        return QStringLiteral("the overlay keeps nudging (direction %1) with every button up")
            .arg(Form1->Guide().NudgeDirection());
    return {};
}

QString GuideInvariants::PictureAndShape() const
{
    const QImage fresh = m_app.FreshPicture();
    const QImage picture = m_app.Picture();
    if (picture != fresh)
        return Mismatch(picture, fresh, "the overlay's picture");
    const QRegion strokes = NonWhiteRegion(fresh);
    const QRegion wrong = Form1->mask().xored(strokes);
    if (!wrong.isEmpty())
        return QStringLiteral("the see-through shape is wrong in %1 rectangles around (%2, %3)")
            .arg(wrong.rectCount())
            .arg(wrong.boundingRect().x())
            .arg(wrong.boundingRect().y());
    // Outside the shape, which has just been found to be the strokes, a full redraw is white
    // and the screen shows what lies behind the window.
    return VisibleMismatch(Form1->screen()->grabWindow(Form1->winId()).toImage(), Form1->mask(),
                           fresh);
}

#include "support/AppFixture.h"
#include "support/Pictures.h"

#include <QTest>

namespace
{
constexpr QRgb White = 0xFFFFFFFFu;

// What the overlay shows, in device pixels.
QImage Shown()
{
    return Form1->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
} // namespace

// Run with QT_SCALE_FACTOR set: the colour key must hold pixel for pixel on the device.
class ScalingTest : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        QTRY_VERIFY(!HandlerLog().filter("Paint").isEmpty());
    }
    void cleanup() { m_app.reset(); }

    void shownPixelsAreKeyOrStrokeColours();
    void shapeIsExactlyTheNonKeyDevicePixels();
    void guideKeepsItsApparentSize();

  private:
    std::unique_ptr<AppFixture> m_app;
};

void ScalingTest::shownPixelsAreKeyOrStrokeColours()
{
    Form2->Shape8->OnMouseUp(Form2->Shape8, TMouseButton::mbLeft, {}, 0, 0);
    Form2->TrackBar2->SetPosition(33);
    Form2->TrackBar3->SetPosition(7);
    const QImage shown = Shown();
    const qreal factor = Form1->devicePixelRatioF();
    QCOMPARE(shown.size(), QSize(int(Form1->width() * factor), int(Form1->height() * factor)));
    const QSet<QRgb> allowed{White, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FFFFu};
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            QVERIFY2(allowed.contains(shown.pixel(x, y) | 0xFF000000u),
                     qPrintable(QStringLiteral("blended pixel at %1,%2").arg(x).arg(y)));
}

void ScalingTest::shapeIsExactlyTheNonKeyDevicePixels()
{
    for (int position : {30, 0, 100, 57})
    {
        Form2->TrackBar1->SetPosition(position);
        Form2->TrackBar2->SetPosition(position);
        QVERIFY2(Form1->WindowShape().xored(NonWhite(Shown())).isEmpty(),
                 qPrintable(QString::number(position)));
    }
}

void ScalingTest::guideKeepsItsApparentSize()
{
    // The centre line is 2 * 111 logical pixels plus its caps, whatever the factor.
    const QRect guide = Form1->WindowShape().boundingRect();
    const qreal factor = Form1->devicePixelRatioF();
    QVERIFY2(qAbs(guide.height() - 225 * factor) <= 2 * factor + 1,
             qPrintable(QStringLiteral("%1 at %2").arg(guide.height()).arg(factor)));
}

QTEST_MAIN(ScalingTest)
#include "tst_Scaling.moc"

#include "capture/PortalScreenCapture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

// Run with no session bus to be reached: the capture must say why it reads nothing, and keep
// saying it, rather than hang or crash.
class PortalWithoutBusTest : public QObject
{
    Q_OBJECT

  private slots:
    void SaysThereIsNoPortal();
};

void PortalWithoutBusTest::SaysThereIsNoPortal()
{
    QTemporaryDir dir;
    capture::PortalScreenCapture screen(
        QSize(1280, 800), capture::ScreenCastToken(dir.filePath(QStringLiteral("t.conf"))));
    for (int i = 0; i < 2; ++i)
    {
        const capture::CapturedFrame frame = screen.Grab(QRect(100, 100, 128, 128));
        QVERIFY(!frame.ok);
        QVERIFY2(frame.problem.startsWith(
                     QStringLiteral("Capture not possible: this Wayland desktop has no "
                                    "screen-cast portal")),
                 qPrintable(frame.problem));
        QVERIFY(frame.image.empty());
    }
}

QTEST_GUILESS_MAIN(PortalWithoutBusTest)
#include "tst_PortalWithoutBus.moc"

// A build without the portal capture (no libpipewire when it was built) must say so where the
// user meets it, in a Wayland session: of the build, not of the program, which reads there
// when built with it. The capture's chooser is compiled here without that part.
#include "capture/OpenScreenCapture.h"

#include <QTest>

class CaptureWithoutPortalTest : public QObject
{
    Q_OBJECT

  private slots:
    void namesWhatTheBuildLacks();
};

void CaptureWithoutPortalTest::namesWhatTheBuildLacks()
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    QString whyNot;
    QVERIFY(!capture::OpenScreenCapture(whyNot));
    QVERIFY2(whyNot.contains("this build has no Wayland capture"), qPrintable(whyNot));
    QVERIFY2(whyNot.contains("built without libpipewire"), qPrintable(whyNot));
}

QTEST_APPLESS_MAIN(CaptureWithoutPortalTest)
#include "tst_CaptureWithoutPortal.moc"

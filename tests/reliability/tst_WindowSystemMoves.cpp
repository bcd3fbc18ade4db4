#include "PanelInput.h"
#include "QuietMaskWarnings.h"
#include "support/AppFixture.h"

#include <QTest>
#include <QWindow>

// A person can move the borderless overlay without the program: most X11 window managers
// move any window on Alt+drag, or from the window menu. Moving it through its native window
// here takes the same way into the program as such a move does.
class WindowSystemMovesTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void overlayMovedByTheWindowManagerIsNudgedFromWhereItIs_data();
    void overlayMovedByTheWindowManagerIsNudgedFromWhereItIs();

  private:
    std::unique_ptr<QuietMaskWarnings> m_quiet;
    std::unique_ptr<AppFixture> m_app;
};

void WindowSystemMovesTest::init()
{
    m_quiet = std::make_unique<QuietMaskWarnings>();
    m_app = std::make_unique<AppFixture>();
    QTRY_VERIFY(!m_app->draws.empty());
}

void WindowSystemMovesTest::cleanup()
{
    m_app.reset();
    m_quiet.reset();
}

void WindowSystemMovesTest::overlayMovedByTheWindowManagerIsNudgedFromWhereItIs_data()
{
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QPoint>("step");
    QTest::newRow("right") << "SpeedButton4" << QPoint(1, 0);
    QTest::newRow("up") << "SpeedButton1" << QPoint(0, -1);
}

void WindowSystemMovesTest::overlayMovedByTheWindowManagerIsNudgedFromWhereItIs()
{
    QFETCH(QString, arrow);
    QFETCH(QPoint, step);
    const QPoint movedTo = Form1->pos() + QPoint(-200, 100);
    Form1->windowHandle()->setPosition(movedTo);
    AppFixture::ProcessEvents();
    QCOMPARE(Form1->pos(), movedTo);
    QCOMPARE(QPoint(Form1->Left(), Form1->Top()), movedTo);

    const QWidget *button = Form2->findChild<QWidget *>(arrow);
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {}, PanelInput::CentreOf(button));
    // One pixel from where the person left it, not from where the program last put it.
    QCOMPARE(Form1->pos(), movedTo + step);
}

QTEST_MAIN(WindowSystemMovesTest)
#include "tst_WindowSystemMoves.moc"

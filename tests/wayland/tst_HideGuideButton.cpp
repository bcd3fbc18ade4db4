/*
 * Checks when clicks pass through the guide to the program below, and the button that hides the
 * guide where they do not. The decision is tested as a table of session type, Wayland display and
 * Qt platform, without touching the real session. The button tests work on Form1, the guide, and
 * Form2, the panel that carries the button, with a new AppFixture around each test.
 */
#include "support/AppFixture.h"
#include "wayland/DesktopClickThrough.h"
#include "wayland/HideGuideButton.h"

#include <QTest>

using wayland::ClickThrough;

class HideGuideButtonTest : public QObject
{
    Q_OBJECT

  private slots:
    void WhereClicksPass_data();
    void WhereClicksPass();
    // QtTest calls this before every test function, and before every row of a table.
    void init() { m_app = std::make_unique<AppFixture>(); }
    // Ends the old fixture here; left to the assignment in init(), it would still be alive while
    // the next one is built.
    void cleanup() { m_app.reset(); }
    void AnX11SessionGetsNoButton();
    void HidesTheGuideAndBringsItBackInPlace();

  private:
    std::unique_ptr<AppFixture> m_app;
};

void HideGuideButtonTest::WhereClicksPass_data()
{
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<bool>("waylandDisplay");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("passes");

    QTest::newRow("X11 session") << QStringLiteral("x11") << false << QStringLiteral("xcb") << true;
    QTest::newRow("no session type, X display only")
        << QString() << false << QStringLiteral("xcb") << true;
    // The platform is xcb as in the plain X11 row, so it cannot decide alone: the session has to
    // be looked at too.
    QTest::newRow("Wayland through XWayland")
        << QStringLiteral("wayland") << true << QStringLiteral("xcb") << false;
    // A Wayland display is enough, even when the session type is empty.
    QTest::newRow("compositor without session type")
        << QString() << true << QStringLiteral("xcb") << false;
    // Natively on Wayland the input region is the guide's own: clicks pass.
    QTest::newRow("native Wayland platform")
        << QStringLiteral("wayland") << true << QStringLiteral("wayland") << true;
    QTest::newRow("Windows") << QString() << false << QStringLiteral("windows") << true;
}

void HideGuideButtonTest::WhereClicksPass()
{
    QFETCH(QString, sessionType);
    QFETCH(bool, waylandDisplay);
    QFETCH(QString, platform);
    QFETCH(bool, passes);
    QCOMPARE(wayland::ClickThroughIn(sessionType, waylandDisplay, platform) == ClickThrough::Passes,
             passes);
}

void HideGuideButtonTest::AnX11SessionGetsNoButton()
{
    // Taken before the call, to show that a refused button leaves the panel's size alone.
    const QSize panel = Form2->size();
    QVERIFY(!wayland::AddHideGuideButtonIfNeeded(Form2, Form1));
    QCOMPARE(Form2->size(), panel);
    QCOMPARE(Form2->findChild<QPushButton *>(QStringLiteral("HideGuideButton")), nullptr);
}

void HideGuideButtonTest::HidesTheGuideAndBringsItBackInPlace()
{
    const QSize panel = Form2->size();
    // Made directly, past the check in AddHideGuideButtonIfNeeded(), so that the button can be
    // tested in an X11 session as well.
    auto *button = new wayland::HideGuideButton(Form2, Form1);
    // Below everything the panel had, which keeps its place and size.
    QCOMPARE(Form2->width(), panel.width());
    QVERIFY(Form2->height() > panel.height());
    QVERIFY(button->geometry().top() >= panel.height());
    // The panel must have grown enough to hold the whole button, not just its top edge.
    QVERIFY(Form2->rect().contains(button->geometry()));

    // A window shown again may be placed anew, so the position from before hiding is compared at
    // the end.
    const QPoint place = Form1->pos();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!Form1->isVisible());
    // The panel has to stay, as it holds the only button used here to bring the guide back.
    QVERIFY(Form2->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->pos(), place);
}

QTEST_MAIN(HideGuideButtonTest)
#include "tst_HideGuideButton.moc"

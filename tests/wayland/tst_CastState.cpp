/*
 * Checks the text shown for each state of the screen cast and whether that state counts as final.
 * One table drives both: the states of waiting and streaming are not final, the failures and the
 * stop are. The rows compare only the start of a message; the full wording, with a detail added,
 * is pinned separately for one failure.
 */
#include "capture/CastState.h"

#include <QTest>

using capture::CastState;

class CastStateTest : public QObject
{
    Q_OBJECT

  private slots:
    void Message_data();
    void Message();
    void DetailIsAddedInBrackets();
};

void CastStateTest::Message_data()
{
    // Message() fetches these columns by name and type, so a change here has to be made there too.
    QTest::addColumn<CastState>("state");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<bool>("final");

    QTest::newRow("asking") << CastState::AskingPermission
                            << QStringLiteral("Waiting for permission") << false;
    QTest::newRow("no picture yet")
        << CastState::WaitingForPicture << QStringLiteral("Waiting for the first picture") << false;
    // Every string starts with an empty one, so this row does not prove that streaming has no
    // message; the last check in DetailIsAddedInBrackets() does.
    QTest::newRow("streaming") << CastState::Streaming << QString() << false;
    QTest::newRow("no portal") << CastState::NoPortal
                               << QStringLiteral("Capture not possible: this Wayland desktop has "
                                                 "no screen-cast portal")
                               << true;
    QTest::newRow("declined") << CastState::Declined
                              << QStringLiteral("Capture not possible: sharing the screen was "
                                                "declined")
                              << true;
    QTest::newRow("portal failed")
        << CastState::PortalFailed << QStringLiteral("Capture not possible: the desktop's") << true;
    QTest::newRow("no PipeWire") << CastState::NoPipeWire
                                 << QStringLiteral("Capture not possible: cannot open") << true;
    QTest::newRow("stopped") << CastState::Stopped << QStringLiteral("Capture stopped") << true;
}

void CastStateTest::Message()
{
    QFETCH(CastState, state);
    QFETCH(QString, expectedStart);
    QFETCH(bool, final);
    const QString message = capture::CastStateMessage(state);
    QVERIFY2(message.startsWith(expectedStart), qPrintable(message));
    // One line, one sentence or two, ending as a sentence does.
    QVERIFY(!message.contains(QLatin1Char('\n')));
    // Streaming has nothing to say, so an empty message is let through.
    QVERIFY(message.isEmpty() || message.endsWith(QLatin1Char('.')));
    QCOMPARE(capture::CastStateIsFinal(state), final);
}

void CastStateTest::DetailIsAddedInBrackets()
{
    // The detail goes in front of the full stop, so the message still ends as Message() demands.
    QCOMPARE(capture::CastStateMessage(CastState::PortalFailed, QStringLiteral("no session")),
             QStringLiteral("Capture not possible: the desktop's screen-cast portal failed "
                            "(no session)."));
    // The state decides whether there is a message at all: a detail alone must not produce one.
    QCOMPARE(capture::CastStateMessage(CastState::Streaming, QStringLiteral("x")), QString());
}

QTEST_APPLESS_MAIN(CastStateTest)
#include "tst_CastState.moc"

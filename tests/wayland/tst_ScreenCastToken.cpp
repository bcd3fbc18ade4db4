/*
 * Checks how the portal's restore token is kept in a file between starts of the program, and how
 * it shapes the options for choosing a cast source. The storage tests use a new ScreenCastToken
 * for each step, so a value can only pass from one to the next through the file. The options test
 * needs no file: it feeds a token and the portal's cursor modes to a static function and reads the
 * map it returns.
 */
#include "capture/ScreenCastToken.h"

#include <QTemporaryDir>
#include <QTest>

using capture::ScreenCastToken;

class ScreenCastTokenTest : public QObject
{
    Q_OBJECT

  private slots:
    void NewestTokenIsKept();
    void EmptyTokenKeepsTheOldOne();
    void Options_data();
    void Options();

  private:
    // Shared by the tests and deleted with this object. Each test takes its own file name, so that
    // no token leaks from one into another.
    QTemporaryDir m_dir;
};

void ScreenCastTokenTest::NewestTokenIsKept()
{
    const QString file = m_dir.filePath(QStringLiteral("kept.conf"));
    // Nothing has been saved yet: a missing file reads as an empty token.
    QCOMPARE(ScreenCastToken(file).Load(), QString());
    ScreenCastToken(file).Save(QStringLiteral("first"));
    ScreenCastToken(file).Save(QStringLiteral("second"));
    // A new object, as at the next start of the program.
    QCOMPARE(ScreenCastToken(file).Load(), QStringLiteral("second"));
    // Clearing needs its own call, since saving an empty token keeps the old one.
    ScreenCastToken(file).Forget();
    QCOMPARE(ScreenCastToken(file).Load(), QString());
}

void ScreenCastTokenTest::EmptyTokenKeepsTheOldOne()
{
    // A portal without persistence returns no token: the saved one must not be lost.
    const QString file = m_dir.filePath(QStringLiteral("empty.conf"));
    ScreenCastToken(file).Save(QStringLiteral("kept"));
    ScreenCastToken(file).Save(QString());
    QCOMPARE(ScreenCastToken(file).Load(), QStringLiteral("kept"));
}

void ScreenCastTokenTest::Options_data()
{
    QTest::addColumn<QString>("token");
    // A set of bits, as the portal advertises it: 1 is hidden, 2 embedded, 4 metadata. So 7 offers
    // all three, while 2 lacks the hidden bit and 0 offers none.
    QTest::addColumn<uint>("cursorModes");
    QTest::addColumn<bool>("hasToken");
    QTest::addColumn<bool>("hidesCursor");

    QTest::newRow("first start, cursor can be hidden") << QString() << 7u << false << true;
    QTest::newRow("token saved") << QStringLiteral("abc") << 7u << true << true;
    QTest::newRow("embedded cursor only") << QStringLiteral("abc") << 2u << true << false;
    QTest::newRow("old portal without cursor modes") << QString() << 0u << false << false;
}

void ScreenCastTokenTest::Options()
{
    QFETCH(QString, token);
    QFETCH(uint, cursorModes);
    QFETCH(bool, hasToken);
    QFETCH(bool, hidesCursor);
    const QVariantMap options =
        ScreenCastToken::SelectSourcesOptions(token, cursorModes, QStringLiteral("h1"));
    QCOMPARE(options.value(QStringLiteral("handle_token")).toString(), QStringLiteral("h1"));
    QCOMPARE(options.value(QStringLiteral("types")).toUInt(), 1u); // one monitor
    QCOMPARE(options.value(QStringLiteral("multiple")).toBool(), false);
    // Asks for a permission that lasts until it is revoked. It is set on the first start too, when
    // there is no token yet, because the portal hands one out only if persistence was asked for.
    QCOMPARE(options.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    // Without a token the key must be absent, not present with an empty value.
    QCOMPARE(options.contains(QStringLiteral("restore_token")), hasToken);
    if (hasToken)
        QCOMPARE(options.value(QStringLiteral("restore_token")).toString(), token);
    // A mode the portal does not advertise must not be requested, so the key is left out: 2 & 1 =
    // 0, but 7 & 1 = 1.
    QCOMPARE(options.contains(QStringLiteral("cursor_mode")), hidesCursor);
    if (hidesCursor)
        QCOMPARE(options.value(QStringLiteral("cursor_mode")).toUInt(), 1u);
    // D-Bus types matter to the portal: u, not i.
    QCOMPARE(options.value(QStringLiteral("types")).metaType(), QMetaType::fromType<uint>());
    // The toUInt() checks above would accept a signed 2 as well; only the type comparison catches
    // it.
    QCOMPARE(options.value(QStringLiteral("persist_mode")).metaType(), QMetaType::fromType<uint>());
}

QTEST_APPLESS_MAIN(ScreenCastTokenTest)
#include "tst_ScreenCastToken.moc"

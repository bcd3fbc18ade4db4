#include "reading/LaunchOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The guide's command line: what it starts with, and every wrong start ended in one line and
// status 2 before any window, the log's place included.
class LaunchOptionsTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void nothingGivenStartsAsAlways();
    void readingWithItsOptions();
    void wrongStartsEndAtOnce_data();
    void wrongStartsEndAtOnce();
    void logPathLeftUntouched();

  private:
    static reading::LaunchOptions parse(const QStringList &arguments)
    {
        return reading::ParseLaunchOptions(QStringList{"/usr/bin/sparvel-mask-guide"} + arguments,
                                           "1.0.0");
    }
    QTemporaryDir dir_;
};

void LaunchOptionsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkdir("sub"));
    QFile readOnly(dir_.filePath("read-only.csv"));
    QVERIFY(readOnly.open(QIODevice::WriteOnly));
    readOnly.close();
    QVERIFY(readOnly.setPermissions(QFileDevice::ReadOwner));
}

void LaunchOptionsTest::nothingGivenStartsAsAlways()
{
    const reading::LaunchOptions options =
        reading::ParseLaunchOptions({"/usr/bin/sparvel-mask-guide"}, "1.0.0");
    QVERIFY(!options.exitNow);
    QVERIFY(!options.focusReading);
    QVERIFY(!options.verbose);
    QVERIFY(options.logPath.isEmpty() && options.serveAt.isEmpty());
}

void LaunchOptionsTest::readingWithItsOptions()
{
    const QString log = dir_.filePath("night.csv");
    const reading::LaunchOptions options =
        parse({"--focus-reading", "--log", log, "--serve", "8080", "--verbose"});
    QVERIFY(!options.exitNow);
    QVERIFY(options.focusReading && options.verbose);
    QCOMPARE(options.logPath, log);
    QCOMPARE(options.serveAt, QString("8080"));
    QVERIFY2(!QFile::exists(log), "the log is the reading's to create");
    QVERIFY(parse({"--help"}).output.contains("--verbose"));
}

void LaunchOptionsTest::wrongStartsEndAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("words");
    const QString missingFolder = dir_.filePath("no/such/dir/x.csv");
    QTest::newRow("unknown option") << QStringList{"--focus"} << "Unknown option 'focus'";
    QTest::newRow("a stray argument") << QStringList{"night.csv"} << "unexpected argument";
    QTest::newRow("log alone") << QStringList{"--log", "x.csv"} << "--log needs --focus-reading";
    QTest::newRow("log in a missing folder")
        << QStringList{"--focus-reading", "--log", missingFolder}
        << "cannot write the log " + missingFolder + ": the folder " +
               QDir::toNativeSeparators(dir_.filePath("no/such/dir")) + " does not exist";
    QTest::newRow("log onto a folder")
        << QStringList{"--focus-reading", "--log", dir_.filePath("sub")} << "is a folder";
    if (QFileInfo(dir_.filePath("read-only.csv")).isWritable())
        qInfo("running as a user who may write any file: the read-only case says nothing");
    else
        QTest::newRow("log not writable")
            << QStringList{"--focus-reading", "--log", dir_.filePath("read-only.csv")}
            << "permission denied";
    QTest::newRow("serve alone") << QStringList{"--serve", "8080"}
                                 << "--serve needs --focus-reading";
    QTest::newRow("verbose alone") << QStringList{"--verbose"} << "--verbose needs --focus-reading";
}

void LaunchOptionsTest::wrongStartsEndAtOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, words);
    const reading::LaunchOptions options = parse(arguments);
    QVERIFY(options.exitNow);
    QCOMPARE(options.exitStatus, 2);
    QVERIFY(options.outputIsError);
    QVERIFY2(options.output.startsWith("sparvel-mask-guide: ") && options.output.contains(words),
             qPrintable(options.output));
    QCOMPARE(options.output.count('\n'), 1);
    QVERIFY(options.output.endsWith('\n'));
}

void LaunchOptionsTest::logPathLeftUntouched()
{
    // Checked, not created: a bad start leaves nothing behind, a good one the reading's to make.
    QVERIFY(reading::LogPathProblem(dir_.filePath("fresh.csv")).isEmpty());
    QVERIFY(!QFile::exists(dir_.filePath("fresh.csv")));
    QVERIFY(reading::LogPathProblem("relative-in-the-working-folder.csv").isEmpty());
}

QTEST_GUILESS_MAIN(LaunchOptionsTest)
#include "tst_LaunchOptions.moc"

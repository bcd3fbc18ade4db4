#include "focuscli/FocusArguments.h"

#include <QTest>

using focuscli::FocusArguments;
using focuscli::ParseFocusArguments;
using Action = focuscli::FocusArguments::Action;

Q_DECLARE_METATYPE(focuscli::FocusArguments::Action)

// The command line read before anything is opened: which request each line makes, and, where
// several things are wrong at once, which of them is reported (the first check that fails).
class FocusArgumentsTest : public QObject
{
    Q_OBJECT

  private slots:
    void requests_data();
    void requests();
    void firstProblemWins_data();
    void firstProblemWins();
    void whatARequestCarries();

  private:
    static FocusArguments parse(const QStringList &arguments)
    {
        return ParseFocusArguments(QStringList{"sparvel-focus"} + arguments);
    }
};

void FocusArgumentsTest::requests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    const QStringList camera{"--indi", "localhost", "--camera", "CCD"};
    QTest::newRow("files") << QStringList{"a.fits", "b.png"} << Action::Files;
    QTest::newRow("help over everything wrong")
        << QStringList{"--star", "x", "--help"} << Action::Help;
    QTest::newRow("version over a missing file") << QStringList{"--version"} << Action::Version;
    QTest::newRow("discovery takes addresses, not files")
        << QStringList{"--alpaca-discover", "127.0.0.1"} << Action::Discover;
    QTest::newRow("a camera") << camera << Action::Devices;
    QTest::newRow("a camera served") << camera + QStringList{"--serve", "8080"} << Action::Devices;
    QTest::newRow("a folder") << QStringList{"--watch", "/tmp"} << Action::Watch;
    QTest::newRow("a folder served, judged")
        << QStringList{"--watch", "/tmp", "--serve", "8080", "--tolerance", "0.5"} << Action::Watch;
    QTest::newRow("one file explained")
        << QStringList{"--explain", "out.png", "a.fits"} << Action::Files;
}

void FocusArgumentsTest::requests()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    const FocusArguments parsed = parse(arguments);
    QCOMPARE(parsed.problem, QString());
    QCOMPARE(parsed.action, action);
}

void FocusArgumentsTest::firstProblemWins_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");
    const QStringList camera{"--indi", "localhost", "--camera", "CCD"};
    QTest::newRow("unknown option before all else")
        << QStringList{"--bogus", "--star", "x"} << "Unknown option 'bogus'.";
    QTest::newRow("--star before discovery")
        << QStringList{"--star", "1", "--alpaca-discover"}
        << "--star wants X,Y in pixels, such as 512,384; got '1'";
    QTest::newRow("an empty --serve before the camera's problems")
        << QStringList{"--serve", " ", "--indi", "localhost"}
        << "--serve wants PORT or ADDRESS:PORT, such as 8080";
    QTest::newRow("--watch with a camera before --series")
        << camera + QStringList{"--watch", "/tmp", "--series"}
        << "--watch reads a folder's files; it does not take a camera";
    QTest::newRow("--series with a camera before its options")
        << QStringList{"--indi", "localhost", "--series"}
        << "--series is for files: a camera's frames are always read as a series";
    QTest::newRow("judging before the folder's problems")
        << QStringList{"--watch", "/tmp", "a.fits", "--tolerance", "0"}
        << "--tolerance wants a number from 0.001 to 100; got '0'";
    QTest::newRow("files in a watch before an empty folder")
        << QStringList{"--watch", "", "a.fits"}
        << "--watch reads the files that appear in its folder; name no FILE with it";
    QTest::newRow("--serve without a camera before no files")
        << QStringList{"--serve", "8080"}
        << "--serve needs a camera or a folder: --indi HOST --camera NAME or --alpaca HOST:PORT "
           "--camera N, with --listen, --frames or --autofocus; or --watch DIR";
    QTest::newRow("no files before --explain's")
        << QStringList{"--explain", ""} << "no image files given";
    QTest::newRow("two files explained before an empty name")
        << QStringList{"--explain", " ", "a.fits", "b.fits"}
        << "--explain draws one reading: give one image file";
    QTest::newRow("--explain without a name") << QStringList{"--explain", " ", "a.fits"}
                                              << "--explain wants the name of the PNG to write";
}

void FocusArgumentsTest::firstProblemWins()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    const FocusArguments parsed = parse(arguments);
    QCOMPARE(parsed.action, Action::UsageError);
    QCOMPARE(parsed.problem, problem);
}

// The values the command acts on reach it as given.
void FocusArgumentsTest::whatARequestCarries()
{
    const FocusArguments watch =
        parse({"--watch", "/data/night", "--serve", "0.0.0.0:8080", "--json", "--series",
               "--verbose", "--pixel-size", "3.76", "--focal-ratio", "7", "--star", "10.5, 20"});
    QCOMPARE(watch.action, Action::Watch);
    QCOMPARE(watch.watchFolder, QString("/data/night"));
    QCOMPARE(watch.serveAt, QString("0.0.0.0:8080"));
    QVERIFY(watch.json && watch.series && watch.verbose);
    QCOMPARE(watch.judging.pixelSizeMicrons, std::optional(3.76));
    QCOMPARE(watch.judging.focalRatio, std::optional(7.0));
    QVERIFY(!watch.judging.tolerancePx);
    QVERIFY(watch.readOptions.starHint);
    QCOMPARE(watch.readOptions.starHint->x, 10.5);
    QCOMPARE(watch.readOptions.starHint->y, 20.0);

    const FocusArguments files = parse({"--explain", "out.png", "a.fits"});
    QCOMPARE(files.explainTo, QString("out.png"));
    QCOMPARE(files.positional, QStringList{"a.fits"});
    QVERIFY(!files.verbose && !files.json && files.serveAt.isEmpty());

    const FocusArguments camera =
        parse({"--indi", "localhost:7624", "--camera", "CCD", "--frames", "3", "--serve", "9000"});
    QCOMPARE(camera.devices.server, std::string("localhost:7624"));
    QCOMPARE(camera.devices.frames, 3);
    QCOMPARE(camera.serveAt, QString("9000"));

    const FocusArguments discover = parse({"--alpaca-discover", "10.0.0.5", "--json"});
    QCOMPARE(discover.positional, QStringList{"10.0.0.5"});
    QVERIFY(discover.json);

    QVERIFY(parse({"--help"}).text.starts_with("Usage: sparvel-focus [options]"));
}

QTEST_GUILESS_MAIN(FocusArgumentsTest)
#include "tst_FocusArguments.moc"

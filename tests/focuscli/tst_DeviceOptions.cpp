#include "focuscli/DeviceOptions.h"
#include "focuscli/FocusCommand.h"

#include <QTest>
#include <sstream>

// The camera and focuser options: what a correct command line gives, and every wrong one
// turned away with status 2 and one line before any server is contacted.
class DeviceOptionsTest : public QObject
{
    Q_OBJECT

  private slots:
    void defaultsAndValues();
    void wrongOptionsTurnedAway_data();
    void wrongOptionsTurnedAway();
    void alpacaDevicesByNumber();
    void wrongAlpacaOptionsTurnedAway_data();
    void wrongAlpacaOptionsTurnedAway() { wrongOptionsTurnedAway(); }

  private:
    static std::variant<focuscli::DeviceOptions, QString> parse(const QStringList &arguments);
};

std::variant<focuscli::DeviceOptions, QString>
DeviceOptionsTest::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption("json"));
    const focuscli::DeviceOptionSet options;
    options.addTo(parser);
    if (!parser.parse(QStringList{"sparvel-focus"} + arguments))
        return parser.errorText();
    return options.read(parser, parser.isSet("json"));
}

void DeviceOptionsTest::defaultsAndValues()
{
    const auto plain = parse({"--indi", "pi.local", "--camera", "CCD Simulator"});
    QVERIFY(std::holds_alternative<focuscli::DeviceOptions>(plain));
    const auto &frames = std::get<focuscli::DeviceOptions>(plain);
    QCOMPARE(frames.mode, focuscli::DeviceOptions::Mode::Frames);
    QCOMPARE(frames.frames, 1);
    QCOMPARE(frames.camera, std::string("CCD Simulator"));
    QVERIFY(frames.focuser.empty());

    const auto loop = parse({"--indi",      "localhost:7625",
                             "--camera",    "C",
                             "--focuser",   "F",
                             "--autofocus", "--backlash",
                             "400",         "--range",
                             "3000",        "--tolerance",
                             "0.05",        "--pixel-size",
                             "3.76",        "--focal-ratio",
                             "5",           "--exposure",
                             "2.5",         "--json"});
    QVERIFY(std::holds_alternative<focuscli::DeviceOptions>(loop));
    const auto &autofocus = std::get<focuscli::DeviceOptions>(loop);
    QCOMPARE(autofocus.mode, focuscli::DeviceOptions::Mode::Autofocus);
    QCOMPARE(autofocus.backlashSteps.value_or(-1), 400);
    QCOMPARE(autofocus.rangeSteps, 3000);
    QCOMPARE(autofocus.tolerancePx, 0.05);
    QCOMPARE(autofocus.pixelSizeMicrons.value_or(0), 3.76);
    QCOMPARE(autofocus.focalRatio.value_or(0), 5.0);
    QCOMPARE(autofocus.exposureSeconds, 2.5);
    QVERIFY(autofocus.json);

    // Without --backlash, as with --backlash auto, the loop asks the focuser or measures it;
    // 5000 steps is the range.
    for (const QStringList &extra : {QStringList{}, QStringList{"--backlash", "auto"}})
    {
        const auto bare = parse(
            QStringList{"--indi", "h", "--camera", "C", "--focuser", "F", "--autofocus"} + extra);
        QVERIFY(!std::get<focuscli::DeviceOptions>(bare).backlashSteps);
        QCOMPARE(std::get<focuscli::DeviceOptions>(bare).rangeSteps, 5000);
        QCOMPARE(std::get<focuscli::DeviceOptions>(bare).tolerancePx, 0.1);
    }

    const auto measure = parse(
        {"--indi", "h", "--camera", "C", "--focuser", "F", "--measure-backlash", "--range", "900"});
    QVERIFY(std::holds_alternative<focuscli::DeviceOptions>(measure));
    QCOMPARE(std::get<focuscli::DeviceOptions>(measure).mode,
             focuscli::DeviceOptions::Mode::MeasureBacklash);
    QCOMPARE(std::get<focuscli::DeviceOptions>(measure).rangeSteps, 900);

    // The tolerance judges frames read or listened to as it judges the loop's.
    for (const QStringList &mode : {QStringList{"--frames", "3"}, QStringList{"--listen"}})
    {
        const auto judged =
            parse(QStringList{"--indi", "h", "--camera", "C", "--tolerance", "0.3"} + mode);
        QVERIFY(std::holds_alternative<focuscli::DeviceOptions>(judged));
        QCOMPARE(std::get<focuscli::DeviceOptions>(judged).judging().tolerancePx.value_or(0), 0.3);
    }
    QVERIFY(!std::get<focuscli::DeviceOptions>(plain).judging().tolerancePx);
}

void DeviceOptionsTest::wrongOptionsTurnedAway_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("words");
    const QStringList server{"--indi", "localhost", "--camera", "C"};
    QTest::newRow("no server") << QStringList{"--camera", "C"} << "--indi";
    QTest::newRow("no camera") << QStringList{"--indi", "localhost"} << "--camera";
    QTest::newRow("files as well") << server + QStringList{"frame.fits"} << "not both";
    QTest::newRow("loop without focuser") << server + QStringList{"--autofocus"} << "--focuser";
    QTest::newRow("listen and loop")
        << server + QStringList{"--focuser", "F", "--listen", "--autofocus"} << "together";
    QTest::newRow("listen and frames")
        << server + QStringList{"--listen", "--frames", "3"} << "--listen";
    QTest::newRow("loop and frames")
        << server + QStringList{"--focuser", "F", "--autofocus", "--frames", "3"} << "--frames";
    QTest::newRow("range without loop") << server + QStringList{"--range", "100"} << "--range";
    QTest::newRow("no frames") << server + QStringList{"--frames", "0"} << "--frames";
    QTest::newRow("exposure not a number")
        << server + QStringList{"--exposure", "1s"} << "--exposure";
    QTest::newRow("negative exposure") << server + QStringList{"--exposure", "-1"} << "--exposure";
    QTest::newRow("infinite tolerance")
        << server + QStringList{"--focuser", "F", "--autofocus", "--tolerance", "inf"}
        << "--tolerance";
    QTest::newRow("negative backlash")
        << server + QStringList{"--focuser", "F", "--autofocus", "--backlash", "-5"}
        << "--backlash";
    QTest::newRow("backlash neither a number nor auto")
        << server + QStringList{"--focuser", "F", "--autofocus", "--backlash", "automatic"}
        << "--backlash wants auto or a whole number";
    QTest::newRow("measure without focuser")
        << server + QStringList{"--measure-backlash"} << "--focuser";
    QTest::newRow("measure and loop")
        << server + QStringList{"--focuser", "F", "--measure-backlash", "--autofocus"} << "alone";
    QTest::newRow("measure, told the backlash")
        << server + QStringList{"--focuser", "F", "--measure-backlash", "--backlash", "300"}
        << "drop --backlash";
    QTest::newRow("empty camera") << QStringList{"--indi", "h", "--camera", ""} << "empty";
}

void DeviceOptionsTest::wrongOptionsTurnedAway()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, words);
    const auto parsed = parse(arguments);
    QVERIFY(std::holds_alternative<QString>(parsed));
    QVERIFY2(std::get<QString>(parsed).contains(words), qPrintable(std::get<QString>(parsed)));

    // The command says so in one line, then how to get help, and never reaches a server.
    std::ostringstream out, err;
    focuscli::FocusCommand command(out, err);
    QCOMPARE(command.run(QStringList{"sparvel-focus"} + arguments), 2);
    QVERIFY(out.str().empty());
    const QStringList lines = QString::fromStdString(err.str()).trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].startsWith("Try "));
}

void DeviceOptionsTest::alpacaDevicesByNumber()
{
    const auto parsed = parse({"--alpaca", "192.168.1.20:11111", "--camera", "0", "--focuser", "2",
                               "--autofocus", "--backlash", "400"});
    QVERIFY(std::holds_alternative<focuscli::DeviceOptions>(parsed));
    const auto &options = std::get<focuscli::DeviceOptions>(parsed);
    QCOMPARE(options.backend, focuscli::DeviceOptions::Backend::Alpaca);
    QCOMPARE(options.server, std::string("192.168.1.20:11111"));
    QCOMPARE(options.camera, std::string("0"));
    QCOMPARE(options.focuser, std::string("2"));
    QCOMPARE(options.mode, focuscli::DeviceOptions::Mode::Autofocus);
}

void DeviceOptionsTest::wrongAlpacaOptionsTurnedAway_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("words");
    const QStringList server{"--alpaca", "localhost:11111"};
    QTest::newRow("both servers") << server + QStringList{"--indi", "localhost", "--camera", "0"}
                                  << "not both";
    QTest::newRow("no camera") << server << "--camera N";
    QTest::newRow("camera by name") << server + QStringList{"--camera", "CCD"} << "whole number";
    QTest::newRow("negative focuser")
        << server + QStringList{"--camera", "0", "--focuser", "-1"} << "--focuser";
    QTest::newRow("listening") << server + QStringList{"--camera", "0", "--listen"}
                               << "--listen needs --indi";
    QTest::newRow("files as well")
        << server + QStringList{"--camera", "0", "a.fits"} << "--alpaca, not both";
}

QTEST_GUILESS_MAIN(DeviceOptionsTest)
#include "tst_DeviceOptions.moc"

#include "focuscli/FocusCommand.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sstream>

using focus::ReadingStatus;

// The command with a stand-in for the measuring core: each test frame's first pixel says
// which reading it gets, so that statuses, exit codes and the printed fields are checked
// against readings known exactly.
class FocusCommandTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void statusesAndExitCode_data();
    void statusesAndExitCode();
    void jsonFieldsOfAReading();
    void jsonFieldsWithoutAReading();
    void tableRows();
    void starHintReachesTheReader();

  private:
    struct Run
    {
        int status = -1;
        QStringList lines;
        std::string err;
    };
    Run run(const QStringList &arguments);
    QString frame(ReadingStatus status) const;

    QTemporaryDir dir_;
    std::optional<focus::ImagePoint> lastHint_;
};

namespace
{

focus::FocusReading KnownReading()
{
    focus::FocusReading reading;
    reading.status = ReadingStatus::Ok;
    reading.focusError = -1.234;
    reading.focusErrorSigma = 0.017;
    reading.phiCentral = 172.5;
    reading.phiOuter[0] = 152.25;
    reading.phiOuter[1] = 12.75;
    reading.theta = 20.125;
    reading.star = {301.5, 99.25};
    reading.crossing = {300.75, 101.0};
    return reading;
}

} // namespace

void FocusCommandTest::initTestCase()
{
    for (ReadingStatus status : {ReadingStatus::Ok, ReadingStatus::NoStar, ReadingStatus::NoPattern,
                                 ReadingStatus::TooFaint})
    {
        QImage image(16, 16, QImage::Format_Grayscale8);
        image.fill(static_cast<uint>(status));
        QVERIFY(image.save(frame(status), "png"));
    }
}

QString FocusCommandTest::frame(ReadingStatus status) const
{
    return dir_.filePath(QString("frame-%1.png").arg(int(status)));
}

FocusCommandTest::Run FocusCommandTest::run(const QStringList &arguments)
{
    auto standIn = [this](const focus::FocusImage &image, const focus::ReadOptions &options)
    {
        lastHint_ = options.starHint;
        const auto status = static_cast<ReadingStatus>(static_cast<int>(image.at(0, 0)));
        if (status == ReadingStatus::Ok)
            return KnownReading();
        focus::FocusReading reading;
        reading.status = status;
        reading.message = "stand-in says so";
        return reading;
    };
    std::ostringstream out, err;
    focuscli::FocusCommand command(out, err, standIn);
    Run result;
    result.status = command.run(QStringList{"sparvel-focus"} + arguments);
    result.lines = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
    result.err = err.str();
    return result;
}

void FocusCommandTest::statusesAndExitCode_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("exitCode");

    const QString ok = frame(ReadingStatus::Ok);
    const QString noStar = frame(ReadingStatus::NoStar);
    const QString noPattern = frame(ReadingStatus::NoPattern);
    const QString faint = frame(ReadingStatus::TooFaint);
    const QString missing = dir_.filePath("missing.fits");

    QTest::newRow("all read") << QStringList{ok, ok} << QStringList{"ok", "ok"} << 0;
    QTest::newRow("no star") << QStringList{ok, noStar} << QStringList{"ok", "no_star"} << 1;
    QTest::newRow("no pattern") << QStringList{noPattern} << QStringList{"no_pattern"} << 1;
    QTest::newRow("too faint counts as no pattern")
        << QStringList{faint, ok} << QStringList{"no_pattern", "ok"} << 1;
    // The files after an unreadable one are still read, and unreadable wins over no reading.
    QTest::newRow("unreadable first")
        << QStringList{missing, noStar, ok} << QStringList{"unreadable", "no_star", "ok"} << 2;
    QTest::newRow("unreadable last")
        << QStringList{noPattern, missing} << QStringList{"no_pattern", "unreadable"} << 2;
}

void FocusCommandTest::statusesAndExitCode()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, statuses);
    QFETCH(int, exitCode);
    const Run result = run(QStringList{"--json"} + files);
    QCOMPARE(result.status, exitCode);
    QCOMPARE(result.lines.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
    {
        const QJsonObject line = QJsonDocument::fromJson(result.lines[i].toUtf8()).object();
        QCOMPARE(line["file"].toString(), files[i]);
        QCOMPARE(line["status"].toString(), statuses[i]);
    }
    QCOMPARE(result.err, std::string());
}

void FocusCommandTest::jsonFieldsOfAReading()
{
    const Run result = run({"--json", frame(ReadingStatus::Ok)});
    QCOMPARE(result.lines.size(), 1);
    QJsonParseError error;
    const QJsonObject line = QJsonDocument::fromJson(result.lines[0].toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const focus::FocusReading truth = KnownReading();
    QCOMPARE(line["status"].toString(), QString("ok"));
    QVERIFY(line["message"].isString());
    QCOMPARE(line["focus_error_px"].toDouble(), truth.focusError);
    QCOMPARE(line["focus_error_sigma_px"].toDouble(), truth.focusErrorSigma);
    QCOMPARE(line["phi_central"].toDouble(), truth.phiCentral);
    QCOMPARE(line["phi_outer"].toArray(), (QJsonArray{truth.phiOuter[0], truth.phiOuter[1]}));
    QCOMPARE(line["theta"].toDouble(), truth.theta);
    QCOMPARE(line["star_xy"].toArray(), (QJsonArray{truth.star.x, truth.star.y}));
    QCOMPARE(line["crossing_xy"].toArray(), (QJsonArray{truth.crossing.x, truth.crossing.y}));
}

void FocusCommandTest::jsonFieldsWithoutAReading()
{
    const Run result =
        run({"--json", frame(ReadingStatus::TooFaint), dir_.filePath("missing.png")});
    QCOMPARE(result.lines.size(), 2);
    const QJsonObject faint = QJsonDocument::fromJson(result.lines[0].toUtf8()).object();
    QVERIFY2(faint["message"].toString().contains("too faint"),
             qPrintable(faint["message"].toString()));
    const QJsonObject missing = QJsonDocument::fromJson(result.lines[1].toUtf8()).object();
    QCOMPARE(missing["status"].toString(), QString("unreadable"));
    QCOMPARE(missing["message"].toString(), QString("no such file"));
    // Every field is there, and no number stands without a reading behind it.
    for (const QJsonObject &line : {faint, missing})
        for (const char *field : {"focus_error_px", "focus_error_sigma_px", "phi_central",
                                  "phi_outer", "theta", "star_xy", "crossing_xy"})
        {
            QVERIFY2(line.contains(field), field);
            QVERIFY2(line[field].isNull(), field);
        }
}

void FocusCommandTest::tableRows()
{
    const QString ok = frame(ReadingStatus::Ok);
    const QString missing = dir_.filePath("missing.fits");
    const Run result = run({ok, missing});
    QCOMPARE(result.status, 2);
    QCOMPARE(result.lines.size(), 3);
    QVERIFY(result.lines[0].startsWith("FILE"));
    const QStringList row = result.lines[1].simplified().split(' ');
    QCOMPARE(row, (QStringList{ok, "ok", "-1.234", "+-", "0.017", "172.500", "20.125", "301.50",
                               "99.25"}));
    QCOMPARE(result.lines[2].simplified(), missing + " unreadable no such file");
    // Columns line up under the header whatever the file names' lengths.
    const qsizetype statusColumn = result.lines[0].indexOf("STATUS");
    QCOMPARE(result.lines[1].indexOf(" ok ") + 1, statusColumn);
    QCOMPARE(result.lines[2].indexOf("unreadable"), statusColumn);
}

void FocusCommandTest::starHintReachesTheReader()
{
    run({"--star", "120.5, 80", frame(ReadingStatus::Ok)});
    QVERIFY(lastHint_.has_value());
    QCOMPARE(lastHint_->x, 120.5);
    QCOMPARE(lastHint_->y, 80.0);
    run({frame(ReadingStatus::Ok)});
    QVERIFY(!lastHint_.has_value());
}

QTEST_GUILESS_MAIN(FocusCommandTest)
#include "tst_FocusCommand.moc"

#include "FitsFixture.h"
#include "focuscli/FocusCommand.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fitsio.h>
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
    void judgedFiles_data();
    void judgedFiles();
    void judgedTable();
    void wrongJudgingOptions_data();
    void wrongJudgingOptions();

  private:
    struct Run
    {
        int status = -1;
        QStringList lines;
        std::string err;
    };
    Run run(const QStringList &arguments);
    QString frame(ReadingStatus status) const;
    // A FITS frame that the stand-in reads as KnownReading(), with these header cards.
    QString fitsFrame(const QString &name, const QList<QPair<QString, QString>> &cards) const;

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
    QTest::newRow("too faint") << QStringList{faint, ok} << QStringList{"too_faint", "ok"} << 1;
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
    QCOMPARE(faint["status"].toString(), QString("too_faint"));
    QCOMPARE(faint["reason"].toString(), QString("spikes_too_faint"));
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

QString FocusCommandTest::fitsFrame(const QString &name,
                                    const QList<QPair<QString, QString>> &cards) const
{
    const QString path = dir_.filePath(name);
    FitsFixture fits(path);
    fits.image(SHORT_IMG, {16, 16}, std::vector<double>(256, double(ReadingStatus::Ok)));
    for (const auto &[key, value] : cards)
        fits.stringKey(key.toLatin1().constData(), value.toLatin1().constData());
    const std::string problem = fits.finish();
    return problem.empty() ? path : QString();
}

namespace
{

// Micrometres at the focal plane from the pattern's geometry alone: a ray through the pupil
// at radius u lands b u from the star, b = defocus / (2 N p); the spikes pass through b times
// the centroids (4 / 3 pi) of the gratings' shares, so e = (4 / 3 pi)(2 + tan theta) b.
double GeometricMicrons(double e, double thetaDegrees, double pixelMicrons, double focalRatio)
{
    const double perBlur = 4.0 / (3.0 * M_PI) * (2.0 + std::tan(thetaDegrees * M_PI / 180.0));
    return e / perBlur * 2.0 * focalRatio * pixelMicrons;
}

} // namespace

void FocusCommandTest::judgedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("pixelMicrons"); // 0: no micrometres expected
    QTest::addColumn<double>("focalRatio");
    QTest::addColumn<QString>("verdict"); // empty: none expected

    const QString png = frame(ReadingStatus::Ok);
    const QString optics =
        fitsFrame("optics.fits", {{"XPIXSZ", "3.76"}, {"FOCALLEN", "700"}, {"APTDIA", "100"}});
    const QString pixelOnly = fitsFrame("pixel.fits", {{"XPIXSZ", "3.76"}});
    const QString nonsense =
        fitsFrame("nonsense.fits", {{"XPIXSZ", "-2"}, {"FOCALLEN", "abc"}, {"APTDIA", "0"}});
    QVERIFY(!optics.isEmpty() && !pixelOnly.isEmpty() && !nonsense.isEmpty());

    // e = -1.234 +- 0.017 px: two sigmas decide near the tolerance's edge.
    QTest::newRow("nothing asked") << png << QStringList{} << 0.0 << 0.0 << "";
    QTest::newRow("well within") << png << QStringList{"--tolerance", "1.3"} << 0.0 << 0.0
                                 << "in_focus";
    QTest::newRow("within, but not by two sigmas")
        << png << QStringList{"--tolerance", "1.25"} << 0.0 << 0.0 << "cannot_tell";
    QTest::newRow("well outside") << png << QStringList{"--tolerance", "1.1"} << 0.0 << 0.0
                                  << "out_of_focus";
    // At f/7 with 3.76 um pixels the critical zone's half is 65.8 um; e is 64.7 +- 0.9 um.
    QTest::newRow("optics given: the critical zone judges")
        << png << QStringList{"--pixel-size", "3.76", "--focal-ratio", "7"} << 3.76 << 7.0
        << "cannot_tell";
    QTest::newRow("one of the two is not enough")
        << png << QStringList{"--pixel-size", "3.76"} << 0.0 << 0.0 << "";
    QTest::newRow("from the header") << optics << QStringList{} << 3.76 << 7.0 << "cannot_tell";
    QTest::newRow("the options over the header")
        << optics << QStringList{"--pixel-size", "7.52", "--focal-ratio", "3.5"} << 7.52 << 3.5
        << "out_of_focus";
    QTest::newRow("the tolerance over the critical zone")
        << optics << QStringList{"--tolerance", "2"} << 3.76 << 7.0 << "in_focus";
    QTest::newRow("header and option together")
        << pixelOnly << QStringList{"--focal-ratio", "5"} << 3.76 << 5.0 << "out_of_focus";
    QTest::newRow("a header's nonsense is no optics")
        << nonsense << QStringList{"--focal-ratio", "5"} << 0.0 << 0.0 << "";
}

void FocusCommandTest::judgedFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(double, pixelMicrons);
    QFETCH(double, focalRatio);
    QFETCH(QString, verdict);
    const Run result = run(QStringList{"--json", file} + options);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.lines.size(), 1);
    const QJsonObject line = QJsonDocument::fromJson(result.lines[0].toUtf8()).object();
    const focus::FocusReading truth = KnownReading();
    // The pixels stay as they were, whatever is judged.
    QCOMPARE(line["focus_error_px"].toDouble(), truth.focusError);
    if (pixelMicrons > 0)
    {
        const double microns =
            GeometricMicrons(truth.focusError, truth.theta, pixelMicrons, focalRatio);
        const double sigma =
            GeometricMicrons(truth.focusErrorSigma, truth.theta, pixelMicrons, focalRatio);
        QVERIFY2(std::abs(line["defocus_um"].toDouble() - microns) < 1e-9 * std::abs(microns),
                 qPrintable(result.lines[0]));
        QVERIFY(std::abs(line["defocus_sigma_um"].toDouble() - sigma) < 1e-9 * sigma);
        const double zone = 4.88 * 0.55 * focalRatio * focalRatio;
        QVERIFY(std::abs(line["critical_zone_um"].toDouble() - zone) < 1e-9 * zone);
    }
    else
        for (const char *field : {"defocus_um", "defocus_sigma_um", "critical_zone_um"})
            QVERIFY2(line[field].isNull(), field);
    QCOMPARE(line["verdict"].toString(), verdict);
    QCOMPARE(line["verdict"].isNull(), verdict.isEmpty());
    QCOMPARE(line["tolerance_px"].isNull(), !options.contains("--tolerance"));
}

void FocusCommandTest::judgedTable()
{
    const QString missing = dir_.filePath("missing.fits");
    const Run result =
        run({frame(ReadingStatus::Ok), missing, "--pixel-size", "3.76", "--focal-ratio", "7"});
    QCOMPARE(result.lines.size(), 3);
    QVERIFY2(result.lines[0].contains("DEFOCUS +- SIGMA (um)") &&
                 result.lines[0].contains("VERDICT"),
             qPrintable(result.lines[0]));
    const QStringList row = result.lines[1].simplified().split(' ');
    QCOMPARE(row.mid(9), (QStringList{"-64.68", "+-", "0.89", "cannot_tell"}));
    const qsizetype defocusColumn = result.lines[0].indexOf("DEFOCUS");
    QVERIFY(result.lines[1].mid(defocusColumn, 22).trimmed().startsWith("-64.68 +- 0.89"));
    QCOMPARE(result.lines[2].simplified(), missing + " unreadable no such file");
    // Asked nothing, the table keeps its columns.
    QVERIFY(!run({frame(ReadingStatus::Ok)}).lines[0].contains("DEFOCUS"));
}

void FocusCommandTest::wrongJudgingOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("words");
    QTest::newRow("tolerance not a number") << QStringList{"--tolerance", "tight"} << "--tolerance";
    QTest::newRow("no pixel size") << QStringList{"--pixel-size", "0"} << "--pixel-size";
    QTest::newRow("focal ratio in millimetres")
        << QStringList{"--focal-ratio", "700"} << "--focal-ratio wants a number from 0.5 to 100";
    QTest::newRow("loop options without the loop") << QStringList{"--range", "100"} << "--indi";
}

void FocusCommandTest::wrongJudgingOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, words);
    const Run result = run(QStringList{frame(ReadingStatus::Ok)} + options);
    QCOMPARE(result.status, 2);
    QVERIFY(result.lines.isEmpty());
    const QStringList lines = QString::fromStdString(result.err).trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("sparvel-focus: ") && lines[0].contains(words),
             qPrintable(lines[0]));
}

QTEST_GUILESS_MAIN(FocusCommandTest)
#include "tst_FocusCommand.moc"

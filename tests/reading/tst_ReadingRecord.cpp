/*
 * Exercises the running mean, sample window and in-focus verdict of ReadingHistory, and the CSV
 * text that ReadingLog produces. OkReading supplies a filled-in reading that the log cases write
 * or alter, and that the wrap case gives its own time, angle and error. The history cases add
 * samples in rising time order and then query the mean or the kept samples. The main log case
 * writes through log objects in their own scopes, then reads the file back and compares text. Each
 * case builds its own history or log, so none relies on another having run.
 */
#include "focus/SignContinuity.h"
#include "reading/ReadingHistory.h"
#include "reading/ReadingLog.h"
#include "reading/StatusWords.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using reading::LiveReading;
using reading::ReadingHistory;
using reading::ReadingLog;

namespace
{
// These constants reappear as literal text in the first data line of the log test:
// 1'700'000'000'123 ms becomes 2023-11-14T22:13:20.123Z and 33.5 becomes 33.500. Change one here
// and that expected line must change too.
LiveReading OkReading(double e)
{
    LiveReading r;
    r.captured = true;
    r.capturedAtMs = 1'700'000'000'123;
    r.reading.status = focus::ReadingStatus::Ok;
    r.reading.focusError = e;
    r.reading.focusErrorSigma = 0.03;
    r.reading.phiCentral = 33.5;
    r.reading.theta = 20.0;
    r.reading.star = {960.25, 540.5};
    r.reading.crossing = {961.0, 541.0};
    return r;
}
// The log's columns as they always were; the schema's others follow them.
QString FirstColumns(const QString &line)
{
    // The end index of section() is inclusive, so this keeps fourteen columns, the last being the
    // one that holds 100 for an unzoomed screen reading.
    return line.section(QLatin1Char(','), 0, 13);
}
} // namespace

// The running mean, the verdict and the minute of history the plot shows; and the CSV log.
class ReadingRecord : public QObject
{
    Q_OBJECT

  private slots:
    void meanUsesOnlyTheLastReadingsThatHadOne();
    void meanIsGoneWhenTheStarIsLost();
    void verdictAtTheToleranceEdges();
    void historyKeepsOneMinute();
    void logHasHeaderAndOneLinePerReading();
    void logWriteErrorIsReportedAndReadingGoesOn();
    void spikeWrappingPastHorizontalKeepsTheSign();
};

void ReadingRecord::meanUsesOnlyTheLastReadingsThatHadOne()
{
    ReadingHistory history;
    history.Add(0, 10.0); // falls out of the last three
    history.Add(100, 1.0);
    history.Add(200, std::nullopt);
    history.Add(300, 2.0);
    // An empty reading still takes up a place: the last three entries are 1.0, nothing and 2.0, so
    // the mean is 3.0 / 2 = 1.5 and the 10.0 stays out.
    QCOMPARE(*history.MeanOfLast(3), 1.5);
    // Asking for more entries than exist averages what is there.
    QCOMPARE(*history.MeanOfLast(100), 13.0 / 3);
    QCOMPARE(*history.MeanOfLast(1), 2.0);

    // The focuser moved: the mean starts again, the plot keeps what came before.
    history.RestartMean();
    QVERIFY(!history.MeanOfLast(3));
    history.Add(400, -4.0);
    history.Add(500, std::nullopt);
    QCOMPARE(*history.MeanOfLast(3), -4.0);
    // Four samples from before the restart and two after it; the empty ones count as samples too.
    QCOMPARE(history.Samples().size(), std::size_t(6));
    history.Clear();
    history.Add(600, 1.0);
    history.Add(700, 3.0);
    QCOMPARE(*history.MeanOfLast(3), 2.0);
}

void ReadingRecord::meanIsGoneWhenTheStarIsLost()
{
    ReadingHistory history;
    QVERIFY(!history.MeanOfLast(10));
    history.Add(0, 0.1);
    // Ten empty entries fill the whole window of ten, which pushes the 0.1 out and leaves nothing
    // to average.
    for (int i = 1; i <= 10; ++i)
        history.Add(i * 100, std::nullopt);
    QVERIFY(!history.MeanOfLast(10));
    QVERIFY(!ReadingHistory::InFocus(history.MeanOfLast(10), 0.2));
}

void ReadingRecord::verdictAtTheToleranceEdges()
{
    // The tolerance itself still counts as in focus, on either side of zero.
    QVERIFY(ReadingHistory::InFocus(0.2, 0.2));
    QVERIFY(ReadingHistory::InFocus(-0.2, 0.2));
    QVERIFY(!ReadingHistory::InFocus(0.2001, 0.2));
    QVERIFY(!ReadingHistory::InFocus(-0.25, 0.2));
    QVERIFY(!ReadingHistory::InFocus(std::nullopt, 0.2));
}

void ReadingRecord::spikeWrappingPastHorizontalKeepsTheSign()
{
    // The same spike 0.5 px below the crossing, read at 179.98 and then at 0.02 degrees:
    // the normals point opposite ways, so the raw errors are -0.5 and +0.5. Averaged raw,
    // they would say "in focus". Put on one branch, as the window's sources do, they agree.
    ReadingHistory history;
    focus::SignContinuity branch;
    const auto add = [&](std::int64_t ms, std::optional<double> e, double phi)
    {
        LiveReading r = OkReading(e.value_or(0.0));
        r.capturedAtMs = ms;
        r.reading.phiCentral = phi;
        if (!e)
            r.reading.status = focus::ReadingStatus::NoStar;
        // This may flip the sign of the error inside the reading, so it has to run before the
        // history takes the value. Lost readings pass through it as well, and the branch must
        // survive them.
        branch.follow(r.reading, ms / 1000.0);
        history.Add(ms, r.reading.ok() ? std::optional(r.reading.focusError) : std::nullopt,
                    r.reading.phiCentral);
    };
    add(0, -0.5, 179.98);
    add(100, std::nullopt, 0.0);
    add(200, 0.5, 0.02);
    add(300, 0.5, 0.01);
    QCOMPARE(*history.MeanOfLast(10), -0.5);
    QCOMPARE(*history.Samples().back().focusError, -0.5);
    add(400, -0.4, 179.99);
    // Back near 180 degrees the -0.4 keeps its sign: (-0.5 - 0.5 - 0.5 - 0.4) / 4 = -0.475, with
    // the lost reading left out of the divisor.
    QCOMPARE(*history.MeanOfLast(10), -0.475);
    QVERIFY(!ReadingHistory::InFocus(history.MeanOfLast(10), 0.2));
}

void ReadingRecord::historyKeepsOneMinute()
{
    ReadingHistory history;
    // Samples run from 0 to 70'000 ms. The one exactly 60'000 ms older than the newest is kept,
    // and those before it are gone.
    for (int i = 0; i <= 700; ++i)
        history.Add(i * 100, i * 0.01);
    QCOMPARE(history.Samples().back().timeMs, 70'000);
    QCOMPARE(history.Samples().front().timeMs, 10'000);
}

void ReadingRecord::logHasHeaderAndOneLinePerReading()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    {
        ReadingLog log;
        QVERIFY(log.Open(path));
        QVERIFY(log.Write(OkReading(-0.125), -0.1));
        LiveReading lost;
        lost.captured = true;
        lost.reading.status = focus::ReadingStatus::NoStar;
        QVERIFY(log.Write(lost, std::nullopt));
        LiveReading blind;
        QVERIFY(log.Write(blind, std::nullopt));
        LiveReading zoomed = OkReading(2.0);
        // Dividing by the zoom of 4 turns the error 2.0 into 0.5 and its sigma 0.03 into 0.0075,
        // the figures looked for in the fourth data line.
        reading::ToCameraPixels(zoomed, 4.0);
        QVERIFY(log.Write(zoomed, 0.5));
        LiveReading camera = OkReading(0.25);
        camera.unit = reading::ErrorUnit::CameraPixels;
        QVERIFY(log.Write(camera, 0.25));
    }
    // Reopened, it appends without a second header.
    {
        ReadingLog log;
        QVERIFY(log.Open(path));
        QVERIFY(log.Write(OkReading(0.5), 0.5));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // One header, five lines from the first log and one from the reopened log.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0] + '\n', ReadingLog::Header());
    const int columns = lines[0].count(',');
    for (const QString &line : lines)
        QCOMPARE(line.count(','), columns);
    QCOMPARE(lines[1], QStringLiteral("2023-11-14T22:13:20.123Z,ok,-0.1250,0.0300,-0.1000,33.500,"
                                      "20.000,960.250,540.500,961.000,541.000,none,screen px,100,"
                                      "screen,none,,,,,,,,,"));
    QVERIFY(lines[2].contains(QStringLiteral(",no_star,,")));
    QVERIFY(
        FirstColumns(lines[2]).endsWith(QStringLiteral(",star_not_under_centre,screen px,100")));
    QVERIFY(lines[3].contains(QStringLiteral(",unreadable,,")));
    QVERIFY(FirstColumns(lines[3]).endsWith(QStringLiteral(",capture_impossible,screen px,100")));
    // The screen's error at 400 % in the camera's pixels, and a camera's own, with no zoom.
    QVERIFY(lines[4].contains(QStringLiteral(",ok,0.5000,0.0075,0.5000,")));
    QVERIFY(FirstColumns(lines[4]).endsWith(QStringLiteral(",camera px,400")));
    QVERIFY(FirstColumns(lines[5]).endsWith(QStringLiteral(",camera px,")));
    QVERIFY(lines[6].contains(QStringLiteral(",ok,0.5000,")));
}

void ReadingRecord::logWriteErrorIsReportedAndReadingGoesOn()
{
    ReadingLog unopenable;
    QVERIFY(!unopenable.Open(QStringLiteral("/nonexistent-folder/run.csv")));
    QVERIFY(unopenable.Error().contains(QStringLiteral("/nonexistent-folder/run.csv")));
    QVERIFY(!unopenable.Write(OkReading(0.0), 0.0));

    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full to make writes fail");
    ReadingLog full;
    // On Linux this device opens normally but fails writes for lack of space, which separates a
    // write error from an open error.
    full.Open(QStringLiteral("/dev/full"));
    QVERIFY(full.IsOpen());
    QVERIFY(!full.Write(OkReading(0.0), 0.0));
    QVERIFY(!full.Error().isEmpty());
    // The log stays open: the next reading tries again.
    QVERIFY(full.IsOpen());
    QVERIFY(!full.Write(OkReading(0.1), 0.1));
}

QTEST_APPLESS_MAIN(ReadingRecord)
#include "tst_ReadingRecord.moc"

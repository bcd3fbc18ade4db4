#include "FitsFixture.h"
#include "support/focus/AnalyticFrame.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fitsio.h>
#include <map>

// sparvel-focus --watch against a folder written into the way capture programs write: slowly
// in chunks, by rename from a temporary name, into a new dated subfolder, with a text file and
// a truncated FITS among the frames. Every file is read once and whole, with its header, the
// bad ones each get a line, and SIGINT or SIGTERM ends the watch with status 0.
class FocusWatchTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void framesAsCamerasSaveThem();
    void frameReplacedIsReadAgain();
    void sigtermEndsTheWatch();
    void servedToAPhone();
    void folderThatCannotBeWatched();

  private:
    struct Frame
    {
        QByteArray bytes;
        double focusError = 0.0;
    };
    Frame makeFrame(double focusError, const char *filter, long position, double temperature,
                    int seed);
    // `said` gets what the watch said on the standard error until it watched.
    bool startWatch(QProcess &process, const QStringList &extra = {}, QByteArray *said = nullptr);
    // Waits until the watch has printed `count` lines in all, keeping them in `lines`.
    bool waitForLines(QProcess &process, int count, QStringList &lines);

    QTemporaryDir scratch_;
    QString watched_;
    int frames_ = 0;
};

namespace
{

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QJsonObject Parse(const QString &line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

} // namespace

void FocusWatchTest::initTestCase()
{
    QVERIFY(scratch_.isValid());
    watched_ = scratch_.filePath("night");
    QVERIFY(QDir().mkpath(watched_));
}

FocusWatchTest::Frame FocusWatchTest::makeFrame(double focusError, const char *filter,
                                                long position, double temperature, int seed)
{
    focustest::AnalyticFrameLayout layout;
    layout.width = 320;
    layout.height = 240;
    layout.crossing = {161.4, 119.2};
    layout.phiCentral = 35.0;
    layout.focusError = focusError;
    layout.gain = 2.0;
    layout.readNoise = 5.0;
    layout.seed = std::uint64_t(seed);
    focustest::FrameTruth truth;
    const focus::FocusImage image = focustest::MakeAnalyticFrame(layout, &truth);
    std::vector<double> raw;
    raw.reserve(image.pixels.size());
    // FITS rows run bottom-up.
    for (int row = image.height - 1; row >= 0; --row)
        for (int x = 0; x < image.width; ++x)
            raw.push_back(
                std::clamp(std::round(double(image.pixels[std::size_t(row) * image.width + x])),
                           0.0, 65535.0) -
                32768.0);
    const QString path = scratch_.filePath(QString("made-%1.fits").arg(++frames_));
    {
        FitsFixture fits(path);
        fits.image(SHORT_IMG, {image.width, image.height}, raw, 1.0, 32768.0);
        fits.stringKey("FILTER", filter).intKey("FOCUSPOS", position);
        fits.stringKey("DATE-OBS", "2027-01-04T22:10:05.250");
        fits.intKey("EXPTIME", 30).realKey("FOCTEMP", temperature);
        if (!fits.finish().empty())
            return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes, truth.focusError};
}

bool FocusWatchTest::startWatch(QProcess &process, const QStringList &extra, QByteArray *told)
{
    process.start(SPARVEL_FOCUS_PROGRAM, QStringList{"--json", "--watch", watched_} + extra);
    if (!process.waitForStarted(10000))
        return false;
    // The watch says on the standard error once it is watching.
    const QDeadlineTimer deadline(30000);
    QByteArray said;
    while (!said.contains("watching") && !deadline.hasExpired())
    {
        process.waitForReadyRead(100);
        said += process.readAllStandardError();
        if (process.state() != QProcess::Running)
            return false;
    }
    if (told)
        *told = said;
    return said.contains("watching");
}

bool FocusWatchTest::waitForLines(QProcess &process, int count, QStringList &lines)
{
    const QDeadlineTimer deadline(30000);
    QByteArray pending;
    while (lines.size() < count && !deadline.hasExpired() && process.state() == QProcess::Running)
    {
        process.waitForReadyRead(100);
        pending += process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0)
        {
            lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    }
    return lines.size() >= count;
}

void FocusWatchTest::framesAsCamerasSaveThem()
{
    // Last night's frame is there before the watch: left alone.
    const Frame old = makeFrame(0.4, "L", 900, 9.0, 1);
    QVERIFY(WriteAll(QDir(watched_).filePath("old.fits"), old.bytes));

    struct Expected
    {
        QString file;
        double focusError = 0.0;
        QString filter;
        double position = 0.0;
        double temperature = 0.0;
    };
    std::map<QString, Expected> frames;
    const auto expect = [&](const QString &file, const Frame &frame, const char *filter,
                            double position, double temperature)
    {
        frames[file] = {file, frame.focusError, filter, position, temperature};
    };

    QProcess watch;
    QVERIFY(startWatch(watch));

    // Slowly in chunks, the file open all the while: read only once the camera closes it.
    const Frame slow = makeFrame(1.5, "L", 1000, 8.5, 2);
    {
        const QString file = QDir(watched_).filePath("slow.fits");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const qsizetype chunk = slow.bytes.size() / 5 + 1;
        for (qsizetype at = 0; at < slow.bytes.size(); at += chunk)
        {
            QVERIFY(out.write(slow.bytes.mid(at, chunk)) > 0);
            QVERIFY(out.flush());
            QThread::msleep(300); // the camera's pace, longer than a completion check
        }
        expect(file, slow, "L", 1000, 8.5);
    }

    // Written under a temporary name and renamed into place; a file left unfinished under
    // such a name, and a hidden one, are not read at all.
    const Frame renamed = makeFrame(-2.0, "Ha", 1040, 8.0, 3);
    const QString renamedFile = QDir(watched_).filePath("renamed.fits");
    QVERIFY(WriteAll(renamedFile + ".tmp", renamed.bytes));
    QVERIFY(QFile::rename(renamedFile + ".tmp", renamedFile));
    expect(renamedFile, renamed, "Ha", 1040, 8.0);
    QVERIFY(WriteAll(QDir(watched_).filePath("unfinished.fits.part"), renamed.bytes.left(9000)));
    QVERIFY(WriteAll(QDir(watched_).filePath(".hidden.fits"), renamed.bytes));

    // A new dated folder, a frame written into it at once (before the watch can have seen
    // the folder), and a deeper one.
    const QString dated = QDir(watched_).filePath("2027-01-05");
    QVERIFY(QDir().mkpath(dated + "/flats"));
    const Frame inFolder = makeFrame(0.8, "OIII", 1100, 7.5, 4);
    QVERIFY(WriteAll(dated + "/light_001.fits", inFolder.bytes));
    expect(dated + "/light_001.fits", inFolder, "OIII", 1100, 7.5);
    const Frame deeper = makeFrame(-0.6, "L", 1120, 7.25, 5);
    QVERIFY(WriteAll(dated + "/flats/light_002.fits", deeper.bytes));
    expect(dated + "/flats/light_002.fits", deeper, "L", 1120, 7.25);

    // Among the frames, a text file and a FITS file cut short.
    const QString notes = QDir(watched_).filePath("notes.txt");
    QVERIFY(WriteAll(notes, "seeing 2 arcsec, wind from the west\n"));
    const QString cut = QDir(watched_).filePath("cut.fits");
    QVERIFY(WriteAll(cut, inFolder.bytes.left(inFolder.bytes.size() / 2)));

    QStringList lines;
    const int expectedLines = int(frames.size()) + 2;
    QVERIFY2(waitForLines(watch, expectedLines, lines), qPrintable(lines.join('\n')));
    // One more frame after all of them: a duplicate of any before would have come by now.
    const Frame last = makeFrame(0.3, "L", 1130, 7.0, 6);
    const QString lastFile = QDir(watched_).filePath("last.fits");
    QVERIFY(WriteAll(lastFile, last.bytes));
    expect(lastFile, last, "L", 1130, 7.0);
    QVERIFY2(waitForLines(watch, expectedLines + 1, lines), qPrintable(lines.join('\n')));
    QCOMPARE(Parse(lines.back())["file"].toString(), lastFile);

    ::kill(pid_t(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
    lines << QString::fromUtf8(watch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    std::map<QString, int> seen;
    for (const QString &line : lines)
    {
        const QJsonObject report = Parse(line);
        const QString file = report["file"].toString();
        ++seen[file];
        if (file == notes || file == cut)
        {
            QVERIFY2(report["status"] == "unreadable", qPrintable(line));
            QVERIFY(!report["message"].toString().isEmpty());
            continue;
        }
        QVERIFY2(frames.count(file), qPrintable("not a new frame: " + line));
        const Expected &frame = frames.at(file);
        QVERIFY2(report["status"] == "ok", qPrintable(line));
        // Read whole: the reading is the frame's own, within its sigma.
        const double error = report["focus_error_px"].toDouble();
        const double sigma = report["focus_error_sigma_px"].toDouble();
        QVERIFY2(std::abs(error - frame.focusError) < 4.0 * sigma + 0.02, qPrintable(line));
        QCOMPARE(report["filter"].toString(), frame.filter);
        QCOMPARE(report["focuser_position"].toDouble(), frame.position);
        QCOMPARE(report["focuser_temperature"].toDouble(), frame.temperature);
        QCOMPARE(report["exposure_s"].toDouble(), 30.0);
        QCOMPARE(report["date_obs"].toString(), QString("2027-01-04T22:10:05.250"));
    }
    for (const auto &[file, count] : seen)
        QVERIFY2(count == 1, qPrintable(file + " was reported more than once"));
    QCOMPARE(seen.size(), frames.size() + 2);
}

// A program that saves its latest frame under one name, renaming the new one over the old.
void FocusWatchTest::frameReplacedIsReadAgain()
{
    const QString file = QDir(watched_).filePath("latest.fits");
    QProcess watch;
    QVERIFY(startWatch(watch));
    QStringList lines;
    const double errors[] = {0.9, -1.3};
    for (int i = 0; i < 2; ++i)
    {
        const Frame frame = makeFrame(errors[i], "L", 1500 + i, 6.0, 20 + i);
        QVERIFY(WriteAll(file + ".tmp", frame.bytes));
        if (QFile::exists(file))
            QVERIFY(std::rename(qPrintable(file + ".tmp"), qPrintable(file)) == 0);
        else
            QVERIFY(QFile::rename(file + ".tmp", file));
        QVERIFY2(waitForLines(watch, i + 1, lines), qPrintable(lines.join('\n')));
        const QJsonObject report = Parse(lines[i]);
        QCOMPARE(report["file"].toString(), file);
        QCOMPARE(report["focuser_position"].toDouble(), 1500.0 + i);
    }
    ::kill(pid_t(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);
}

void FocusWatchTest::sigtermEndsTheWatch()
{
    QProcess watch;
    QVERIFY(startWatch(watch, {"--series"}));
    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
}

// The readings of whatever saves into the folder, on the reading server (loopback only).
void FocusWatchTest::servedToAPhone()
{
    if (QStandardPaths::findExecutable("curl").isEmpty())
        QSKIP("curl is not installed");
    QProcess watch;
    QString port;
    QByteArray said;
    for (int attempt = 0; attempt < 5 && !said.contains("serving"); ++attempt)
    {
        port = QString::number(20000 + QRandomGenerator::global()->bounded(30000));
        if (!startWatch(watch, {"--serve", port}, &said))
            watch.waitForFinished(10000); // that port was taken
    }
    QVERIFY2(said.contains("serving") && said.contains("watching"), said.constData());

    const Frame frame = makeFrame(1.1, "R", 2000, 5.0, 7);
    const QString file = QDir(watched_).filePath("served.fits");
    QVERIFY(WriteAll(file, frame.bytes));
    QStringList lines;
    QVERIFY(waitForLines(watch, 1, lines));
    QProcess curl;
    curl.start("curl", {"-s", "--max-time", "10", "http://127.0.0.1:" + port + "/api/v1/reading"});
    QVERIFY(curl.waitForFinished(20000));
    const QJsonObject served = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
    QCOMPARE(served["file"].toString(), file);
    QCOMPARE(served["filter"].toString(), QString("R"));
    QCOMPARE(served["focus_error_px"], Parse(lines[0])["focus_error_px"]);

    ::kill(pid_t(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);
}

void FocusWatchTest::folderThatCannotBeWatched()
{
    QVERIFY(WriteAll(scratch_.filePath("a-file"), "x"));
    for (const QString &folder : {scratch_.filePath("missing"), scratch_.filePath("a-file")})
    {
        QProcess watch;
        watch.start(SPARVEL_FOCUS_PROGRAM, {"--watch", folder});
        QVERIFY(watch.waitForFinished(10000));
        QCOMPARE(watch.exitCode(), 2);
        const QString err = QString::fromUtf8(watch.readAllStandardError());
        QVERIFY2(err.startsWith("sparvel-focus: ") && err.contains(folder), qPrintable(err));
        QCOMPARE(watch.readAllStandardOutput(), QByteArray());
    }
}

QTEST_GUILESS_MAIN(FocusWatchTest)
#include "tst_FocusWatch.moc"
